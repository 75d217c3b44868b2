// The text form of a transform (write, read) and the prints: the dump of one
// transform, the graph print, their error lines, and the graph trace of a
// sink's render.
#include "ZebColorSpaceRegistry.h"
#include "ZebSimpleAttribute.h"
#include "ZebTransform.h"
#include "ZebUnitInfo.h"

#include "ZebErrorExpect.h"
#include "ZebImageSinkTestSupport.h"
#include "ZebTransformTestSupport.h"

#include "ZebBaseLayerSettings.h"

#include "VxcError.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Gives the address in the form the prints use: lower-case hex padded to at least eight digits, so
// 0x1234 becomes "0x00001234" and a longer address keeps its full length. The 32 bytes hold the
// prefix, sixteen digits and the terminator of a 64-bit pointer.
std::string hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08" PRIxPTR, reinterpret_cast<uintptr_t>(p));
    return text;
}

// Splits at newlines for comparing prints line by line. A final newline adds no empty last line,
// so "a\nb\n" gives two lines, and an empty text gives none.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// An attribute whose reader and writer throw something that is not a core
// error, on request.
class ZebForeignThrowingAttribute final : public ZebAttribute {
public:
    explicit ZebForeignThrowingAttribute(const std::string& name) : ZebAttribute(name) {}
    // The copy takes over the name but not throwOnWrite, which starts out false again; both owner
    // arguments are ignored.
    ZebAttributePtr clone(ZebAttributeBased*, ZebAttributeBased*) const override {
        return ZebAttributePtr(new ZebForeignThrowingAttribute(name()));
    }
    const std::type_info& type() const override { return typeid(void); }
    void write(std::ostream& out) const override {
        // Writing fails on request while reading below fails on every call, so one class serves
        // both the read test and the print test.
        if (throwOnWrite)
            throw std::runtime_error("cannot write");
        out << "x";
    }
    void read(std::istream&) override { throw std::runtime_error("cannot read"); }
    bool assign(const ZebAttribute&) override { return false; }

    bool throwOnWrite = false;
};

// A transform with one attribute of each readable kind, one of them named
// with two words.
struct Configured {
    // The typed handles let a test set and check values directly, without looking the attributes
    // up by name on the transform.
    ZebTestTransformPtr transform;
    ZebSimpleAttribute<double>::Ptr gain;
    ZebSimpleAttribute<bool>::Ptr flip;
    ZebSimpleAttribute<ZebValue>::Ptr width;
    ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::Ptr space;
    ZebSimpleAttribute<std::u16string>::Ptr file;
};

// The order of the create calls matters: the written text lists the attributes in this order. The
// start values matter as well, since the read tests take a gain of 1.0 and a flip of false to mean
// that the reader never reached or never changed the attribute.
Configured makeConfigured(const std::string& label) {
    Configured c;
    c.transform = ZebTestTransformPtr(new ZebTestTransform(label, 1, 1));
    c.gain = ZebSimpleAttribute<double>::create("gain", 1.0, c.transform.get());
    c.flip = ZebSimpleAttribute<bool>::create("flip", false, c.transform.get());
    // The name with a blank in it checks that a reader takes everything up to the equals sign as
    // the name. The unit given here is the one that later set calls convert to.
    c.width = ZebSimpleAttribute<ZebValue>::create(
        "pixel width", ZebValue(1.0, ZEB_UNIT_MILLIMETER), c.transform.get());
    c.space = ZebSimpleAttribute<ConstVxcSmartPtr<ZebColorSpace>>::create(
        "colorSpace", ConstVxcSmartPtr<ZebColorSpace>(), c.transform.get());
    c.file = ZebSimpleAttribute<std::u16string>::create("filename", u"", c.transform.get());
    return c;
}

// Sets the core library's stable-output flag for one test and puts it back.
class StableOutput {
public:
    // The old value is saved in the initialiser, before the body overwrites the flag. Because the
    // destructor restores it, a test can use several scopes with different settings one after
    // another, and a failed ASSERT that leaves the scope early also puts the flag back.
    explicit StableOutput(bool on) : m_saved(VxcStableOutput) { VxcStableOutput = on ? 1 : 0; }
    ~StableOutput() { VxcStableOutput = m_saved; }

private:
    unsigned char m_saved;
};

} // namespace

// ---- write and read ---------------------------------------------------------

TEST(ZebTransformText, WriteGivesNameClassLabelAndEachAttributeInCreationOrder) {
    Configured c = makeConfigured("R");
    c.gain->set(1.5);
    c.flip->set(true);
    // The attribute was created in millimeters and set converts to that unit: 2.5 inches times
    // 25.4 gives the 63.5 millimeters expected in the text.
    c.width->set(ZebValue(2.5, ZEB_UNIT_INCH));
    c.space->set(ZebColorSpaceRegistry::create("ZebRGBColorSpace"));
    // The text carries the name as UTF-8, so the single UTF-16 unit 00e9 comes out as the two
    // bytes c3 a9. Backslashes and the blank are written as they are, without quotes or escapes.
    c.file->set(u"C:\\films\\caf\u00e9 1.raw");
    std::ostringstream out;
    EXPECT_TRUE(c.transform->write(nullptr, out, "resample", 0));
    EXPECT_EQ(out.str(), "resample ZebTestTransform\n"
                         "{label = \"R\"\n"
                         "\tgain = 1.5 ;\n"
                         "\tflip = 1 ;\n"
                         "\tpixel width = 63.5 millimeters ;\n"
                         "\tcolorSpace = ZebRGBColorSpace[b=3, min=0, max=255] ;\n"
                         "\tfilename = C:\\films\\caf\xc3\xa9 1.raw ;\n"
                         "}\n");
}

TEST(ZebTransformText, ReadRestoresWhatWriteWroteOnAnotherTransform) {
    Configured from = makeConfigured("source label");
    from.gain->set(0.25);
    from.flip->set(true);
    // Assigning through getMutable replaces value and unit together, so the attribute now holds
    // inches. With set the 3 inches would be stored as 76.2 millimeters and the check of the unit
    // below would fail.
    from.width->getMutable() = ZebValue(3.0, ZEB_UNIT_INCH);
    from.space->set(ZebColorSpaceRegistry::create("ZebRGBAColorSpace"));
    // The final blank stands directly before the " ;" that closes the entry, so the reader has to
    // remove just the one separating blank. The other character lies outside Latin-1 and needs
    // three bytes in UTF-8.
    from.file->set(u"/films/\u4e2d ends in a blank ");
    std::stringstream text;
    ASSERT_TRUE(from.transform->write(nullptr, text, "t", 0));

    // The second transform has the same attributes under the same names but start values and a
    // label that differ, so a value that was not read would show in the checks.
    Configured to = makeConfigured("other");
    to.transform->read(text);
    EXPECT_EQ(to.transform->label(), "source label");
    // An exact comparison is fine here because 0.25 has an exact binary form and a short decimal
    // one.
    EXPECT_EQ(to.gain->get(), 0.25);
    EXPECT_TRUE(to.flip->get());
    EXPECT_EQ(to.width->get().value(), 3.0);
    EXPECT_EQ(to.width->get().unit(), ZEB_UNIT_INCH);
    ASSERT_TRUE(to.space->get());
    // Compared by content through isEqual, since the reader has to make its colour space from the
    // text and need not end up with the same object.
    EXPECT_TRUE(to.space->get()->isEqual(*from.space->get()));
    EXPECT_EQ(to.file->get(), from.file->get());
}

TEST(ZebTransformText, ReadEdgeCases) {
    struct Case {
        const char* what;
        std::string body;
        const char* label; // after the read
        double gain;
        std::string left; // what the read leaves in the input
    };
    // Skipping to the opening brace stops at a brace, a NUL or the end of the input. The first
    // case therefore uses up the whole text and changes nothing, while in the NUL case the label
    // after the NUL is read. That string needs its explicit length of 15, as a plain literal would
    // end at the NUL. In the last case the label is already stored when "yes" fails as a bool;
    // reading stops there without an exception and gain keeps 1.0.
    const Case cases[] = {
        {"no opening brace", "label = \"Q\" gain = 4 ;", "before", 1.0, ""},
        {"empty label", "{label = \"\"\n\tgain = 2 ;\n}\nrest", "", 2.0, "\nrest"},
        {"unknown first name consumes to the brace",
         "{label = \"L\"\n\tnosuch = 3 ;\n\tgain = 9 ;\n}\nrest", "L", 1.0, "\nrest"},
        {"NUL ends the skipping", std::string("x\0label = \"Z\" }", 15), "Z", 1.0, ""},
        {"input ending before the label's quote", "{label = ", "before", 1.0, ""},
        {"a reader that fails ends the reading", "{label = \"F\"\n\tflip = yes ;\n\tgain = 7 ;\n}",
         "F", 1.0, "yes ;\n\tgain = 7 ;\n}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Configured t = makeConfigured("before");
        std::istringstream in(c.body);
        t.transform->read(in);
        EXPECT_EQ(t.transform->label(), c.label);
        EXPECT_EQ(t.gain->get(), c.gain);
        // No case gives flip a readable value, and the failed "yes" must leave it false too.
        EXPECT_FALSE(t.flip->get());
        in.clear();
        // The stream buffer iterators skip no white space, so the newline after the closing brace
        // counts as part of what is left.
        std::string left((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(left, c.left);
    }
}

TEST(ZebTransformText, FailingAttributeReadersBecomeCode13NamingTheAttribute) {
    Configured t = makeConfigured("T");
    t.transform->addAttribute(ZebAttributePtr(new ZebForeignThrowingAttribute("odd")));

    std::istringstream badUnit("{label = \"T\"\n\tpixel width = 3 furlongs ;\n}");
    try {
        t.transform->read(badUnit);
        // Reached when read returns normally; without this line a missing exception would let the
        // test pass.
        ADD_FAILURE() << "no error";
    } catch (const ZebError& error) {
        EXPECT_EQ(error.getCode(), 13);
        const std::string text = error.getText();
        // The new error puts the attribute's name first and then the full text of the error it
        // caught, which has code 13 of its own. The next check looks for the cause behind this
        // head, not just anywhere in the text.
        const std::string head = "Exception on reading attribute pixel width:VxcError - ZEB:13";
        EXPECT_NE(text.find(head), std::string::npos) << text;
        EXPECT_NE(text.find("Bad unit for ZebValue", text.find(head)), std::string::npos) << text;
    }
    // The unit was rejected before anything was stored, so the attribute still has the one it was
    // created with.
    EXPECT_EQ(t.width->get().unit(), ZEB_UNIT_MILLIMETER);

    std::istringstream foreign("{label = \"T\"\n\todd = 1 ;\n}");
    try {
        t.transform->read(foreign);
        ADD_FAILURE() << "no error";
    } catch (const ZebError& error) {
        EXPECT_EQ(error.getCode(), 13);
        const std::string text = error.getText();
        // 35 is the length of the expected ending, newline included. A foreign exception adds no
        // text of its own after the attribute's name, unlike the core error above.
        EXPECT_EQ(text.substr(text.size() - 35), "\nException on reading attribute odd") << text;
    }
}

// ---- printTransform ---------------------------------------------------------

TEST(ZebTransformPrint, DumpLinesShowFlagsAsStoredAttributesAndPoints) {
    ZebTestTransformPtr source(new ZebTestTransform("S", 0, 1));
    ZebTestTransformPtr t(new ZebTestTransform("T", 2, 1));
    zebConnect(source.get(), t.get(), 0);
    auto gain = ZebSimpleAttribute<double>::create("gain", 0.5, t.get());
    gain->setLockedForTesting(true);

    std::ostringstream expectedOutput;
    // The line of the output point is taken from the point's own print, so this test fixes where
    // the dump places it and not its format. The indent passed in does not reach the first line,
    // which is why nine blanks are put before the text further down.
    t->getOutputCP(0)->print(expectedOutput, std::string(9, ' '));
    // The stamp is read from the attribute because its value depends on what ran before.
    const std::string stamp = std::to_string(gain->stamp());
    const std::vector<std::string> pointLines = {
        "    attributes 1",
        "            gain 0.5 (locked=1,time=" + stamp + ")",
        "    input  CPs: num(max)CPs=2(2):",
        "         in0 " + hex(t->getInputCP(0)) + " locked=0 owner=T  --> S:out",
        "         in1 " + hex(t->getInputCP(1)) + " locked=0 owner=T  --> *",
        "    output CPs: 1(1):",
    };

    {
        // With stable output the transform's own address becomes "-ADDRESS--", but the input
        // points still show theirs, so those lines need real addresses. The prefix "> " appears on
        // the first line of the dump and not on the ones after it.
        StableOutput stable(true);
        std::ostringstream out;
        t->printTransform(out, "> ", 1, true);
        std::vector<std::string> expected = {"> Transform T(ZebTestTransform)-ADDRESS-- "
                                             "[status=0,upToDate=0]"};
        expected.insert(expected.end(), pointLines.begin(), pointLines.end());
        const std::vector<std::string> output = linesOf("         " + expectedOutput.str());
        expected.insert(expected.end(), output.begin(), output.end());
        EXPECT_EQ(linesOf(out.str()), expected);
        EXPECT_FALSE(t->isUpToDate()); // the dump does not set up
    }
    {
        StableOutput stable(false);
        // Asking for the status runs the set-up, which turns both flags from 0 to 1 in the line
        // checked below.
        ASSERT_TRUE(t->isStatusOK());
        std::ostringstream out;
        t->printTransform(out, "", 1, true);
        EXPECT_EQ(linesOf(out.str()).at(0),
                  "Transform T(ZebTestTransform): " + hex(static_cast<ZebTransform*>(t.get())) +
                      " [status=1,upToDate=1]");
    }
    {
        StableOutput stable(true);
        t->setup = ZebTestTransform::Setup::ThrowVxc;
        // Without the invalidation the earlier good set-up would still count and the throwing one
        // would not run. The result of isStatusOK is dropped, as the call is there to run the
        // set-up. A failed set-up still counts as done, hence status=0 together with upToDate=1.
        t->invalidate(true);
        t->isStatusOK();
        std::ostringstream out;
        t->printTransform(out, "", 1, true);
        const std::vector<std::string> lines = linesOf(out.str());
        EXPECT_EQ(lines.at(0), "Transform T(ZebTestTransform)-ADDRESS-- [status=0,upToDate=1]");
        EXPECT_EQ(lines.at(1).substr(0, 3), ">>>");
        EXPECT_NE(out.str().find("the setup broke"), std::string::npos);
        EXPECT_NE(out.str().find("<<<\n    attributes 1\n"), std::string::npos);
    }
}

TEST(ZebTransformPrint, DetailTwoListsTheItemsOfEachOutputsContainer) {
    StableOutput stable(true);
    ZebPatternSourcePtr source(new ZebPatternSource(300, 200, 128, 1));
    ZebBufferSinkPtr sink(new ZebBufferSink(300, 200, 1));
    sink->connectPrimaryInput(source->primaryOutput());
    std::ostringstream one, two;
    // Both dumps are made in the same callback, so they see the same tiles and differ in the
    // detail level alone. If the callback never ran, the check for an empty text would catch it.
    sink->onItem = [&](ZebInputRgnSinkRenderedItem&) { // while the tiles are held
        source->printTransform(one, "", 1, true);
        source->printTransform(two, "", 2, true);
    };
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);

    const std::string text = two.str();
    ASSERT_FALSE(text.empty());
    // Detail two has to begin with exactly the text of detail one; what follows is then the item
    // list. Rounded up, 300 / 128 gives 3 columns and 200 / 128 gives 2 rows.
    ASSERT_EQ(text.substr(0, one.str().size()), one.str());
    const std::vector<std::string> items = linesOf(text.substr(one.str().size()));
    ASSERT_EQ(items.size(), 6u); // 3 x 2 tiles of 128
    for (const std::string& line : items)
        EXPECT_EQ(line.substr(0, 18), std::string(17, ' ') + "{") << line;
}

// ---- printGraph -------------------------------------------------------------

TEST(ZebTransformPrint, GraphOfSourceResampleSinkAtDetailZero) {
    ZebTestTransformPtr s(new ZebTestTransform("S", 0, 1));
    ZebTestTransformPtr r(new ZebTestTransform("R", 1, 1));
    ZebTestTransformPtr k(new ZebTestTransform("K", 1, 0));
    zebConnect(s.get(), r.get());
    zebConnect(r.get(), k.get());
    // Starting at the sink or at the source must give the same text: the print collects the whole
    // connected graph and puts upstream transforms first.
    for (ZebTransform* start :
         {static_cast<ZebTransform*>(k.get()), static_cast<ZebTransform*>(s.get())}) {
        std::ostringstream out;
        start->printGraph(out, 0, true);
        EXPECT_EQ(out.str(), "                          --->    S               --->    out=(R)\n"
                             "in0=out:S                 --->    R               --->    out=(K)\n"
                             "in0=out:R                 --->    K               --->    \n");
    }
}

TEST(ZebTransformPrint, GraphOfTwoTransformsFeedingEachOtherEndsCyclicThenDumps) {
    StableOutput stable(true);
    ZebTestTransformPtr a(new ZebTestTransform("A", 1, 1));
    ZebTestTransformPtr b(new ZebTestTransform("B", 1, 1));
    zebConnect(a.get(), b.get());
    zebConnect(b.get(), a.get());
    std::ostringstream out;
    // In a ring no transform comes before all others; the one asked to print gets the first line.
    // Detail 1 adds the dumps after the graph lines.
    a->printGraph(out, 1, true);
    const std::vector<std::string> lines = linesOf(out.str());
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "in0=out:B                 --->    A               --->    out=(B)");
    EXPECT_EQ(lines[1], "in0=out:A                 --->    B               --->    out=(A)");
    EXPECT_EQ(lines[2], "GRAPH IS CYCLIC");
    // The dumps follow in the order of the lines.
    EXPECT_EQ(lines[3], "Transform A(ZebTestTransform)-ADDRESS-- [status=0,upToDate=0]");
    // The leading newline ties the match to the start of a line.
    const size_t dumpOfB = out.str().find("\nTransform B(ZebTestTransform)-ADDRESS--");
    EXPECT_NE(dumpOfB, std::string::npos);
    EXPECT_GT(dumpOfB, out.str().find(lines[3]));
    a->getInputCP(0)->disconnect(); // let the pair go
}

namespace {

// A transform whose input count is asked for by the graph line and throws.
class ZebCountThrowingTransform final : public ZebTestTransform {
public:
    ZebCountThrowingTransform() : ZebTestTransform("C", 1, 0) {}
    int32_t numInputs() const override {
        // The flag is raised just around the call under test, so building and releasing the
        // transform work with the normal count.
        if (armed)
            throw std::out_of_range("no count");
        return ZebTestTransform::numInputs();
    }
    bool armed = false;
};

} // namespace

TEST(ZebTransformPrint, ErrorsAreWrittenAsALineAndForeignOnesBecomeCode14) {
    ZebTestTransformPtr t(new ZebTestTransform("T", 0, 0));
    // The transform holds the attribute through a smart pointer; the raw pointer stays usable as
    // long as the transform lives and is needed to switch the failure on.
    auto* odd = new ZebForeignThrowingAttribute("odd");
    t->addAttribute(ZebAttributePtr(odd));
    odd->throwOnWrite = true;

    std::ostringstream dump;
    EXPECT_ZEB_ERROR(t->printTransform(dump, "", 1, true), 14,
                     "Non-Vxc error encountered in printTransform");
    EXPECT_NE(dump.str().find("Error caught in ZebTransform::printTransform: NOT-VXC\n"),
              std::string::npos);

    // A core error from the dump is written by the graph print and passed on.
    std::ostringstream graph;
    // Detail 1 makes the graph print call printTransform, which turns the foreign exception into a
    // ZebError with code 14. The graph print sees a core error, so it writes that error's text and
    // not NOT-VXC.
    EXPECT_ZEB_ERROR(t->printGraph(graph, 1, true), 14, "in printTransform");
    const std::string text = graph.str();
    const size_t caught = text.find("Error caught in ZebTransform::printGraph: VxcError - ZEB:14");
    EXPECT_NE(caught, std::string::npos) << text;
    EXPECT_NE(text.find("Non-Vxc error encountered in printTransform\n", caught),
              std::string::npos);

    VxcSmartPtr<ZebCountThrowingTransform> c(new ZebCountThrowingTransform);
    c->armed = true;
    std::ostringstream foreign;
    EXPECT_ZEB_ERROR(c->printGraph(foreign, 0, true), 14,
                     "Non-Vxc error encountered in printGraph");
    // The whole output is compared: the count fails before any part of the graph line has been
    // written.
    EXPECT_EQ(foreign.str(), "Error caught in ZebTransform::printGraph: NOT-VXC\n");
    c->armed = false;
}

TEST(ZebTransformPrint, RenderGraphTraceDumpsTheGraphWithTheSinksItems) {
    StableOutput stable(true);
    ZebPatternSourcePtr source(new ZebPatternSource(300, 200, 128, 1));
    ZebBufferSinkPtr sink(new ZebBufferSink(300, 200, 1));
    sink->connectPrimaryInput(source->primaryOutput());
    const int32_t saved = ZebBaseLayerSettings::traceFlags;
    // The assignment replaces all flags, so no other trace can mix into the captured output.
    ZebBaseLayerSettings::traceFlags = ZEB_TRACE_RENDER_GRAPH;
    testing::internal::CaptureStdout();
    sink->render(ZebDataDescPtr(), zebDefaultRenderContext);
    const std::string text = testing::internal::GetCapturedStdout();
    ZebBaseLayerSettings::traceFlags = saved;

    const std::vector<std::string> lines = linesOf(text);
    ASSERT_GE(lines.size(), 2u) << text;
    EXPECT_EQ(lines[0], std::string(25, ' ') + " --->    pattern         --->    out=(buffer)");
    EXPECT_EQ(lines[1], "in=out:pattern            --->    buffer          --->    ");
    // The trace comes after the set-up, so the source is shown as good and up to date.
    EXPECT_NE(text.find("\nTransform pattern(ZebPatternSource)-ADDRESS-- [status=1,upToDate=1]\n"),
              std::string::npos)
        << text;
    const size_t sinkDump = text.find("\nTransform buffer(ZebBufferSink)-ADDRESS--");
    ASSERT_NE(sinkDump, std::string::npos) << text;
    const size_t items = text.find("    sink rendered items:  \n", sinkDump);
    ASSERT_NE(items, std::string::npos) << text;
    // 27 is the length of the heading with its newline, so this looks at the start of the line
    // below it. The 17 blanks are the indent that items have in a dump of detail two.
    EXPECT_EQ(text.substr(items + 27, 17), std::string(17, ' ')); // one line per item
}
