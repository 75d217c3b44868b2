/*
 * Implements a number paired with a unit id: conversion, comparison within a tolerance, and text
 * output and input. The constructors look the unit up, so an unregistered one is refused at once.
 * The comparisons between two values go through convertValue, which expresses the right operand in
 * the left one's unit; the left unit's tolerance then decides.
 */
#include "ZebValue.h"

#include "ZebError.h"

#include <cctype>
#include <cmath>
#include <istream>
#include <ostream>
#include <string>

const ZebValue kZebZeroValue(0.0, ZEB_UNIT_ARBITRARY);

ZebValue::ZebValue(double value, int32_t unit) : m_value(value), m_unit(unit) {
    ZebGetUnitInfo(unit);
}

// convertValue reads m_unit as the target, so the new unit must already be in place when it is
// called.
ZebValue::ZebValue(const ZebValue& other, int32_t unit) : m_value(other.m_value), m_unit(unit) {
    ZebGetUnitInfo(unit);
    if (unit != other.m_unit)
        m_value = convertValue(other);
}

void ZebValue::setUnit(int32_t unit) {
    if (unit == m_unit)
        return;
    *this = ZebValue(*this, unit);
}

int32_t ZebValue::baseUnit() const {
    return ZebGetUnitInfo(m_unit).baseId;
}

// Goes through the common base unit: 2 inches become 2 * 0.0254 = 0.0508 meters, then 0.0508 /
// 0.001 = 50.8 millimeters. If either side is arbitrary the number passes through unchanged. Units
// with different bases, such as pixel and meter, throw 306.
double ZebValue::convertValue(const ZebValue& other, const ZebUnitInfo** unitSlot) const {
    const ZebUnitInfo* mine = nullptr;
    if (unitSlot) {
        mine = &ZebGetUnitInfo(m_unit);
        *unitSlot = mine;
    }
    const int32_t u = m_unit;
    const int32_t s = other.m_unit;
    if (u == s || u == ZEB_UNIT_ARBITRARY || s == ZEB_UNIT_ARBITRARY)
        return other.m_value;
    if (!mine)
        mine = &ZebGetUnitInfo(u);
    const ZebUnitInfo& theirs = ZebGetUnitInfo(s);
    if (mine->baseId == theirs.baseId) {
        const double x = theirs.isBase ? other.m_value : other.m_value * theirs.factor;
        return mine->isBase ? x : x / mine->factor;
    }
    ZEB_THROW(306, "Cannot convert from unit " + theirs.plural + " (id = " + std::to_string(s) +
                       ") to unit " + mine->plural + " (id = " + std::to_string(u) + ")");
}

bool ZebValue::operator==(const ZebValue& other) const {
    const double o = convertValue(other);
    // The exact test also covers equal infinities, whose difference is NaN and would fail the
    // tolerance test.
    if (o == m_value)
        return true;
    return std::fabs(o - m_value) <= ZebGetUnitInfo(m_unit).tolerance;
}

// True only if the gap exceeds the tolerance, so values that compare equal are not also less: with
// meters, 1.0 < 1.0000005 is false.
bool ZebValue::operator<(const ZebValue& other) const {
    const double o = convertValue(other);
    const double t = ZebGetUnitInfo(m_unit).tolerance;
    return m_value < o && o - t > m_value;
}

bool ZebValue::operator<=(double x) const {
    return !(x + ZebGetUnitInfo(m_unit).tolerance < m_value);
}

std::ostream& operator<<(std::ostream& out, const ZebValue& value) {
    const ZebUnitInfo& info = ZebGetUnitInfo(value.unit());
    const bool one = value == ZebValue(1.0, value.unit());
    return out << value.value() << " " << (one ? info.singular : info.plural);
}

namespace {

bool isWordChar(int c) {
    // End of file is tested before the cast, which would turn it into an ordinary character code.
    return c != std::char_traits<char>::eof() &&
           (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
}

std::string readWord(std::istream& in) {
    std::string word;
    in >> std::ws;
    // Peeking first leaves the character that ends the word in the stream for the next reader.
    while (in && isWordChar(in.peek()))
        word += static_cast<char>(in.get());
    return word;
}

[[noreturn]] void badUnit(std::istream& in) {
    in.setstate(std::ios::failbit);
    ZEB_THROW(13, "Bad unit for ZebValue");
}

} // namespace

// Matches names with their exact case, unlike ZebFindUnitByName. For "2 video frames" the word
// starts as "video", grows to "video frames" at the candidate "video frame", and then matches the
// plural. The target is assigned only on a match, so a failed read leaves it as it was.
std::istream& operator>>(std::istream& in, ZebValue& value) {
    double number = 0.0;
    in >> number;
    if (in.fail() || in.bad())
        badUnit(in);
    std::string word = readWord(in);
    for (int32_t id = 0; id < kZebUnitSlots; ++id) {
        const ZebUnitInfo* info = nullptr;
        try {
            info = &ZebGetUnitInfo(id);
        } catch (const ZebError&) {
            continue; // a free slot
        }
        for (const std::string* candidate : {&info->singular, &info->plural}) {
            // Names of several words: while what was read is a proper
            // beginning of the candidate that continues with a blank, read
            // the next word and join it on.
            while (!word.empty() && word.size() < candidate->size() &&
                   candidate->compare(0, word.size(), word) == 0 &&
                   (*candidate)[word.size()] == ' ') {
                const std::string next = readWord(in);
                if (next.empty())
                    break;
                word += " ";
                word += next;
            }
            if (word == *candidate) {
                value = ZebValue(number, id);
                return in;
            }
            // A candidate that merely begins with the word ("millimeter" for
            // "mil") is skipped, so that every registered name can be read.
        }
    }
    badUnit(in);
}
