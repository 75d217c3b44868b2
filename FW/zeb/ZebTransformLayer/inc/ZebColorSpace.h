// What the bands of an image mean and which range their values cover. Spaces
// are counted and, once shared through a ConstVxcSmartPtr, never changed:
// every derivation makes a new object or hands back the same one unchanged.
// The concrete classes are in ZebColorSpaceFamily.h, the registry that makes
// them by class name in ZebColorSpaceRegistry.h.
#pragma once

#include "VxcMutex.h"
#include "VxcRefCount.h"
#include "VxcSmartPtr.h"

#include <cstdint>
#include <iosfwd>
#include <string>

class ZebColorSpace;

using ZebColorSpacePtr = VxcSmartPtr<ZebColorSpace>;
using ZebConstColorSpacePtr = ConstVxcSmartPtr<ZebColorSpace>;

class ZebColorSpace : public VxcRefCount<VxcMutex> {
public:
    // The flag starts false.
    ZebColorSpace(uint32_t numBands, double minValue, double maxValue);
    ZebColorSpace(const ZebColorSpace& other) = default;
    ZebColorSpace& operator=(const ZebColorSpace&) = delete;
    virtual ~ZebColorSpace();

    // A new space of the same class with the same band count, range and flag.
    virtual ZebColorSpacePtr clone() const = 0;
    // Same class, equal minimum, maximum and band count.
    virtual bool isEqual(const ZebColorSpace& other) const;
    virtual bool isSameClass(const ZebColorSpace& other) const;
    virtual uint32_t numBands() const { return m_numBands; }
    // The band's name from the class's table; "" past the table.
    virtual const char* bandName(uint32_t band) const = 0;
    // The short name of the class ("RGB").
    virtual const char* name() const = 0;
    // The cleaned class name ("ZebRGBColorSpace").
    virtual std::string className() const;
    // <className>[b=<bands>, min=<min>, max=<max>] in the stream's number
    // format; the flag is not written.
    virtual void write(std::ostream& out) const;
    // Reads the bracketed part of the text form into this space. Each skip
    // reads at most 255 characters; a longer stretch, like any malformed
    // part, leaves the stream failed with the values read so far. A band
    // count outside 1..kMaxBands fails the stream and throws 13, the count
    // left as it was.
    virtual void read(std::istream& in);
    virtual bool isRGBLike() const { return false; }
    virtual bool isYCCLike() const { return false; }
    virtual bool hasAlpha() const { return false; }
    // The short name of the class that adds or drops the alpha band; null
    // when there is none.
    virtual const char* alphaTwinName() const { return nullptr; }
    virtual bool getFlag() const { return m_flag; }
    virtual void setFlag(bool value) { m_flag = value; }
    virtual ZebConstColorSpacePtr withBandCount(uint32_t numBands) const = 0;
    virtual ZebConstColorSpacePtr withRange(double minValue, double maxValue) const = 0;

    double minValue() const { return m_minValue; }
    double maxValue() const { return m_maxValue; }

    // The largest band count the text form reads.
    static constexpr uint32_t kMaxBands = 65535;

protected:
    void setNumBands(uint32_t numBands) { m_numBands = numBands; }
    void setRange(double minValue, double maxValue) {
        m_minValue = minValue;
        m_maxValue = maxValue;
    }

private:
    void readBandCount(std::istream& in);

    uint32_t m_numBands;
    double m_minValue;
    double m_maxValue;
    bool m_flag = false;
};

// The spaces whose bands are red, green and blue in some encoding.
class ZebRGBLikeColorSpace : public ZebColorSpace {
public:
    using ZebColorSpace::ZebColorSpace;
    ~ZebRGBLikeColorSpace() override;
    bool isRGBLike() const override { return true; }
};

// The spaces of one luminance and two chrominance bands.
class ZebYCCLikeColorSpace : public ZebColorSpace {
public:
    using ZebColorSpace::ZebColorSpace;
    ~ZebYCCLikeColorSpace() override;
    bool isYCCLike() const override { return true; }
};

// Writes the space's text form, or "NULL" for an empty pointer.
void ZebWriteColorSpace(std::ostream& out, const ZebConstColorSpacePtr& space);

// Reads a space, or "NULL" for none, into `space`, releasing what it held.
// "NULL" must come first: with a blank before it the word is taken as a class
// name. A class name that is not registered throws 13 and leaves `space` as
// it was.
std::istream& ZebReadColorSpace(std::istream& in, ZebConstColorSpacePtr& space);
