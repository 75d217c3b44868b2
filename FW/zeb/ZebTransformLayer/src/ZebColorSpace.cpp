/*
 * Gives colour spaces their comparison and their text form, the class name followed by band count,
 * minimum and maximum in brackets. Reading takes the class name up to the bracket, has the
 * registry clone a prototype of that class, and lets the clone read the rest. A null pointer is
 * written as NULL and read back as null.
 */
#include "ZebColorSpace.h"

#include "ZebColorSpaceRegistry.h"

#include "ZebCoreMiscFunctions.h"
#include "ZebError.h"

#include "VxcTypeName.h"

#include <istream>
#include <limits>
#include <ostream>
#include <string>
#include <typeinfo>

namespace {

// The longest stretch a skip of the text form reads.
constexpr std::streamsize kMaxSkip = 255;

// Reads up to and including `delimiter`; a longer stretch than kMaxSkip
// fails the stream.
void skipPast(std::istream& in, char delimiter) {
    // At the end of the stream get() has already set the fail bit, so the early return still
    // leaves a failed stream.
    for (std::streamsize read = 0; read < kMaxSkip; ++read) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof())
            return;
        if (c == delimiter)
            return;
    }
    in.setstate(std::ios::failbit);
}

} // namespace

void ZebColorSpace::readBandCount(std::istream& in) {
    // Wider than the field, so that a sign or an overlong number shows
    // instead of wrapping into a huge count ("-1" read as unsigned).
    long long count = 0;
    in >> count;
    // A failed extraction leaves 0 when there were no digits, but the largest or smallest value on
    // overflow. The first case returns with the stream failed and the band count unchanged; the
    // second goes on to error 13, as does a well-formed -1.
    const bool noNumber = in.fail() && count == 0;
    if (noNumber)
        return;
    if (in.fail() || count < 1 || count > static_cast<long long>(kMaxBands)) {
        in.setstate(std::ios::failbit);
        ZEB_THROW(13, "Colour space " + className() + " read with " + std::to_string(count) +
                          " bands; a space has 1 to " + std::to_string(kMaxBands));
    }
    m_numBands = static_cast<uint32_t>(count);
}

ZebColorSpace::ZebColorSpace(uint32_t numBands, double minValue, double maxValue)
    : m_numBands(numBands), m_minValue(minValue), m_maxValue(maxValue) {}

ZebColorSpace::~ZebColorSpace() = default;

bool ZebColorSpace::isEqual(const ZebColorSpace& other) const {
    return isSameClass(other) && m_minValue == other.m_minValue && m_maxValue == other.m_maxValue &&
           m_numBands == other.m_numBands;
}

bool ZebColorSpace::isSameClass(const ZebColorSpace& other) const {
    // Compares the exact dynamic types, so a derived space never equals one of its base class,
    // even with the same numbers.
    return typeid(*this) == typeid(other);
}

std::string ZebColorSpace::className() const {
    return ZebDemangledName(vxcTypeName(typeid(*this)));
}

void ZebColorSpace::write(std::ostream& out) const {
    out << className() << "[b=" << m_numBands << ", min=" << m_minValue << ", max=" << m_maxValue
        << "]";
}

// Depends on the exact order that write uses. For "[b=3, min=0, max=255]" it skips the bracket and
// "b=", reads 3, and then skips to each next '=' before reading 0 and 255.
void ZebColorSpace::read(std::istream& in) {
    skipPast(in, '[');
    in.get(); // 'b'
    in.get(); // '='
    readBandCount(in);
    skipPast(in, '=');
    in >> m_minValue;
    skipPast(in, '=');
    in >> m_maxValue;
    in.get(); // ']'
}

ZebRGBLikeColorSpace::~ZebRGBLikeColorSpace() = default;

ZebYCCLikeColorSpace::~ZebYCCLikeColorSpace() = default;

void ZebWriteColorSpace(std::ostream& out, const ZebConstColorSpacePtr& space) {
    if (space)
        space->write(out);
    else
        out << "NULL";
}

std::istream& ZebReadColorSpace(std::istream& in, ZebConstColorSpacePtr& space) {
    if (in.peek() == 'N') {
        in.get();
        // An 'N' may also begin a class name, so the second character decides; if it is not 'U',
        // the 'N' is put back.
        if (in.peek() == 'U') {
            char rest[3];
            in.read(rest, sizeof rest);
            space.release();
            return in;
        }
        in.unget();
    }
    in >> std::ws;
    std::string className;
    // Stops in front of '[' without consuming it, because the created object's read looks for that
    // bracket itself.
    while (className.size() < static_cast<size_t>(kMaxSkip)) {
        const int c = in.peek();
        if (c == std::char_traits<char>::eof() || c == '[')
            break;
        className.push_back(static_cast<char>(in.get()));
    }
    ZebColorSpacePtr created = ZebColorSpaceRegistry::create(className);
    created->read(in);
    // Assigned last, so an unregistered class or a refused band count throws with the caller's
    // pointer unchanged. A read that merely fails the stream still hands over the new object.
    space = ZebConstColorSpacePtr(created.get());
    return in;
}
