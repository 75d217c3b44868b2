// Helpers for the tests of the image operations' transforms: a MemSource
// over reference-model pixels, a source of any coordinate space, the
// registry lookup by short name, and a fixture that switches the platform's
// MMX flag and the settings and restores them afterwards.
#pragma once

#include "ResampleReference.h"

#include "ZebMemorySinkOperation.h"
#include "ZebMemorySourceOperation.h"
#include "ZebResampleOperation.h"

#include "ZebImageOutputCP.h"
#include "ZebOperation.h"
#include "ZebTransformRegistryEntry.h"
#include "ZebXyCoordSpace.h"

#include "ZebDataType.h"
#include "ZebRectBuffer.h"
#include "ZebSimpleDataOrg.h"

#include "VxcEnv.h"
#include "vxplatform/testing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

// The caller's pixels wrapped without copying, pixel-interleaved.
template <class T> ZebRectBufferPtr wrapPixels(RefImage<T>& image) {
    return ZebRectBufferPtr(new ZebRectBuffer(image.width, image.height, image.bands,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::of<T>(),
                                              image.pixels.data(), false));
}

template <class T> ZebTransformPtr memorySource(RefImage<T>& image) {
    return ZebTransformPtr(new ZebMemorySourceOperation(wrapPixels(image)));
}

// The buffer's pixels as a reference image (pixel-interleaved organisation).
template <class T> RefImage<T> pixelsOf(const ZebRectBufferPtr& buffer) {
    const auto& org = static_cast<const ZebSimpleDataOrg&>(*buffer->dataOrg());
    RefImage<T> image(buffer->rect().width, buffer->rect().height, org.numBands());
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            for (int32_t b = 0; b < image.bands; ++b)
                std::memcpy(&image(x, y, b), buffer->data() + org.byteOffset(x, y, b), sizeof(T));
    return image;
}

// An image source of a given coordinate space and 8-bit organisation,
// without pixels: for the setups and resolution choices of its readers.
class SpaceSource final : public ZebOperation {
public:
    SpaceSource(const VxcSmartPtr<ZebXyCoordSpace>& space, ZebDataType type = ZebDataType::UCHAR,
                int32_t bands = 1)
        : ZebOperation(nullptr, "out"), m_space(space), m_type(type), m_bands(bands) {}
    SpaceSource(const SpaceSource& other)
        : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebOperation(other), m_space(other.m_space),
          m_type(other.m_type), m_bands(other.m_bands) {}

    ZebTransformPtr clone() const override { return ZebTransformPtr(new SpaceSource(*this)); }
    void setupTransform() override {
        ZebDataOrgPtr org(
            new ZebSimpleDataOrg(64, 64, m_type, m_bands, ZebLayout::PIXEL_INTERLEAVED));
        primaryImageOutput()->setAttributes(true, m_space->cloneXy(),
                                            ConstVxcSmartPtr<ZebColorSpace>(), org);
        setStatusOK();
    }

private:
    VxcSmartPtr<ZebXyCoordSpace> m_space;
    ZebDataType m_type;
    int32_t m_bands;
};

inline const ZebTransformRegistryEntry* registryEntry(const std::string& shortName) {
    for (size_t i = 0;
         const ZebTransformRegistryEntry* entry = ZebTransformRegistryEntry::entryForTesting(i);
         ++i)
        if (shortName == entry->shortName())
            return entry;
    return nullptr;
}

// A transform made by the registry entry of `shortName`, after checking the
// entry's class name and numbers; null when there is no such entry.
inline ZebTransformPtr createRegistered(const std::string& shortName, const std::string& className,
                                        int32_t firstNumber, int32_t secondNumber) {
    const ZebTransformRegistryEntry* entry = registryEntry(shortName);
    if (!entry) {
        ADD_FAILURE() << "no registry entry " << shortName;
        return ZebTransformPtr();
    }
    EXPECT_EQ(entry->className(), className);
    EXPECT_EQ(entry->firstNumber(), firstNumber);
    EXPECT_EQ(entry->secondNumber(), secondNumber);
    return entry->create();
}

inline ZebResampleOperation& asResample(const ZebTransformPtr& t) {
    return dynamic_cast<ZebResampleOperation&>(*t);
}
inline ZebMemorySinkOperation& asSink(const ZebTransformPtr& t) {
    return dynamic_cast<ZebMemorySinkOperation&>(*t);
}

inline VxcSmartPtr<ZebXyCoordSpace> outputSpace(const ZebTransformPtr& t) {
    return dynamic_cast<ZebOperation&>(*t).primaryImageOutput()->getCoordSpace();
}

// Switches what the op selection reads of the platform and the settings;
// the settings are loaded afresh, as at load, when the test ends.
class PlatformFlags : public testing::Test {
protected:
    void TearDown() override {
        VxPlatformResetProbeForTesting();
        VxcEnv::reloadForTesting();
    }
    static void setMmx(bool on) {
        VxPlatformSetCpuidForTesting(0x00000F29, on ? 0x00808000 : 0);
        VxcEnv::reloadForTesting();
    }
};
