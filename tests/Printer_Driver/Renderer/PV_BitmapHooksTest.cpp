// The bitmap hooks through the loaded plug-in: the INI switches, the
// handled shape and its fallbacks with their debugger text and events, the
// whole-factor replication and the 15-bit constant-alpha blend.
#include "BitmapHookFixture.h"

#include "PV_Rgb555.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace {

using bitmaphooks::g_passed;
using bitmaphooks::kUniDrvAnswer;

// One stretch request with every argument the hooks look at.
struct Request {
    // The destination is held by pointer, so a case can change the surface itself, for example its
    // format, before the call.
    SURFOBJ* dest;
    SourceBitmap* source;
    SURFOBJ* mask = nullptr;
    CLIPOBJ clip{};
    RECTL destRect;
    RECTL srcRect;
    // 0xCCCC is a source copy in both halves of the ROP4. The value reaches only the ROP hook.
    DWORD rop4 = 0xCCCC;
    // The clip is held by value, so a separate flag is needed to ask for a null clip pointer.
    bool nullClip = false;
};

// Own means that the plug-in drew and passed nothing on. Warning means that the call went to
// UniDrv with a debugger line and an event, and Silent that it went there without either.
enum class Outcome { Own, Warning, Silent };
enum class Hook { StretchBlt, StretchBltRop };

} // namespace

class BitmapHooksTest : public BitmapHookFixture {
protected:
    // Turns a request into a call of the chosen hook. The translation object of the source goes
    // along even for 24-bit bitmaps, and rop4 is dropped for the plain stretch.
    BOOL run(Hook hook, Request& r) {
        CLIPOBJ* clip = r.nullClip ? nullptr : &r.clip;
        if (hook == Hook::StretchBlt)
            return stretchBlt(r.dest, &r.source->so, r.mask, clip, &r.source->xlo, &r.destRect,
                              &r.srcRect);
        return stretchBltRop(r.dest, &r.source->so, r.mask, clip, &r.source->xlo, &r.destRect,
                             &r.srcRect, r.rop4);
    }
};

TEST_F(BitmapHooksTest, StretchShapesTakeTheirPathInTheOrderOfTheTests) {
    struct Case {
        const char* name;
        Hook hook;
        int stretchSwitch, ropSwitch;
        // Alters one aspect of a request that the plug-in would otherwise draw itself. The 8-bit
        // bitmap is passed in so that a case can make it the source.
        std::function<void(Request&, SourceBitmap& eightBit)> change;
        Outcome outcome;
    };
    // The row with ROP switch 0 also sets a ROP that would give a warning under switch 1. Its
    // silent outcome shows that the switch is tested before the shape of the request.
    const Case cases[] = {
        {"24-bit source, trivial clip", Hook::StretchBlt, 1, 1, [](Request&, SourceBitmap&) {},
         Outcome::Own},
        {"ROP source copy", Hook::StretchBltRop, 1, 1, [](Request&, SourceBitmap&) {},
         Outcome::Own},
        {"any switch but 0 and 2 is the framework path", Hook::StretchBltRop, 1, 7,
         [](Request&, SourceBitmap&) {}, Outcome::Own},
        {"null clip counts as trivial", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) { r.nullClip = true; }, Outcome::Own},
        {"one clip rectangle", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) {
             // The rectangle equals the whole destination rectangle, so the complexity changes but
             // not the area drawn.
             r.clip.iDComplexity = DC_RECT;
             r.clip.rclBounds = {0, 0, 8, 8};
         },
         Outcome::Own},
        {"8-bit source with a table", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap& eight) { r.source = &eight; }, Outcome::Own},
        {"switch 0: passed on silently", Hook::StretchBlt, 0, 1, [](Request&, SourceBitmap&) {},
         Outcome::Silent},
        {"ROP switch 0: passed on silently", Hook::StretchBltRop, 1, 0,
         [](Request& r, SourceBitmap&) { r.rop4 = 0x8888; }, Outcome::Silent},
        {"mask", Hook::StretchBlt, 1, 1, [](Request& r, SourceBitmap&) { r.mask = r.dest; },
         Outcome::Warning},
        {"8-bit source with a trivial translation", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap& eight) {
             r.source = &eight;
             // Replaces the table flag that the bitmap came with. The 8-bit pixels can then no
             // longer be looked up, so the plug-in gives the request away.
             eight.xlo.flXlate = XO_TRIVIAL;
         },
         Outcome::Warning},
        {"translation flags beyond XO_TABLE", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap& eight) {
             r.source = &eight;
             // The table flag is still set here, so this row fails only if the flags are compared
             // for equality and not tested bit by bit.
             eight.xlo.flXlate = XO_TABLE | XO_TRIVIAL;
         },
         Outcome::Warning},
        {"destination right to left", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) {
             // Left 8 and right 0 ask for a mirrored copy.
             r.destRect = {8, 0, 0, 8};
         },
         Outcome::Warning},
        {"source bottom to top", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) {
             r.srcRect = {0, 4, 4, 0};
         },
         Outcome::Warning},
        {"empty destination", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) {
             // Left equals right, so the width is 0. An empty target is passed on with a warning
             // and not treated as already done.
             r.destRect = {3, 3, 3, 8};
         },
         Outcome::Warning},
        {"8-bit destination", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) { r.dest->iBitmapFormat = BMF_8BPP; }, Outcome::Warning},
        {"16-bit source", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) { r.source->so.iBitmapFormat = BMF_16BPP; },
         Outcome::Warning},
        {"complex clip", Hook::StretchBlt, 1, 1,
         [](Request& r, SourceBitmap&) { r.clip.iDComplexity = DC_COMPLEX; }, Outcome::Warning},
        {"ROP other than source copy", Hook::StretchBltRop, 1, 1,
         [](Request& r, SourceBitmap&) { r.rop4 = 0x8888; }, Outcome::Warning},
        {"ROP hook with a mask", Hook::StretchBltRop, 1, 1,
         [](Request& r, SourceBitmap&) { r.mask = r.dest; }, Outcome::Warning},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSwitches(c.stretchSwitch, c.ropSwitch);
        SURFOBJ dest = device.surface(16, 16);
        // Taken before the call, so that a drawn result must differ from it and a passed-on one
        // must match it.
        const std::vector<BYTE> before = bytesOf(dest);
        SourceBitmap rgb = SourceBitmap::rgb(4, 4);
        SourceBitmap eight(4, 4, BMF_8BPP, 4);
        eight.setTable({0x000000, 0x112233});
        // All pixels use entry 1, which differs from the surface's 0x55 filler, so drawing them is
        // sure to change the destination.
        eight.bits.assign(eight.bits.size(), 1);
        // A trivial clip whose bounds are the surface, as GDI gives it.
        CLIPOBJ trivial{};
        trivial.rclBounds = {0, 0, 16, 16};
        Request r{&dest, &rgb, nullptr, trivial, {0, 0, 8, 8}, {0, 0, 4, 4}};
        c.change(r, eight);
        // The record of passed-on calls is shared by the cases, so it is emptied before each one.
        g_passed.clear();
        // The event log keeps growing over the cases, so each one compares with the count from
        // just before its own call.
        const size_t eventsBefore = events().size();
        // The debugger text arrives on stderr. The capture has to be ended by GetCapturedStderr
        // before the next round starts another.
        testing::internal::CaptureStderr();
        const BOOL result = run(c.hook, r);
        const std::string debugger = testing::internal::GetCapturedStderr();
        const auto reported = events();
        const int slot = c.hook == Hook::StretchBlt ? kSlotStretchBlt : kSlotStretchBltROP;
        if (c.outcome == Outcome::Own) {
            EXPECT_EQ(result, TRUE);
            EXPECT_TRUE(g_passed.empty());
            EXPECT_EQ(debugger, "");
            EXPECT_EQ(reported.size(), eventsBefore);
            EXPECT_NE(bytesOf(dest), before); // the bridge drew
            continue;
        }
        EXPECT_EQ(result, kUniDrvAnswer);
        // Fatal because the next line reads the first element.
        ASSERT_EQ(g_passed.size(), 1u);
        EXPECT_EQ(g_passed[0].slot, slot);
        EXPECT_EQ(bytesOf(dest), before);
        if (c.outcome == Outcome::Silent) {
            EXPECT_EQ(debugger, "");
            EXPECT_EQ(reported.size(), eventsBefore);
            continue;
        }
        ASSERT_EQ(reported.size(), eventsBefore + 1);
        const auto& event = reported.back();
        EXPECT_EQ(event.source, "Quorvex");
        EXPECT_EQ(event.type, "warning");
        if (c.hook == Hook::StretchBlt) {
            EXPECT_EQ(debugger, "Warning: OEMStretchBlt being handled by GDI instead of ZEB.\r\n");
            EXPECT_EQ(event.id, "0x80000002");
            EXPECT_EQ(event.strings.size(), 26u);
        } else {
            EXPECT_EQ(debugger,
                      "Warning: OEMStretchBltROP being handled by GDI instead of ZEB.\r\n");
            EXPECT_EQ(event.id, "0x80000003");
            // One string more than for the plain stretch: the ROP, in decimal, comes last.
            ASSERT_EQ(event.strings.size(), 27u);
            EXPECT_EQ(event.strings.back(), std::to_string(r.rop4));
        }
    }
}

// Calls both hooks directly, because the test has to supply arguments such as the colour
// adjustment, brush origin, mask point and mode, which the request helper does not take.
TEST_F(BitmapHooksTest, FallbacksPassEveryArgumentOnAndReportTheRequest) {
    SURFOBJ dest = device.surface(16, 16);
    SourceBitmap src = SourceBitmap::rgb(4, 4);
    SURFOBJ mask = device.surface(4, 4);
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    // The rectangle edges are chosen to differ within each rectangle, so a swapped pair would show
    // in the expected strings.
    clip.rclBounds = {1, 2, 15, 14};
    RECTL destRect = {10, 2, 14, 12}, srcRect = {0, 1, 3, 4};
    BRUSHOBJ brush{};
    POINTL origin{5, 6}, maskPoint{7, 8};
    auto blt = hook<kSlotStretchBlt, decltype(&OEMStretchBlt)>();
    auto rop = hook<kSlotStretchBltROP, decltype(&OEMStretchBltROP)>();
    testing::internal::CaptureStderr();
    EXPECT_EQ(blt(&dest, &src.so, &mask, &clip, &src.xlo, nullptr, &origin, &destRect, &srcRect,
                  &maskPoint, 4),
              kUniDrvAnswer);
    // This call has no mask while the first one has, yet both events are expected to start with
    // the same 26 strings.
    EXPECT_EQ(rop(&dest, &src.so, nullptr, &clip, &src.xlo, nullptr, &origin, &destRect, &srcRect,
                  &maskPoint, 4, &brush, 0x8888),
              kUniDrvAnswer);
    // Ends the capture and drops the text.
    testing::internal::GetCapturedStderr();
    using bitmaphooks::asWord;
    ASSERT_EQ(g_passed.size(), 2u);
    EXPECT_EQ(g_passed[0].args,
              (std::vector<uintptr_t>{asWord(&dest), asWord(&src.so), asWord(&mask), asWord(&clip),
                                      asWord(&src.xlo), 0, asWord(&origin), asWord(&destRect),
                                      asWord(&srcRect), asWord(&maskPoint), 4}));
    EXPECT_EQ(
        g_passed[1].args,
        (std::vector<uintptr_t>{asWord(&dest), asWord(&src.so), 0, asWord(&clip), asWord(&src.xlo),
                                0, asWord(&origin), asWord(&destRect), asWord(&srcRect),
                                asWord(&maskPoint), 4, asWord(&brush), 0x8888}));
    const auto reported = events();
    ASSERT_EQ(reported.size(), 2u);
    // The numbers can be traced to the request: bitmap sizes 4 x 4 and 16 x 16, the source
    // rectangle 0, 1, 3, 4 and the destination 10, 2, 14, 12. Then come the extents worked out
    // from them, 3 - 0 and 4 - 1 for the source, 14 - 10 and 12 - 2 for the destination, followed
    // by the clip bounds.
    const std::vector<std::string> expected = {"4",
                                               "4",
                                               "16",
                                               "16",
                                               std::to_string(src.so.cjBits),
                                               std::to_string(dest.cjBits),
                                               "5",
                                               "5",
                                               "0",
                                               "1",
                                               "3",
                                               "4",
                                               "10",
                                               "2",
                                               "14",
                                               "12",
                                               "3",
                                               "3",
                                               "4",
                                               "10",
                                               "1",
                                               "2",
                                               "15",
                                               "14",
                                               "4",
                                               "1"};
    EXPECT_EQ(reported[0].strings, expected);
    std::vector<std::string> withRop = expected;
    // 34952 is 0x8888 in decimal.
    withRop.push_back("34952");
    EXPECT_EQ(reported[1].strings, withRop);
}

TEST_F(BitmapHooksTest, ReplicationWritesWholeFactorBlocksInsideTheClip) {
    // A ROP switch of 2 selects the replication path, which enlarges by whole factors only.
    setSwitches(1, 2);
    SourceBitmap src = SourceBitmap::rgb(2, 2);
    struct Case {
        const char* name;
        BYTE complexity;
        RECTL bounds;
        RECTL destRect;
        RECTL written; // in surface coordinates
    };
    // The source is 2 x 2, so a destination of 6 x 4 gives factors 3 and 2. Clipping {1, 2, 7, 6}
    // to {2, 3, 5, 9} leaves {2, 3, 5, 6}, and the same clip with its corners swapped must give
    // the same area. The last row is 12 wide, factor 6, and is cut to the 8 x 8 surface. With a
    // trivial clip the all-zero bounds must be ignored.
    const Case cases[] = {
        {"trivial clip: fx 3, fy 2", DC_TRIVIAL, {0, 0, 0, 0}, {1, 2, 7, 6}, {1, 2, 7, 6}},
        {"clip rectangle", DC_RECT, {2, 3, 5, 9}, {1, 2, 7, 6}, {2, 3, 5, 6}},
        {"clip bounds right to left", DC_RECT, {5, 9, 2, 3}, {1, 2, 7, 6}, {2, 3, 5, 6}},
        {"beyond the surface", DC_TRIVIAL, {0, 0, 0, 0}, {-3, 6, 9, 10}, {0, 6, 8, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SURFOBJ dest = device.surface(8, 8);
        CLIPOBJ clip{};
        clip.iDComplexity = c.complexity;
        clip.rclBounds = c.bounds;
        RECTL destRect = c.destRect, srcRect = {0, 0, 2, 2};
        g_passed.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(
            stretchBltRop(&dest, &src.so, nullptr, &clip, nullptr, &destRect, &srcRect, 0xCCCC),
            TRUE);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_TRUE(g_passed.empty());
        // The factors come from the full destination rectangle and not from the clipped area, as
        // clipping must not change the scale.
        const LONG fx = (c.destRect.right - c.destRect.left) / 2;
        const LONG fy = (c.destRect.bottom - c.destRect.top) / 2;
        for (LONG y = 0; y < 8; ++y)
            for (LONG x = 0; x < 8; ++x) {
                const bool inside = x >= c.written.left && x < c.written.right &&
                                    y >= c.written.top && y < c.written.bottom;
                std::vector<BYTE> want = {0x55, 0x55, 0x55};
                if (inside) {
                    // Blocks are counted from the corner of the destination rectangle, even where
                    // that lies off the surface. In the last case x = 2 gives (2 + 3) / 6 = 0 and
                    // x = 3 gives 6 / 6 = 1, so the first source column covers only three visible
                    // pixels.
                    const LONG sx = (x - c.destRect.left) / fx, sy = (y - c.destRect.top) / fy;
                    want = {static_cast<BYTE>(0x80 + sx + sy), static_cast<BYTE>(sy),
                            static_cast<BYTE>(sx)};
                }
                // Pixels outside the written area are compared as well and must still hold the
                // 0x55 filler.
                ASSERT_EQ(pixel(dest, x, y), want) << x << "," << y;
            }
    }
    EXPECT_TRUE(events().empty());
}

// On this path a request that cannot be replicated goes to UniDrv without debugger text or event,
// unlike the warnings given under switch 1.
TEST_F(BitmapHooksTest, ReplicationPassesOtherRequestsOnSilently) {
    setSwitches(1, 2);
    SourceBitmap src = SourceBitmap::rgb(2, 2);
    SourceBitmap eight(2, 2, BMF_8BPP, 4);
    eight.setTable({0x00FFFFFF});
    struct Case {
        const char* name;
        RECTL destRect;
        DWORD rop4;
        SourceBitmap* source;
        BYTE complexity;
    };
    // The 2 x 2 source makes 6 x 4 the fitting size used by the rows that fail for another reason.
    // A width of 5 leaves a remainder, and a width of 1 would give a factor of 0.
    const Case cases[] = {
        {"5 x 4 is no whole factor", {0, 0, 5, 4}, 0xCCCC, &src, DC_TRIVIAL},
        {"reduction", {0, 0, 1, 1}, 0xCCCC, &src, DC_TRIVIAL},
        {"other ROP", {0, 0, 6, 4}, 0x8888, &src, DC_TRIVIAL},
        {"8-bit source", {0, 0, 6, 4}, 0xCCCC, &eight, DC_TRIVIAL},
        {"complex clip", {0, 0, 6, 4}, 0xCCCC, &src, DC_COMPLEX},
        {"right to left", {6, 0, 0, 4}, 0xCCCC, &src, DC_TRIVIAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SURFOBJ dest = device.surface(8, 8);
        const auto before = bytesOf(dest);
        CLIPOBJ clip{};
        clip.iDComplexity = c.complexity;
        RECTL destRect = c.destRect, srcRect = {0, 0, 2, 2};
        g_passed.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(stretchBltRop(&dest, &c.source->so, nullptr, &clip, &c.source->xlo, &destRect,
                                &srcRect, c.rop4),
                  kUniDrvAnswer);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(g_passed.size(), 1u);
        EXPECT_EQ(g_passed[0].slot, kSlotStretchBltROP);
        // The request is refused as a whole: no part of it may have been drawn before the
        // hand-over.
        EXPECT_EQ(bytesOf(dest), before);
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(BitmapHooksTest, ReplicationReadsZeroOutsideTheSource) {
    setSwitches(1, 2);
    SourceBitmap src = SourceBitmap::rgb(2, 2);
    SURFOBJ dest = device.surface(8, 2);
    CLIPOBJ clip{};
    // The source rectangle is 4 columns by 1 row, so the 8 x 2 destination gives factor 2 both
    // ways. Destination columns 0 and 1 show source column -1, 2 and 3 show column 0, 4 and 5 show
    // column 1, and 6 and 7 show column 2, which the bitmap no longer has.
    RECTL destRect = {0, 0, 8, 2}, srcRect = {-1, 1, 3, 2}; // one column beyond each side
    EXPECT_EQ(stretchBltRop(&dest, &src.so, nullptr, &clip, nullptr, &destRect, &srcRect, 0xCCCC),
              TRUE);
    const std::vector<BYTE> zero = {0, 0, 0};
    for (LONG y = 0; y < 2; ++y) {
        EXPECT_EQ(pixel(dest, 0, y), zero);
        EXPECT_EQ(pixel(dest, 1, y), zero);
        // Source pixel (0, 1): the first byte is 0x80 + 0 + 1.
        EXPECT_EQ(pixel(dest, 2, y), (std::vector<BYTE>{0x81, 1, 0}));
        EXPECT_EQ(pixel(dest, 5, y), (std::vector<BYTE>{0x82, 1, 1}));
        EXPECT_EQ(pixel(dest, 7, y), zero);
    }
}

TEST_F(BitmapHooksTest, AlphaBlendWorksInTheFifteenBitDomain) {
    // Switches the device to the 15-bit mode. Without it the blend is passed on to UniDrv.
    device.devmode.Image_15bpp = 1;
    struct Case {
        const char* name;
        BYTE alpha;
        std::vector<BYTE> source; // source bitmap bytes
        std::vector<BYTE> dest;   // destination bytes before
        std::vector<BYTE> want;
    };
    // Packing keeps the top five bits of a byte, so 0xFF returns as 0xF8, 0x56 as 0x50, 0x34 as
    // 0x30 and 0x12 as 0x10. The half blend works on the packed word as one number: 0x3FBF splits
    // into the fields 15, 29 and 31, which unpack to 0x78, 0xE8 and 0xF8. Black over white
    // therefore does not give an even grey.
    const Case cases[] = {
        // Alpha 0 keeps the destination, re-packed.
        {"alpha 0, white", 0, {0x12, 0x34, 0x56}, {0xFF, 0xFF, 0xFF}, {0xF8, 0xF8, 0xF8}},
        // Alpha 255 writes the source, its bytes reversed and re-packed.
        {"alpha 255", 255, {0x12, 0x34, 0x56}, {0xFF, 0xFF, 0xFF}, {0x50, 0x30, 0x10}},
        // ((255 - 128) * 32767) / 255 + 0.5 = 16319.75 -> 16319 = 0x3FBF.
        {"half over white", 128, {0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0x78, 0xE8, 0xF8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One pixel larger than the blend in each direction, so that pixel (2, 2) can show that
        // nothing is written past the rectangle.
        SURFOBJ dest = device.surface(3, 3);
        // A row of two pixels takes 6 bytes and is padded to the stride of 8.
        SourceBitmap src(2, 2, BMF_24BPP, 8);
        for (LONG y = 0; y < 2; ++y)
            for (LONG x = 0; x < 2; ++x) {
                src.set24(x, y, c.source[0], c.source[1], c.source[2]);
                BYTE* p = static_cast<BYTE*>(dest.pvScan0) + y * dest.lDelta + x * 3;
                // Only the blended area gets the case's destination colour. The rest keeps the
                // surface's 0x55.
                std::copy(c.dest.begin(), c.dest.end(), p);
            }
        RECTL destRect = {0, 0, 2, 2}, srcRect = {0, 0, 2, 2};
        CLIPOBJ clip{};
        // The third value is the constant alpha. The zeros stand for no blend flags and no
        // per-pixel alpha, which is the form the plug-in handles itself.
        BLENDOBJ blend{{AC_SRC_OVER, 0, c.alpha, 0}};
        g_passed.clear();
        EXPECT_EQ(alphaBlend(&dest, &src.so, &clip, &destRect, &srcRect, &blend), TRUE);
        EXPECT_TRUE(g_passed.empty());
        EXPECT_EQ(pixel(dest, 1, 1), c.want);
        EXPECT_EQ(pixel(dest, 2, 2), (std::vector<BYTE>{0x55, 0x55, 0x55}));
    }
    EXPECT_TRUE(events().empty());
}

TEST_F(BitmapHooksTest, AlphaBlendKeepsToTheClipAndTheSurfaces) {
    device.devmode.Image_15bpp = 1;
    SURFOBJ dest = device.surface(4, 4);
    SourceBitmap src(2, 2, BMF_24BPP, 8);
    // The whole bitmap is white, so black in the result can only come from positions outside the
    // source.
    for (LONG y = 0; y < 2; ++y)
        for (LONG x = 0; x < 2; ++x)
            src.set24(x, y, 0xFF, 0xFF, 0xFF);
    // The source rectangle reaches one column left of the bitmap, the
    // destination one row above the surface; the clip keeps column 3 out.
    RECTL destRect = {1, -1, 4, 2}, srcRect = {-1, 0, 2, 3};
    CLIPOBJ clip{};
    clip.iDComplexity = DC_RECT;
    // The right bound is exclusive, so column 3 stays out although the destination rectangle
    // covers it.
    clip.rclBounds = {0, 0, 3, 4};
    BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
    // Both rectangles are 3 x 3, so destination (x, y) takes source (x - 2, y + 1). Pixel (2, 0)
    // gets source (0, 1) and turns white, while (2, 1) would need source row 2 and turns black.
    EXPECT_EQ(alphaBlend(&dest, &src.so, &clip, &destRect, &srcRect, &blend), TRUE);
    const std::vector<BYTE> untouched = {0x55, 0x55, 0x55}, black = {0, 0, 0},
                            white = {0xF8, 0xF8, 0xF8};
    EXPECT_EQ(pixel(dest, 0, 0), untouched);
    EXPECT_EQ(pixel(dest, 1, 0), black); // source column -1
    EXPECT_EQ(pixel(dest, 2, 0), white);
    EXPECT_EQ(pixel(dest, 3, 0), untouched); // clipped
    EXPECT_EQ(pixel(dest, 1, 1), black);     // source row 2 lies outside too
    EXPECT_EQ(pixel(dest, 2, 1), black);
    // Row 2 is the exclusive bottom of the destination rectangle.
    EXPECT_EQ(pixel(dest, 2, 2), untouched);
}

TEST_F(BitmapHooksTest, OtherBlendsGoToUniDrvWithAnEventOnlyInFifteenBitMode) {
    struct Case {
        const char* name;
        bool bits15;
        BLENDFUNCTION blend;
        RECTL destRect;
        bool event;
    };
    // Grey mode is the one case without an event, since the plug-in does not look for a 15-bit
    // blend there. The others differ from a blend it would draw in one point each; the scaled row
    // asks for 4 x 2 pixels from a 2 x 2 source.
    const Case cases[] = {
        {"grey mode", false, {AC_SRC_OVER, 0, 128, 0}, {0, 0, 2, 2}, false},
        {"per-pixel alpha", true, {AC_SRC_OVER, 0, 128, AC_SRC_ALPHA}, {0, 0, 2, 2}, true},
        {"blend flags", true, {AC_SRC_OVER, 1, 128, 0}, {0, 0, 2, 2}, true},
        {"scaled", true, {AC_SRC_OVER, 0, 128, 0}, {0, 0, 4, 2}, true},
        {"right to left", true, {AC_SRC_OVER, 0, 128, 0}, {2, 0, 0, 2}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh in each round, because the devmode belongs to the fixture's device and is
        // shared by the cases.
        device.devmode.Image_15bpp = c.bits15;
        SURFOBJ dest = device.surface(4, 4);
        const auto before = bytesOf(dest);
        SourceBitmap src = SourceBitmap::rgb(2, 2);
        RECTL destRect = c.destRect, srcRect = {0, 0, 2, 2};
        CLIPOBJ clip{};
        BLENDOBJ blend{c.blend};
        const size_t eventsBefore = events().size();
        g_passed.clear();
        testing::internal::CaptureStderr();
        EXPECT_EQ(alphaBlend(&dest, &src.so, &clip, &destRect, &srcRect, &blend), kUniDrvAnswer);
        // A blend that is passed on writes no debugger text, even when it logs an event.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ASSERT_EQ(g_passed.size(), 1u);
        EXPECT_EQ(g_passed[0].slot, kSlotAlphaBlend);
        EXPECT_EQ(bytesOf(dest), before);
        const auto reported = events();
        ASSERT_EQ(reported.size(), eventsBefore + (c.event ? 1 : 0));
        if (c.event) {
            EXPECT_EQ(reported.back().id, "0x80000004");
            EXPECT_EQ(reported.back().strings.size(), 14u);
        }
    }
}

namespace {

// A 24-bit bitmap over memory of exactly cjBits bytes, top-down or
// bottom-up (pvScan0 at the last row in memory, lDelta negative), holding
// only `rowsInMemory` of its rows: the first ones in memory order.
struct Bitmap24 {
    std::vector<BYTE> memory;
    // Points into the memory above, so a copied Bitmap24 would still refer to the bytes of the one
    // it was copied from.
    SURFOBJ so{};

    Bitmap24(LONG width, LONG height, bool bottomUp, LONG rowsInMemory, void* dhpdev,
             BYTE (*byteAt)(LONG x, LONG y, int b)) {
        // Rounds a row up to a multiple of four bytes: 4 pixels take 12 bytes and need no padding,
        // while 3 pixels take 9 and become 12.
        const LONG stride = (width * 3 + 3) & ~3;
        memory.assign(static_cast<size_t>(stride) * rowsInMemory, 0);
        so.dhpdev = static_cast<DHPDEV>(dhpdev);
        so.sizlBitmap = {width, height};
        so.pvBits = memory.data();
        // The size of the memory really held, which for a short bitmap is less than stride times
        // height. A reader has to use it to find out which rows exist.
        so.cjBits = static_cast<ULONG>(memory.size());
        // In a bottom-up bitmap the top row comes last in memory. For 4 rows with only 2 held the
        // offset is 36 while the memory has 24 bytes, so this start address cannot be used to read
        // row 0.
        so.pvScan0 = memory.data() + (bottomUp ? static_cast<size_t>(stride) * (height - 1) : 0);
        so.lDelta = bottomUp ? -stride : stride;
        so.iBitmapFormat = BMF_24BPP;
        // Rows that the memory does not hold are skipped, as writing them would run past its end.
        for (LONG y = 0; y < height; ++y)
            if (hasRow(y))
                for (LONG x = 0; x < width; ++x)
                    for (int b = 0; b < 3; ++b)
                        rowOf(y)[x * 3 + b] = byteAt(x, y, b);
    }
    bool hasRow(LONG y) const {
        // Turns a picture row into its place in memory. Of 4 bottom-up rows with 2 held, rows 3
        // and 2 map to places 0 and 1 and exist, while rows 1 and 0 map to 2 and 3 and do not.
        const LONG memoryRow = so.lDelta < 0 ? so.sizlBitmap.cy - 1 - y : y;
        return memoryRow < static_cast<LONG>(memory.size() / std::abs(so.lDelta));
    }
    // Row y found as the bitmap's users find it: from the memory's start.
    BYTE* rowOf(LONG y) {
        // Uses the same mapping as hasRow, which must be true for y before the result is read or
        // written.
        const LONG memoryRow = so.lDelta < 0 ? so.sizlBitmap.cy - 1 - y : y;
        return memory.data() + static_cast<size_t>(memoryRow) * std::abs(so.lDelta);
    }
};

} // namespace

TEST_F(BitmapHooksTest, BottomUpAndShortBitmapsAreReadAndWrittenInsideTheirMemory) {
    // Every path through the plug-in: the bridge (magnification 2: 2 x 2
    // blocks), the replication (switch 2) and the 15-bit blend (1:1, alpha
    // 255). The rectangles reach one pixel past every side of both bitmaps.
    enum class Path { Bridge, Replicate, Blend };
    struct Case {
        const char* name;
        Path path;
        bool sourceBottomUp, destBottomUp;
        // Below 4 the bitmap still claims four rows but its memory ends early. The missing rows
        // must read as zero, just like positions outside the bitmap.
        LONG sourceRowsInMemory;
    };
    const Case cases[] = {
        {"bridge, bottom-up both", Path::Bridge, true, true, 4},
        {"bridge, bottom-up source holding its last two rows", Path::Bridge, true, false, 2},
        {"bridge, top-down source holding its first two rows", Path::Bridge, false, true, 2},
        {"replication, bottom-up both", Path::Replicate, true, true, 4},
        {"replication, short bottom-up source", Path::Replicate, true, true, 2},
        {"blend, bottom-up both", Path::Blend, true, true, 4},
        {"blend, short bottom-up source", Path::Blend, true, false, 2},
    };
    device.devmode.Magnification_Type = 2;
    // Stays on for the stretch paths too, whose expected bytes are not re-packed: the mode affects
    // only the blend here.
    device.devmode.Image_15bpp = 1;
    // The bytes encode the pixel's position, so a row or column taken from the wrong place shows
    // up in the stretch paths.
    auto sourceByte = [](LONG x, LONG y, int b) {
        const BYTE bytes[3] = {static_cast<BYTE>(x), static_cast<BYTE>(y),
                               static_cast<BYTE>(0x80 + x + y)};
        return bytes[b];
    };
    auto grey = [](LONG, LONG, int) { return BYTE{0x55}; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setSwitches(1, c.path == Path::Replicate ? 2 : 1);
        // Only the destination carries the device; the source is a plain bitmap with a null device
        // handle.
        Bitmap24 src(4, 4, c.sourceBottomUp, c.sourceRowsInMemory, nullptr, sourceByte);
        Bitmap24 dest(8, 8, c.destBottomUp, 8, &device.devobj, grey);
        // Destination pixel (x, y) shows source pixel (sx, sy) below, which
        // reads as 0 outside the source or its memory.
        const LONG factor = c.path == Path::Blend ? 1 : 2;
        RECTL srcRect = {-1, -1, 5, 5};
        // The source rectangle is 6 x 6. With factor 2 the destination runs from -2 to 10, which
        // is 12 pixels, and with factor 1 from -1 to 5, so both keep the exact ratio their path
        // requires.
        RECTL destRect = {-factor, -factor, 5 * factor, 5 * factor};
        CLIPOBJ clip{};
        clip.rclBounds = {0, 0, 8, 8};
        g_passed.clear();
        BOOL result = FALSE;
        if (c.path == Path::Blend) {
            BLENDOBJ blend{{AC_SRC_OVER, 0, 255, 0}};
            result = alphaBlend(&dest.so, &src.so, &clip, &destRect, &srcRect, &blend);
        } else {
            result = stretchBltRop(&dest.so, &src.so, nullptr, &clip, nullptr, &destRect, &srcRect,
                                   0xCCCC);
        }
        EXPECT_EQ(result, TRUE);
        EXPECT_TRUE(g_passed.empty());
        for (LONG y = 0; y < 8; ++y)
            for (LONG x = 0; x < 8; ++x) {
                // Counts from the destination's edge at -factor and then takes off the source's
                // start at -1. With factor 2, x = 7 gives 9 / 2 - 1 = 3, the last source column;
                // with factor 1, x = 4 gives 4, one past it.
                const LONG sx = (x + factor) / factor - 1, sy = (y + factor) / factor - 1;
                std::vector<BYTE> want = {0x55, 0x55, 0x55};
                // The rectangle begins left of and above the surface, so only its right and bottom
                // edges can leave pixels out. With factor 2 they lie at 10 and cover the whole
                // surface, while in the blend rows and columns 5 to 7 keep the filler.
                if (x < destRect.right && y < destRect.bottom) {
                    BYTE s[3] = {0, 0, 0};
                    // hasRow is asked last, once sy is known to be a row of the bitmap.
                    if (sx >= 0 && sx < 4 && sy >= 0 && sy < 4 && src.hasRow(sy))
                        for (int b = 0; b < 3; ++b)
                            s[b] = sourceByte(sx, sy, b);
                    // The destination holds the three source bytes in reverse order.
                    want = {s[2], s[1], s[0]};
                    if (c.path == Path::Blend) {
                        // Runs the expected colour through the same five-bit round trip as the
                        // blend, so 0x86 is expected as 0x80 and a value below 8 as 0.
                        UnpackRgb555(PackRgb555(s[2], s[1], s[0]), &want[0], &want[1], &want[2]);
                    }
                }
                // The row is looked up through rowOf because the destination may be bottom-up. It
                // holds all eight rows, so no hasRow check is needed.
                const BYTE* p = dest.rowOf(y) + x * 3;
                ASSERT_EQ((std::vector<BYTE>{p[0], p[1], p[2]}), want) << x << "," << y;
            }
    }
    EXPECT_TRUE(events().empty());
}
