/*
 * Checks the contract between an image operation and its users: the op describes its output once,
 * the base class caches that description, and later calls test buffers and organisations against
 * it or compute the whole image. A fake op supplies the description from public fields and counts
 * the calls. Because of the cache, those fields must be set before the first query, which is why a
 * new op is made for a different description. Failures are read either from status() or from the
 * exception that compute() raises.
 */
#include "ZebOp.h"

#include "ZebError.h"
#include "ZebSimpleDataOrg.h"

#include <gtest/gtest.h>

namespace {

// An op whose description the test sets; counts outputInfo and process calls.
class FakeOp : public ZebImageOp {
public:
    bool outputInfo(ZebOpInfo& info, int32_t resolution) override {
        ++infoCalls;
        lastResolution = resolution;
        info.setWidth(width);
        info.setHeight(height);
        // Without an organisation the info keeps its own default, which the first test shows to be
        // 128x128 with one unsigned char band.
        if (org)
            info.setDataOrg(org);
        // An error is attached only when a code is set, so valid = false alone stands for a
        // failure without a reason.
        if (errorCode > 0)
            info.setError(ZebError(errorCode, "no input", "FakeOp.cpp", 1));
        return valid;
    }
    void process(const ZebRectBufferPtr& buffer, int32_t) override {
        ++processCalls;
        // A single marker byte is enough to show that process() ran on the buffer the test gets
        // back.
        buffer->data()[0] = 42;
    }

    int infoCalls = 0;
    int processCalls = 0;
    int32_t lastResolution = -1;
    bool valid = true;
    int32_t errorCode = 0;
    int32_t width = 300, height = 200;
    ZebDataOrgPtr org;
};

ZebDataOrgPtr org(int32_t w, int32_t h, ZebDataType type, int32_t bands, ZebLayout layout) {
    return ZebDataOrgPtr(new ZebSimpleDataOrg(w, h, type, bands, layout));
}

TEST(ZebOpInfo, DefaultsAndSetters) {
    ZebOpInfo fresh;
    const ZebDataOrgPtr& d = fresh.dataOrg();
    EXPECT_EQ(d->tileWidth(), 128);
    EXPECT_EQ(d->tileHeight(), 128);
    EXPECT_EQ(d->numBands(), 1);
    EXPECT_EQ(d->dataType(), ZebDataType::UCHAR);
    EXPECT_EQ(fresh.origin(), ZebPixelRect(0, 0, 128, 128));
    ZebOpInfo shorts;
    shorts.setPrecision(ZebDataType::SHORT);
    // Setting just the precision gives three bands, unlike the single band of the untouched
    // default above.
    EXPECT_EQ(shorts.numBands(), 3);
    EXPECT_EQ(shorts.precision(), ZebDataType::SHORT);
    ZebOpInfo single;
    single.setNumBands(1);
    EXPECT_EQ(single.precision(), ZebDataType::UCHAR);
    single.setRect(ZebPixelRect(5, 6, 20, 30));
    EXPECT_EQ(single.origin(), ZebPixelRect(5, 6, 20, 30));
    ZebOpInfo copy;
    copy = single;
    // Assignment gives the copy an organisation object of its own, so a later change to one info
    // does not reach the other.
    EXPECT_NE(copy.dataOrg().get(), single.dataOrg().get());
    EXPECT_EQ(copy.origin(), single.origin());
}

TEST(ZebImageOp, DescriptionIsComputedOnceAndCached) {
    VxcSmartPtr<FakeOp> op(new FakeOp);
    // The first query, here through status(), runs outputInfo() with its resolution of -5. The
    // later calls ask for 0, 1 and 3 but are answered from the cache, so lastResolution stays -5.
    EXPECT_EQ(op->status(-5).getCode(), 0);
    EXPECT_TRUE(op->isValid(0));
    EXPECT_TRUE(op->isValid(1));
    EXPECT_EQ(op->infoCalls, 1);
    EXPECT_EQ(op->lastResolution, -5);
    ZebOpInfo info;
    EXPECT_TRUE(op->getOutputInfo(info, 3));
    EXPECT_EQ(op->infoCalls, 1);
    EXPECT_EQ(info.width(), 300);
}

TEST(ZebImageOp, CheckOutputBufferAgainstTheDescription) {
    VxcSmartPtr<FakeOp> op(new FakeOp);
    op->org = org(64, 64, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
    // A null buffer passes, as there is nothing to compare.
    EXPECT_TRUE(op->checkOutputBuffer(ZebRectBufferPtr(), 0));
    ZebRectBufferPtr floats(new ZebRectBuffer(ZebPixelRect(0, 0, 4, 4), 3,
                                              ZebLayout::PIXEL_INTERLEAVED, ZebDataType::FLOAT));
    // The band count fits, so the precision alone causes the refusal. The failure is kept in
    // status(), and the next failed check replaces it.
    EXPECT_FALSE(op->checkOutputBuffer(floats, 0));
    EXPECT_EQ(op->status(0).getCode(), 119);
    EXPECT_NE(
        std::string(op->status(0).getText()).find("Output buffer has invalid precision for Op"),
        std::string::npos);
    ZebRectBufferPtr oneBand(new ZebRectBuffer(ZebPixelRect(0, 0, 4, 4), 1,
                                               ZebLayout::PIXEL_INTERLEAVED, ZebDataType::UCHAR));
    EXPECT_FALSE(op->checkOutputBuffer(oneBand, 0));
    EXPECT_NE(
        std::string(op->status(0).getText()).find("Output buffer has wrong number of bands for Op"),
        std::string::npos);
    // Size and layout are not compared.
    ZebRectBufferPtr planes(new ZebRectBuffer(ZebPixelRect(0, 0, 9, 9), 3,
                                              ZebLayout::BAND_SEQUENTIAL, ZebDataType::UCHAR));
    // The earlier refusals do not stick to the op: a buffer that fits is accepted again.
    EXPECT_TRUE(op->checkOutputBuffer(planes, 0));

    VxcSmartPtr<FakeOp> noReason(new FakeOp);
    noReason->valid = false;
    EXPECT_FALSE(noReason->checkOutputBuffer(planes, 0));
    // An invalid op that gave no error gets the general code 123; one that gave its own, like 58
    // below, keeps it.
    EXPECT_EQ(noReason->status(0).getCode(), 123);
    VxcSmartPtr<FakeOp> reason(new FakeOp);
    reason->valid = false;
    reason->errorCode = 58;
    EXPECT_FALSE(reason->checkOutputBuffer(planes, 0));
    EXPECT_EQ(reason->status(0).getCode(), 58);
}

TEST(ZebImageOp, AcceptsAnySimpleOrganisationWithItsBandsAndType) {
    VxcSmartPtr<FakeOp> op(new FakeOp);
    op->org = org(64, 64, ZebDataType::UCHAR, 3, ZebLayout::PIXEL_INTERLEAVED);
    EXPECT_TRUE(
        op->acceptsDataOrg(org(17, 5, ZebDataType::UCHAR, 3, ZebLayout::BAND_SEQUENTIAL), 0));
    EXPECT_FALSE(
        op->acceptsDataOrg(org(64, 64, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED), 0));
    EXPECT_FALSE(
        op->acceptsDataOrg(org(64, 64, ZebDataType::SHORT, 3, ZebLayout::PIXEL_INTERLEAVED), 0));
    VxcSmartPtr<FakeOp> invalid(new FakeOp);
    // The organisation offered matches the default description, so the refusal comes from the
    // invalid state alone.
    invalid->valid = false;
    EXPECT_FALSE(invalid->acceptsDataOrg(
        org(64, 64, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED), 0));
}

TEST(ZebImageOp, ComputeMakesOneBufferForTheWholeOutput) {
    VxcSmartPtr<FakeOp> op(new FakeOp);
    ZebRectBufferPtr out = op->compute();
    EXPECT_EQ(out->rect(), ZebPixelRect(0, 0, 300, 200));
    // The default 128x128 tile is smaller than the 300x200 output, so compute() enlarges it until
    // one tile holds the whole image.
    EXPECT_EQ(out->dataOrg()->tileWidth(), 300);
    EXPECT_EQ(out->dataOrg()->tileHeight(), 200);
    EXPECT_EQ(out->data()[0], 42);
    EXPECT_EQ(op->processCalls, 1);

    VxcSmartPtr<FakeOp> large(new FakeOp);
    // A 512x512 tile already covers 300x200 and keeps its size. The origin is moved back from 7 to
    // 0, so that the output starts at the corner of a tile.
    ZebDataOrgPtr big = org(512, 512, ZebDataType::UCHAR, 1, ZebLayout::PIXEL_INTERLEAVED);
    big->setOrigin(7, 7);
    large->org = big;
    ZebRectBufferPtr kept = large->compute();
    EXPECT_EQ(kept->dataOrg()->tileWidth(), 512);
    EXPECT_EQ(kept->dataOrg()->originX(), 0);
}

TEST(ZebImageOp, ComputeOnAnInvalidOpRaisesACoreError) {
    VxcSmartPtr<FakeOp> op(new FakeOp);
    op->valid = false;
    try {
        op->compute();
        FAIL() << "no error";
    } catch (const ZebError&) {
        // This handler has to come before the one for VxcError, which is the base class and would
        // otherwise take a ZebError as well.
        FAIL() << "should leave as the core type";
    } catch (const VxcError& e) {
        // With no error from the op, compute() raises 203 and puts the class name in the text. If
        // the op gave a code, as in the second half, that code is raised instead.
        EXPECT_EQ(e.getCode(), 203);
        EXPECT_NE(std::string(e.getText()).find("Bad status reported by "), std::string::npos);
        EXPECT_NE(std::string(e.getText()).find("FakeOp"), std::string::npos);
        EXPECT_NE(std::string(e.getText()).find(" with no reason given"), std::string::npos);
    }
    VxcSmartPtr<FakeOp> reason(new FakeOp);
    reason->valid = false;
    reason->errorCode = 58;
    try {
        reason->compute();
        FAIL() << "no error";
    } catch (const VxcError& e) {
        EXPECT_EQ(e.getCode(), 58);
        // The status is checked before any pixel work, so process() was not called.
        EXPECT_EQ(reason->processCalls, 0);
    }
}

} // namespace
