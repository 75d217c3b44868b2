/*
 * Checks how a coordinate space shares, changes and restores its list of dimensions, and how its
 * sizes, resolutions and text form stay in step. Clones hold one common list until one of them
 * changes it; the tests follow this through the number of holders and the addresses of the
 * dimensions. Refused or failing operations are followed by a look at the old values, since a
 * failure must leave the space whole. A dimension class with a static instance counter shows that
 * the dimensions handed over are destroyed exactly once. Its counter and failure switch are shared
 * by the whole program, so the test using them resets them.
 */
#include "ZebXyCoordSpace.h"

#include "ZebBox.h"
#include "ZebErrorExpect.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace {

// A dimension that counts its live instances, to show ownership.
class CountedDimension : public ZebDimension {
public:
    // The width of one second is the value that an unchanged copy still shows after another space
    // has set its own to 5.
    explicit CountedDimension(const std::string& name)
        : ZebDimension(name, ZebValue(1.0, ZEB_UNIT_SECOND)) {
        ++live;
    }
    // Copies must count as well. The generated copy constructor would leave live alone while the
    // destructor still lowers it, and the counter would fall below zero.
    CountedDimension(const CountedDimension& other) : ZebDimension(other) { ++live; }
    ~CountedDimension() override { --live; }
    std::unique_ptr<ZebDimension> clone() const override {
        // Throws before the copy exists, so a failed clone leaves the counter unchanged.
        if (failClone)
            ZEB_THROW(10, "clone failed");
        return std::make_unique<CountedDimension>(*this);
    }
    static int live;
    // While this is true every copy of a list that contains a CountedDimension fails, so it is
    // switched on only around a single call.
    static bool failClone;
};
int CountedDimension::live = 0;
bool CountedDimension::failClone = false;

VxcSmartPtr<ZebXyCoordSpace> pixelSpace(uint32_t w, uint32_t h) {
    return VxcSmartPtr<ZebXyCoordSpace>(new ZebXyCoordSpace(w, h));
}

TEST(ZebCoordSpace, ClonesShareUntilOneChanges) {
    VxcSmartPtr<ZebXyCoordSpace> a(
        new ZebXyCoordSpace(ZebValue(2, ZEB_UNIT_INCH), ZebValue(1, ZEB_UNIT_INCH)));
    VxcSmartPtr<ZebXyCoordSpace> b = a->cloneXy();
    EXPECT_TRUE(a->sharesDimensionList(*b));
    EXPECT_EQ(a->dimensionListHolders(), 2);
    // The clone is an object of its own with its own reference count. Only the dimension list
    // behind it has two holders.
    EXPECT_EQ(b->referenceCountValue(), 1);

    // A change to a shared list first gives b a list of its own. Then 2 inches become 2 * 25.4 =
    // 50.8 millimeters there, while a keeps its inches.
    b->convertDimension(0, ZEB_UNIT_MILLIMETER);
    EXPECT_FALSE(a->sharesDimensionList(*b));
    EXPECT_EQ(a->dimensionListHolders(), 1);
    EXPECT_EQ(b->dimensionListHolders(), 1);
    EXPECT_EQ(a->unit(), ZEB_UNIT_INCH);
    EXPECT_DOUBLE_EQ(a->xDimension().extent().width().value(), 2);
    EXPECT_DOUBLE_EQ(b->xDimension().extent().width().value(), 50.8);

    // A private list is changed in place.
    const ZebDimension* before = &a->dimension(0);
    // a is the sole holder again, so no copy is needed and references to its dimensions stay
    // valid. The origin moves from 0 to 1 inch.
    a->translateDimension(0, ZebValue(1, ZEB_UNIT_INCH));
    EXPECT_EQ(&a->dimension(0), before);
    EXPECT_DOUBLE_EQ(a->xDimension().extent().min().value(), 1);
}

// The text form and the widths of the further dimensions.
std::string state(const ZebXyCoordSpace& space) {
    std::ostringstream out;
    out << space;
    // The text form covers x and y only. Without these widths a conversion that was undone for x
    // and y but not for "t" would go unnoticed.
    for (size_t i = 2; i < space.numDimensions(); ++i)
        out << " " << space.dimension(i).extent().width().value();
    return out.str();
}

// A private list is changed in place by every changing operation, also by
// those that must be able to undo a failure; a failure is undone in place.
TEST(ZebXyCoordSpace, PrivateListIsChangedAndRestoredInPlace) {
    using Space = ZebXyCoordSpace;
    using Resolution = ZebXyCoordSpace::Resolution;
    // The starting spaces. The one with millimeters and time is built for the failures:
    // millimeters cannot go back to pixels, and the seconds of "t" cannot become inches, which
    // shows only after x and y have been dealt with.
    enum Start { Inches, MillimetersAndTime, Pixels };
    struct Change {
        const char* name;
        Start start;
        std::function<void(Space&)> apply;
        // Whether apply must throw. It also decides whether the text form has to be the same
        // afterwards or has to differ.
        bool fails;
    };
    const Change changes[] = {
        {"convertXy", Inches, [](Space& s) { s.convertXy(ZEB_UNIT_MILLIMETER); }, false},
        {"convertDimension", Inches, [](Space& s) { s.convertDimension(1, ZEB_UNIT_CENTIMETER); },
         false},
        {"convert", Inches, [](Space& s) { s.convert(ZEB_UNIT_MILLIMETER); }, false},
        {"scaleX", Inches, [](Space& s) { s.scaleX(2.0, false); }, false},
        {"scaleY", Inches, [](Space& s) { s.scaleY(0.5, true); }, false},
        {"scaleXY", Inches, [](Space& s) { s.scaleXY(2.0, false); }, false},
        {"scaleWidth", Inches, [](Space& s) { s.scaleWidth(2.0, true); }, false},
        {"scaleHeight", Inches, [](Space& s) { s.scaleHeight(2.0, false); }, false},
        {"scaleWidthHeight", Inches, [](Space& s) { s.scaleWidthHeight(3.0, false); }, false},
        {"scale", MillimetersAndTime, [](Space& s) { s.scale(2.0); }, false},
        {"setAxisLength", Inches,
         [](Space& s) { s.setAxisLength(0, ZebValue(3, ZEB_UNIT_INCH), false); }, false},
        {"addResolution counts", Inches, [](Space& s) { s.addResolution(1200, 600); }, false},
        {"addResolution entry", Inches,
         [](Space& s) {
             s.addResolution(Resolution(ZebResolution(100.0, ZEB_UNIT_INCH, 0),
                                        ZebResolution(100.0, ZEB_UNIT_INCH, 0)));
         },
         false},
        {"scaleResolution", Inches, [](Space& s) { s.scaleResolution(2.0); }, false},
        {"pixel addResolution", Pixels, [](Space& s) { s.addResolution(64, 32); }, false},
        {"pixel scaleResolution", Pixels, [](Space& s) { s.scaleResolution(2.0, 0.5); }, false},
        // Failures after part of the change was made, undone in place.
        {"failing convertXy", MillimetersAndTime, [](Space& s) { s.convertXy(ZEB_UNIT_PIXEL); },
         true},
        {"failing convert", MillimetersAndTime, [](Space& s) { s.convert(ZEB_UNIT_INCH); }, true},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        VxcSmartPtr<Space> space;
        if (change.start == Pixels) {
            space = pixelSpace(640, 480);
        } else {
            space = new Space(ZebValue(2, ZEB_UNIT_INCH), ZebValue(1, ZEB_UNIT_INCH));
            space->addResolution(600, 300);
            // With a selected resolution the operations must keep the size, the list of
            // resolutions and the selection in step, so there is more to restore after a failure.
            space->selectResolution(600, 300);
        }
        if (change.start == MillimetersAndTime) {
            space->convertXy(ZEB_UNIT_MILLIMETER); // no way back to pixels
            space->appendDimension(
                std::make_unique<ZebDimension>("t", ZebValue(1, ZEB_UNIT_SECOND)));
        }
        // The addresses stand for the identity of the dimension objects. Equal values in a new
        // list would not be enough, because others may hold references to these.
        const ZebDimension* const before[] = {&space->dimension(0), &space->dimension(1)};
        const std::string stateBefore = state(*space);
        bool failed = false;
        try {
            change.apply(*space);
        } catch (const ZebError&) {
            failed = true;
        }
        EXPECT_EQ(failed, change.fails);
        // No second holder may remain, such as a saved list kept for undoing the change.
        EXPECT_EQ(space->dimensionListHolders(), 1);
        EXPECT_EQ(&space->dimension(0), before[0]);
        EXPECT_EQ(&space->dimension(1), before[1]);
        // A successful change must be visible in the text, so a case that does nothing fails here.
        if (change.fails)
            EXPECT_EQ(state(*space), stateBefore);
        else
            EXPECT_NE(state(*space), stateBefore);
    }
}

TEST(ZebCoordSpace, ListEditsAndOwnership) {
    // The counter is static, so the test sets its own starting point. The block below ends before
    // the final count so that its spaces are gone by then.
    CountedDimension::live = 0;
    {
        VxcSmartPtr<ZebXyCoordSpace> space = pixelSpace(4, 4);
        // x and y have the indices 0 and 1, so 2 is the first index out of range.
        EXPECT_ZEB_ERROR(
            space->checkDimensionIndex(2), 7,
            "request for information about dimension 2 of an ZebCoordSpace with only 2 dimensions");
        // Refused insertions destroy the dimension they were given.
        EXPECT_ZEB_ERROR(space->insertDimension(std::make_unique<CountedDimension>("t"), 2), 7,
                         "dimension 2");
        // The insertion took over the dimension through its unique_ptr, so refusing it must also
        // destroy it.
        EXPECT_EQ(CountedDimension::live, 0);
        EXPECT_ZEB_ERROR(space->insertDimension(nullptr, 0), 4,
                         "NULL dimension pointer passed to coord space");
        EXPECT_ZEB_ERROR(space->appendDimension(nullptr), 4, "NULL dimension pointer");

        space->appendDimension(std::make_unique<CountedDimension>("t"));
        CountedDimension replacement("t");
        replacement.setWidth(ZebValue(5, ZEB_UNIT_SECOND));
        // Makes the list shared, so that the replacement below has to leave this clone untouched.
        VxcSmartPtr<ZebXyCoordSpace> sharer = space->cloneXy();
        // space gets its own list with the width 5, while sharer still reads 1. replacement itself
        // stays usable and is passed again below.
        space->setDimension(2, replacement);
        EXPECT_EQ(space->dimension(2).extent().width().value(), 5);
        EXPECT_EQ(sharer->dimension(2).extent().width().value(), 1);
        EXPECT_EQ(space->dimension(0).name(), "x");
        EXPECT_EQ(space->findDimension("t"), 2u);
        // Without an index the dimension to replace is found by its name, and "z" is not in the
        // list.
        EXPECT_ZEB_ERROR(space->setDimension(CountedDimension("z")), 404,
                         "Could not locate dimension named \"z\" in coordinate space");
        // x and y are tied to the resolutions, so setDimension refuses them by index and, in the
        // next check, by name.
        EXPECT_ZEB_ERROR(
            space->setDimension(1, replacement), 9,
            "Cannot override y-dimension of ZebXyCoordSpace by calling setDimension( )");
        EXPECT_ZEB_ERROR(space->setDimension(ZebXyDimension("x", 3u)), 9, "x-dimension");

        ZebBox three(3);
        EXPECT_ZEB_ERROR(
            pixelSpace(2, 2)->setExtentsBox(three), 400,
            "3-dimensional box passed to setExtentsBox( ) on 2-dimensional coord space");
        space->removeDimension(2);
        EXPECT_EQ(space->numDimensions(), 2u);

        // An insertion that fails after its checks (here the copy of a shared
        // list) still destroys the dimension it was given, and the list
        // copy destroys the clones it made so far.
        space->appendDimension(std::make_unique<CountedDimension>("t"));
        // A second holder forces the insertion to copy the list first. x and y are cloned before
        // the clone of "t" throws.
        VxcSmartPtr<ZebXyCoordSpace> holder = space->cloneXy();
        // The count is not zero here: replacement, the "t" still held by sharer and the newly
        // appended "t" are alive.
        const int liveBefore = CountedDimension::live;
        CountedDimension::failClone = true;
        EXPECT_ZEB_ERROR(space->insertDimension(std::make_unique<CountedDimension>("u"), 0), 10,
                         "clone failed");
        // Switched back at once, or later list copies in this process would fail too.
        CountedDimension::failClone = false;
        EXPECT_EQ(CountedDimension::live, liveBefore);
        // The failed insertion must not have separated the two spaces; they still hold the one
        // list with x, y and "t".
        EXPECT_TRUE(space->sharesDimensionList(*holder));
        EXPECT_EQ(space->numDimensions(), 3u);
    }
    // Every dimension of the last lists went exactly once.
    EXPECT_EQ(CountedDimension::live, 0);
}

TEST(ZebXyCoordSpace, ConstructionTable) {
    // A space given in pixels gets its resolution without being asked: one sample per pixel,
    // already selected.
    VxcSmartPtr<ZebXyCoordSpace> vga = pixelSpace(640, 480);
    EXPECT_EQ(vga->numResolutions(), 1u);
    EXPECT_EQ(vga->selectedResolution().x.samples(), 640u);
    EXPECT_EQ(vga->selectedResolution().y.samples(), 480u);
    EXPECT_EQ(vga->selectedResolution().x.dpu(), 1.0);

    // Fractions of a pixel are rounded to the nearest whole sample: 99.6 gives 100 and 50.4 gives
    // 50.
    ZebXyCoordSpace rounded(ZebValue(99.6, ZEB_UNIT_PIXEL), ZebValue(50.4, ZEB_UNIT_PIXEL));
    EXPECT_EQ(rounded.selectedResolution().x.samples(), 100u);
    EXPECT_EQ(rounded.selectedResolution().y.samples(), 50u);

    EXPECT_ZEB_ERROR(ZebXyCoordSpace(0u, 5u), 407,
                     "Cannot construct zero pixel-wide coordinate space");
    EXPECT_ZEB_ERROR(ZebXyCoordSpace(5u, 0u), 408,
                     "Cannot construct zero pixel-high coordinate space");
    EXPECT_ZEB_ERROR(ZebXyCoordSpace(ZebValue(0, ZEB_UNIT_METER), ZebValue(1, ZEB_UNIT_METER)), 412,
                     "Cannot create coordinate space with world-width = 0");
    EXPECT_ZEB_ERROR(ZebXyCoordSpace(ZebValue(1, ZEB_UNIT_METER), ZebValue(-1, ZEB_UNIT_METER)),
                     413, "Cannot create coordinate space with world-height = -1");
    // A relative unit says nothing about absolute size, so it cannot be combined with one. The
    // constructor that takes only a unit, used further down, is the way to make such a space.
    EXPECT_ZEB_ERROR(
        ZebXyCoordSpace(ZebValue(1, ZEB_UNIT_NORMALIZED), ZebValue(1, ZEB_UNIT_NORMALIZED)), 312,
        "relative unit of measure AND size information");
    // Sizes beyond a 32-bit pixel count are refused instead of wrapping.
    EXPECT_ZEB_ERROR(ZebXyCoordSpace(ZebValue(5e9, ZEB_UNIT_PIXEL), ZebValue(1, ZEB_UNIT_PIXEL)),
                     412, "world-width");

    // Measured in its own width the space is 1 wide. The height stays 0 and there is no
    // resolution, since neither follows from the unit.
    ZebXyCoordSpace widthRelative(ZEB_UNIT_WIDTH_RELATIVE);
    EXPECT_EQ(widthRelative.xDimension().extent().width().value(), 1.0);
    EXPECT_EQ(widthRelative.yDimension().extent().width().value(), 0.0);
    EXPECT_EQ(widthRelative.numResolutions(), 0u);
}

TEST(ZebXyCoordSpace, UnitChanges) {
    VxcSmartPtr<ZebXyCoordSpace> arbitrary(
        new ZebXyCoordSpace(ZebValue(2, ZEB_UNIT_ARBITRARY), ZebValue(1, ZEB_UNIT_ARBITRARY)));
    // Nothing relates an arbitrary unit to pixels until a resolution is selected. Adding one to
    // the list is not enough by itself, so both calls follow.
    EXPECT_ZEB_ERROR(arbitrary->convertXy(ZEB_UNIT_PIXEL), 410,
                     "Cannot convert ZebXyCoordSpace unit to ZEB_UNIT_PIXEL, unless there is a "
                     "selected resolution.");
    arbitrary->addResolution(200, 100);
    arbitrary->selectResolution(200, 100);
    arbitrary->convert(ZEB_UNIT_PIXEL);
    EXPECT_TRUE(arbitrary->isPixelBased());
    // The width in pixels is the sample count of the selected resolution: 200 samples across the
    // former 2 units.
    EXPECT_EQ(arbitrary->xDimension().extent().width().value(), 200);
    EXPECT_EQ(arbitrary->selectedResolution().y.samples(), 100u);

    VxcSmartPtr<ZebXyCoordSpace> inches(
        new ZebXyCoordSpace(ZebValue(2, ZEB_UNIT_INCH), ZebValue(1, ZEB_UNIT_INCH)));
    inches->addResolution(600, 300);
    inches->selectResolution(600, 300);
    inches->convertXy(ZEB_UNIT_MILLIMETER);
    EXPECT_DOUBLE_EQ(inches->xDimension().extent().width().value(), 50.8);
    // The 600 samples now lie on 50.8 millimeters. The count stays and the rate changes, from 300
    // per inch to 300 / 25.4, about 11.8 per millimeter.
    EXPECT_DOUBLE_EQ(inches->selectedResolution().x.dpu(), 300 / 25.4);
    EXPECT_EQ(inches->selectedResolution().x.samples(), 600u);
    EXPECT_EQ(inches->selectedResolution().x.unit(), ZEB_UNIT_MILLIMETER);

    // A failing conversion leaves the space as it was: no cleared lists.
    EXPECT_ZEB_ERROR(inches->convertXy(ZEB_UNIT_PIXEL), 306,
                     "Cannot convert dimension object from unit \"millimeter\"");
    EXPECT_EQ(inches->unit(), ZEB_UNIT_MILLIMETER);
    EXPECT_EQ(inches->numResolutions(), 1u);
    EXPECT_DOUBLE_EQ(inches->xDimension().extent().width().value(), 50.8);
    EXPECT_EQ(inches->selectedResolution().x.samples(), 600u);

    inches->appendDimension(std::make_unique<ZebDimension>("t", ZebValue(1, ZEB_UNIT_SECOND)));
    EXPECT_ZEB_ERROR(inches->convertDimension(2, ZEB_UNIT_PIXEL), 311,
                     "Cannot convert dimension \"t\" to unit of measure \"pixel\". ZebXyCoordSpace "
                     "reserves that unit for the x and y dimensions only");
    // A further dimension has a unit of its own, so "t" can go to minutes while x and y stay in
    // millimeters.
    inches->convertDimension(2, ZEB_UNIT_MINUTE);
    EXPECT_DOUBLE_EQ(inches->dimension(2).extent().width().value(), 1.0 / 60);
}

TEST(ZebXyCoordSpace, ScalesLengthsOriginsAndTranspose) {
    VxcSmartPtr<ZebXyCoordSpace> space = pixelSpace(640, 480);
    EXPECT_ZEB_ERROR(space->scaleX(0.0, false), 310, "Cannot scale coord space x dimension by 0");
    EXPECT_ZEB_ERROR(space->scaleWidth(-1.0, false), 310, "Cannot scale coord space width by -1");
    EXPECT_ZEB_ERROR(space->scaleHeight(0.0, false), 310, "Cannot scale coord space height by 0");
    // 0.4 pixel rounds to 0, and a pixel space cannot have an empty axis. Further down 1.5 is
    // accepted and rounds to 2.
    EXPECT_ZEB_ERROR(space->setAxisLength(0, ZebValue(0.4, ZEB_UNIT_PIXEL), true), 411,
                     "attempt to set width of pixel based coordinate space to 0.4(unit id = 1) "
                     "resulted in an illegal dimension length of 0");
    // Lengths and counts that no 32-bit pixel count holds are refused
    // instead of wrapping, and the space stays as it was.
    EXPECT_ZEB_ERROR(space->setAxisLength(1, ZebValue(5e9, ZEB_UNIT_PIXEL), true), 411,
                     "attempt to set height of pixel based coordinate space to 5e+09");
    EXPECT_EQ(space->selectedResolution().y.samples(), 480u);
    VxcSmartPtr<ZebXyCoordSpace> inches(
        new ZebXyCoordSpace(ZebValue(2, ZEB_UNIT_INCH), ZebValue(1, ZEB_UNIT_INCH)));
    inches->addResolution(600, 300);
    inches->selectResolution(600, 300);
    // 600 samples times 1e8 are 6e10, while a 32-bit count ends near 4.29e9. Both the listed and
    // the selected resolution must keep their old counts.
    EXPECT_ZEB_ERROR(inches->scaleResolution(1e8), 405, "results in too many pixels");
    EXPECT_EQ(inches->resolution(0).x.samples(), 600u);
    EXPECT_EQ(inches->selectedResolution().y.samples(), 300u);
    space->setAxisLength(0, ZebValue(1.5, ZEB_UNIT_PIXEL), true);
    EXPECT_EQ(space->selectedResolution().x.samples(), 2u);
    // A pixel space keeps its origin at 0: the call is accepted without an error and has no
    // effect.
    space->setOrigin(0, ZebValue(5, ZEB_UNIT_PIXEL));
    EXPECT_EQ(space->xDimension().extent().min().value(), 0);

    VxcSmartPtr<ZebXyCoordSpace> vga = pixelSpace(640, 480);
    // The clone shares its list with vga at first, so transposing it must not turn vga as well.
    VxcSmartPtr<ZebXyCoordSpace> turned = vga->cloneXy();
    turned->transpose();
    // The lengths and sample counts change places but the names do not: index 0 is still "x", now
    // 480 long.
    EXPECT_EQ(turned->dimension(0).name(), "x");
    EXPECT_EQ(turned->xDimension().extent().width().value(), 480);
    EXPECT_EQ(turned->selectedResolution().x.samples(), 480u);
    EXPECT_EQ(vga->xDimension().extent().width().value(), 640);
    turned->transpose();
    EXPECT_TRUE(turned->isPixelCompatible(*vga));
    EXPECT_EQ(turned->selectedResolution().x.samples(), 640u);

    VxcSmartPtr<ZebXyCoordSpace> meters(
        new ZebXyCoordSpace(ZebValue(1, ZEB_UNIT_METER), ZebValue(1, ZEB_UNIT_METER)));
    meters->addResolution(100, 100);
    meters->selectResolution(100, 100);
    meters->setOrigin(0, ZebValue(3, ZEB_UNIT_PIXEL));
    // The origin is given in pixels and converted at 100 samples per meter with half a sample
    // added: (3 + 0.5) / 100 = 0.035.
    EXPECT_DOUBLE_EQ(meters->xDimension().extent().min().value(), 0.035);
    meters->translateDimension(1, ZebValue(10, ZEB_UNIT_CENTIMETER));
    EXPECT_DOUBLE_EQ(meters->yDimension().extent().min().value(), 0.1);

    // Scaling keeps the sample counts, or with keepDensity the rates.
    meters->scaleXY(2.0, false);
    // Without keepDensity the 100 samples are spread over 2 meters instead of 1, which halves the
    // rate to 50.
    EXPECT_EQ(meters->selectedResolution().x.samples(), 100u);
    EXPECT_DOUBLE_EQ(meters->selectedResolution().x.dpu(), 50);
    // With keepDensity the rate of 50 stays. The width grows from 2 to 4 meters, so the count
    // becomes 4 * 50 = 200, in the list as well as in the selection.
    meters->scaleWidth(2.0, true);
    EXPECT_EQ(meters->selectedResolution().x.samples(), 200u);
    EXPECT_EQ(meters->resolution(0).x.samples(), 200u);
    EXPECT_DOUBLE_EQ(meters->xDimension().extent().width().value(), 4);
    // A scale whose rate gives no sample fails and leaves the space whole.
    meters->addResolution(ZebXyCoordSpace::Resolution(ZebResolution(1, ZEB_UNIT_METER),
                                                      ZebResolution(1, ZEB_UNIT_METER)));
    // The width would shrink to 0.04 meters. At 50 per meter that still gives 2 samples, but the
    // entry just added has 1 per meter and would get none, so the whole scale is refused.
    EXPECT_ZEB_ERROR(meters->scale(0.01, true), 405, "no samples");
    EXPECT_DOUBLE_EQ(meters->xDimension().extent().width().value(), 4);
    EXPECT_EQ(meters->numResolutions(), 2u);
    EXPECT_EQ(meters->resolution(0).x.samples(), 200u);
    EXPECT_EQ(meters->selectedResolution().x.samples(), 200u);
}

// Shows exactly what print writes, so it can be compared with the literal form and with a second
// printing.
std::string text(const ZebXyCoordSpace& space) {
    std::ostringstream out;
    space.print(out);
    return out.str();
}

TEST(ZebXyCoordSpace, TextFormRoundTrips) {
    ZebXyCoordSpace pixels(100u, 50u);
    EXPECT_EQ(text(pixels), "ZebXyCoordSpace[w=100 pixels, h=50 pixels, "
                            "ZebXyCoordSpace::Resolution[100,50:1,1/pixel]: "
                            "sel=ZebXyCoordSpace::Resolution[100,50:1,1/pixel]]");
    ZebXyCoordSpace bare(ZebValue(0.2, ZEB_UNIT_METER), ZebValue(0.1, ZEB_UNIT_METER));
    // Without resolutions the separator stays in front of the closing bracket, and the reader
    // below has to accept that form.
    EXPECT_EQ(text(bare), "ZebXyCoordSpace[w=0.2 meters, h=0.1 meters, ]");

    ZebXyCoordSpace meters(ZebValue(0.2, ZEB_UNIT_METER), ZebValue(0.1, ZEB_UNIT_METER));
    // Two entries with the second one selected show that the list and the selection are read back
    // separately.
    meters.addResolution(200, 100);
    meters.addResolution(400, 200);
    meters.selectResolution(400, 200);
    for (const ZebXyCoordSpace* space : {&pixels, &bare, &meters}) {
        const std::string written = text(*space);
        SCOPED_TRACE(written);
        // The extra word checks that reading stops right after the closing bracket and leaves the
        // rest of the stream alone.
        std::istringstream in(written + " tail");
        VxcSmartPtr<ZebXyCoordSpace> back;
        in >> back;
        ASSERT_TRUE(back);
        EXPECT_EQ(text(*back), written);
        // bare has no complete selected resolution to compare, so it is exempt from the pixel
        // comparison.
        EXPECT_TRUE(back->isPixelCompatible(*space) || !space->selectedResolution().isComplete());
        std::string rest;
        in >> rest;
        EXPECT_EQ(rest, "tail");
    }

    // Starts with a real space so that reading "NULL" has something to clear.
    VxcSmartPtr<ZebXyCoordSpace> space = pixelSpace(3, 3);
    std::istringstream none("NULL");
    none >> space;
    EXPECT_FALSE(space);
    std::istringstream bad(
        "ZebXyCoordSpace[w=1 pixels, h=1 pixels, ZebXyCoordSpace::Resolution[ab,c]");
    EXPECT_ZEB_ERROR(bad >> space, 13, "Invalid ZebXyCoordSpace::Resolution");
    // Besides the exception the stream is marked as failed, so code that only checks the stream
    // notices the error too.
    EXPECT_TRUE(bad.fail());
    std::istringstream zero("ZebXyCoordSpace[w=0 meters, h=1 meters, ]");
    // read fills an existing object instead of making a new one. The text is well formed here, but
    // a width of 0 is refused just as in construction.
    ZebXyCoordSpace target(ZEB_UNIT_PIXEL);
    EXPECT_ZEB_ERROR(target.read(zero), 13, "Width must be greater than 0.0");
}

} // namespace
