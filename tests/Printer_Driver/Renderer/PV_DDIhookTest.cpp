// The hook table, the device record's life and the forwarding rule, driven
// through the loaded plug-in as UniDrv drives it.
#include "FakeUniDrv.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <stdexcept>
#include <tuple>
#include <type_traits>
#include <utility>

namespace {

// One call that reached a fake UniDrv entry, with every argument reduced to a word so that calls
// of different signatures can be compared.
struct Call {
    int slot;
    std::vector<uintptr_t> args;
};
// Global because the recording entries are plain function pointers and have no object to write to.
// SetUp empties it, and a test that counts calls per slot must clear it between them.
std::vector<Call> g_calls;

// Sent and received arguments both go through this conversion, so equal values give equal words
// whatever their type.
template <typename T> uintptr_t asWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else
        return static_cast<uintptr_t>(value);
}

// The result names the slot that answered: slot 2 gives 102, or 0x7002 if the hook returns a
// pointer. The made-up pointer is only compared and must not be dereferenced.
template <typename R> R resultOf(int slot) {
    if constexpr (std::is_pointer_v<R>)
        return reinterpret_cast<R>(static_cast<uintptr_t>(0x7000 + slot));
    else
        return static_cast<R>(100 + slot);
}

// UniDrv's entry for a slot: records its arguments, answers 100 + slot.
template <int Slot, typename R, typename... A> R APIENTRY recordingHook(A... args) {
    g_calls.push_back({Slot, {asWord(args)...}});
    return resultOf<R>(Slot);
}

// The unnamed parameter is there only to deduce R and A from a hook's type; its value is not used,
// so a null pointer will do.
template <int Slot, typename R, typename... A> PFN recorderFor(R(APIENTRY*)(A...)) {
    return FunctionCast<PFN>(&recordingHook<Slot, R, A...>);
}

// The hooks' own types, from the plug-in's declarations.
using HookTypes =
    std::tuple<decltype(&OEMRealizeBrush), decltype(&OEMDitherColor), decltype(&OEMCopyBits),
               decltype(&OEMBitBlt), decltype(&OEMStretchBlt), decltype(&OEMTextOut),
               decltype(&OEMStrokePath), decltype(&OEMFillPath), decltype(&OEMStrokeAndFillPath),
               decltype(&OEMPaint), decltype(&OEMLineTo), decltype(&OEMStartPage),
               decltype(&OEMSendPage), decltype(&OEMEscape), decltype(&OEMStartDoc),
               decltype(&OEMEndDoc), decltype(&OEMNextBand), decltype(&OEMStartBanding),
               decltype(&OEMQueryFont), decltype(&OEMQueryFontTree), decltype(&OEMQueryFontData),
               decltype(&OEMQueryAdvanceWidths), decltype(&OEMFontManagement),
               decltype(&OEMGetGlyphMode), decltype(&OEMStretchBltROP), decltype(&OEMPlgBlt),
               decltype(&OEMTransparentBlt), decltype(&OEMAlphaBlend), decltype(&OEMGradientFill)>;
// This catches a hook missing from the list, but not two in the wrong order.
static_assert(std::tuple_size_v<HookTypes> == kHookCount);

// The order must match HookTypes, since position alone ties an index to a signature: slot 9 pairs
// index 17 with OEMPaint.
constexpr ULONG kIndexes[kHookCount] = {12, 13, 19, 18, 20, 23, 14, 15, 16, 17, 31, 33, 32, 24, 35,
                                        34, 58, 57, 26, 27, 28, 53, 47, 37, 69, 70, 74, 71, 68};

// A UniDrv table with one recording entry per index.
template <size_t... Slot> std::vector<DRVFN> recordingTable(std::index_sequence<Slot...>) {
    // The braces after the tuple element make a null function pointer that carries only the type.
    return {DRVFN{kIndexes[Slot], recorderFor<Slot>(std::tuple_element_t<Slot, HookTypes>{})}...};
}

// Argument k of a call: the device's surface or handle for the first, a
// distinct made-up value for the others (the forwarding hooks never look).
template <typename T> T argument(size_t k, SURFOBJ* surface, PDEVOBJ devobj) {
    if constexpr (std::is_same_v<T, SURFOBJ*>) {
        if (k == 0)
            return surface;
    }
    if constexpr (std::is_same_v<T, DHPDEV>) {
        if (k == 0)
            return devobj;
    }
    // The value depends on the position, so swapped arguments show up: at k = 2 a pointer is
    // 0x3000 and a number is 13.
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<T>(static_cast<uintptr_t>(0x1000 * (k + 1)));
    else
        return static_cast<T>(k + 11);
}

// A and K expand together, giving each parameter type its position.
template <typename R, typename... A, size_t... K>
R callHook(PFN pfn, SURFOBJ* surface, PDEVOBJ devobj, std::vector<uintptr_t>& sent,
           std::index_sequence<K...>) {
    // The arguments are kept in a tuple so that the words noted in sent and the values passed to
    // the hook come from the same objects.
    std::tuple<A...> args{argument<A>(K, surface, devobj)...};
    sent = {asWord(std::get<K>(args))...};
    return FunctionCast<R(APIENTRY*)(A...)>(pfn)(std::get<K>(args)...);
}

// Takes the hook's type apart into R and A. The first argument only carries the type; the function
// called is pfn.
template <typename R, typename... A>
uintptr_t callThrough(R(APIENTRY*)(A...), PFN pfn, SURFOBJ* surface, PDEVOBJ devobj,
                      std::vector<uintptr_t>& sent) {
    return asWord(callHook<R, A...>(pfn, surface, devobj, sent, std::index_sequence_for<A...>{}));
}

template <size_t Slot>
uintptr_t callSlot(PFN pfn, SURFOBJ* surface, PDEVOBJ devobj, std::vector<uintptr_t>& sent) {
    return callThrough(std::tuple_element_t<Slot, HookTypes>{}, pfn, surface, devobj, sent);
}

// Turns a run-time slot into the template argument callSlot needs. The fold compares slot with
// each Slot in turn and only the match makes a call; a slot outside the sequence calls nothing and
// gives 0.
template <size_t... Slot>
uintptr_t callAnySlot(size_t slot, PFN pfn, SURFOBJ* surface, PDEVOBJ devobj,
                      std::vector<uintptr_t>& sent, std::index_sequence<Slot...>) {
    uintptr_t result = 0;
    ((slot == Slot ? (result = callSlot<Slot>(pfn, surface, devobj, sent), 0) : 0), ...);
    return result;
}

// Plays UniDrv's part: SetUp loads the plug-in and fetches the hook table into ded, enable creates
// a device record, and the test then calls the hooks through ded. Each test disables its own
// devices before TearDown disables the driver.
class HookTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(module.handle(), nullptr) << dlerror();
        object = module.createObject();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, &ded), S_OK);
        g_calls.clear();
    }
    void TearDown() override {
        // TearDown also runs after a failed assertion in SetUp, when there may be no object. The
        // driver is disabled before the reference is released.
        if (object) {
            object->DisableDriver();
            object->Release();
        }
    }
    // Enables the device with the given UniDrv table; returns the record.
    void enable(FakeDevice& device, std::vector<DRVFN> unidrv) {
        // The table and the vector behind it end with this function, so the record has to keep the
        // entry points themselves, not a pointer to the table.
        DRVENABLEDATA table{PRINTER_OEMINTF_VERSION, static_cast<ULONG>(unidrv.size()),
                            unidrv.data()};
        GDIINFO gdi{};
        gdi.ulHorzRes = 64;
        gdi.ulVertRes = 32;
        DEVINFO devinfo{};
        PDEVOEM pdev = nullptr;
        ASSERT_EQ(object->EnablePDEV(&device.devobj, const_cast<PWSTR>(u"Film A"), 0, nullptr,
                                     sizeof gdi, &gdi, sizeof devinfo, &devinfo, &table, &pdev),
                  S_OK);
        ASSERT_NE(pdev, nullptr);
        // The hooks find their record through this pointer, so it must be set before any of them
        // is called.
        device.devobj.pdevOEM = pdev;
    }
    // Valid only between enable and DisablePDEV, which clears the pointer.
    DicomPdev* record(FakeDevice& device) { return static_cast<DicomPdev*>(device.devobj.pdevOEM); }

    TestHome home;
    // Declared after home, so the plug-in is loaded once the test home exists and goes away before
    // it.
    PluginModule module;
    IPrintOemUni* object = nullptr;
    DRVENABLEDATA ded{};
};

} // namespace

TEST_F(HookTableTest, EnableDriverHandsOutTheTwentyNineHooksInSlotOrder) {
    EXPECT_EQ(ded.iDriverVersion, 0x00010000u);
    // Asserted, not just expected, because the loop below indexes the table up to this count.
    ASSERT_EQ(ded.c, 29u);
    for (int slot = 0; slot < kHookCount; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(ded.pdrvfn[slot].iFunc, kIndexes[slot]);
        EXPECT_NE(ded.pdrvfn[slot].pfn, nullptr);
    }
}

// Every UniDrv entry is a recorder, so a plain forwarding hook must cause exactly one call, to its
// own slot, with the same arguments, and hand back that recorder's result.
TEST_F(HookTableTest, ForwardingHooksPassArgumentsAndResultUnchanged) {
    FakeDevice device;
    enable(device, recordingTable(std::make_index_sequence<kHookCount>{}));
    SURFOBJ surface = device.surface(4, 4);
    // Slots with work of their own are tested with the print-job hooks and
    // the bitmap hooks.
    const std::set<int> ownWork = {kSlotRealizeBrush,  kSlotStartPage,    kSlotSendPage,
                                   kSlotEscape,        kSlotStartDoc,     kSlotEndDoc,
                                   kSlotNextBand,      kSlotStartBanding, kSlotStretchBlt,
                                   kSlotStretchBltROP, kSlotAlphaBlend};
    for (int slot = 0; slot < kHookCount; ++slot) {
        if (ownWork.count(slot))
            continue;
        SCOPED_TRACE(slot);
        // Without this the count below would include the calls of earlier slots.
        g_calls.clear();
        std::vector<uintptr_t> sent;
        uintptr_t result = callAnySlot(slot, ded.pdrvfn[slot].pfn, &surface, &device.devobj, sent,
                                       std::make_index_sequence<kHookCount>{});
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].slot, slot);
        EXPECT_EQ(g_calls[0].args, sent);
        // These two are the forwarding hooks that return pointers, so they answer from the 0x7000
        // range.
        uintptr_t expected =
            (slot == kSlotQueryFont || slot == kSlotQueryFontTree) ? 0x7000u + slot : 100u + slot;
        EXPECT_EQ(result, expected);
    }
    object->DisablePDEV(&device.devobj);
}

TEST_F(HookTableTest, MissingIndexLeavesItsSlotNullAndTheHookFails) {
    std::vector<DRVFN> unidrv = recordingTable(std::make_index_sequence<kHookCount>{});
    // The higher slot is erased first; the other way round, the entries behind QueryFont would
    // move down and the wrong one would go.
    unidrv.erase(unidrv.begin() + kSlotGradientFill);
    unidrv.erase(unidrv.begin() + kSlotQueryFont);
    FakeDevice device;
    enable(device, unidrv);
    DicomPdev* pdev = record(device);
    for (int slot = 0; slot < kHookCount; ++slot) {
        SCOPED_TRACE(slot);
        bool missing = slot == kSlotGradientFill || slot == kSlotQueryFont;
        EXPECT_EQ(pdev->unidrvHooks[slot] == nullptr, missing);
    }
    SURFOBJ surface = device.surface(4, 4);
    std::vector<uintptr_t> sent;
    // Zero stands for FALSE here and for a null pointer in the font query below.
    EXPECT_EQ(callSlot<kSlotGradientFill>(ded.pdrvfn[kSlotGradientFill].pfn, &surface,
                                          &device.devobj, sent),
              0u);
    EXPECT_EQ(
        callSlot<kSlotQueryFont>(ded.pdrvfn[kSlotQueryFont].pfn, &surface, &device.devobj, sent),
        0u);
    // An empty list also shows that the hooks did not fall through to some other slot's entry.
    EXPECT_TRUE(g_calls.empty());
    object->DisablePDEV(&device.devobj);
}

TEST_F(HookTableTest, DuplicateIndexTakesTheFirstEntry) {
    std::vector<DRVFN> unidrv = recordingTable(std::make_index_sequence<kHookCount>{});
    // A second DrvPaint entry, recording as if it were slot 0, placed after
    // the first.
    unidrv.push_back({INDEX_DrvPaint, recorderFor<0>(decltype(&OEMPaint){})});
    // The swap moves the slot 0 entry to the end, so the table still holds every index.
    std::swap(unidrv.front(), unidrv.back()); // the stray entry now comes first
    FakeDevice device;
    enable(device, unidrv);
    SURFOBJ surface = device.surface(4, 4);
    std::vector<uintptr_t> sent;
    callSlot<kSlotPaint>(ded.pdrvfn[kSlotPaint].pfn, &surface, &device.devobj, sent);
    ASSERT_EQ(g_calls.size(), 1u);
    EXPECT_EQ(g_calls[0].slot, 0); // the first entry in UniDrv's order
    object->DisablePDEV(&device.devobj);
}

// The table does contain a recorder for this slot, so the empty call list proves that the hook
// answers by itself.
TEST_F(HookTableTest, RealizeBrushAnswersTrueWithoutUniDrv) {
    FakeDevice device;
    enable(device, recordingTable(std::make_index_sequence<kHookCount>{}));
    SURFOBJ surface = device.surface(4, 4);
    auto realize = FunctionCast<decltype(&OEMRealizeBrush)>(ded.pdrvfn[kSlotRealizeBrush].pfn);
    EXPECT_EQ(realize(nullptr, &surface, nullptr, nullptr, nullptr, 0), TRUE);
    EXPECT_TRUE(g_calls.empty());
    object->DisablePDEV(&device.devobj);
}

TEST_F(HookTableTest, EnablePdevCopiesGdiInfoAndStartsClear) {
    FakeDevice device;
    // With an empty UniDrv table every slot of the record must come out null, which the loop below
    // checks.
    enable(device, {});
    DicomPdev* pdev = record(device);
    EXPECT_EQ(pdev->gdiInfo.ulHorzRes, 64u);
    EXPECT_EQ(pdev->gdiInfo.ulVertRes, 32u);
    EXPECT_EQ(pdev->jobStarted, 0);
    EXPECT_EQ(pdev->pageCount, 0);
    EXPECT_EQ(pdev->printerName[0], 0);
    for (int slot = 0; slot < kHookCount; ++slot)
        EXPECT_EQ(pdev->unidrvHooks[slot], nullptr);
    EXPECT_EQ(object->DisablePDEV(&device.devobj), S_OK);
    // DisablePDEV also clears the device's pointer, so pdev must not be used from here on.
    EXPECT_EQ(device.devobj.pdevOEM, nullptr);
}

// Every field set on the old record is non-zero and the new record starts clear, so a zero
// afterwards means the field was not carried over. Only the job's started flag, its two numbers
// and the page count move; band progress, printer settings and names do not.
TEST_F(HookTableTest, ResetPdevCarriesExactlyTheJobFields) {
    FakeDevice oldDevice, newDevice;
    enable(oldDevice, {});
    enable(newDevice, {});
    DicomPdev* from = record(oldDevice);
    from->jobStarted = 1;
    from->jobId = 77;
    from->internalJobNumber = 42;
    from->pageCount = 3;
    from->bandCount = 2;
    from->rowsDone = 100;
    from->mediaType = 2;
    from->paperIndex = 5;
    from->binCode = 4;
    from->polarity = 1;
    from->trayNumber = 3;
    from->colorSupport = 1;
    from->printerName[0] = u'X';
    from->documentName[0] = u'Y';
    // The old device comes first and the new one second.
    EXPECT_EQ(object->ResetPDEV(&oldDevice.devobj, &newDevice.devobj), S_OK);
    DicomPdev* to = record(newDevice);
    EXPECT_EQ(to->jobStarted, 1);
    EXPECT_EQ(to->jobId, 77u);
    EXPECT_EQ(to->internalJobNumber, 42);
    EXPECT_EQ(to->pageCount, 3);
    EXPECT_EQ(to->bandCount, 0);
    EXPECT_EQ(to->rowsDone, 0);
    EXPECT_EQ(to->mediaType, 0);
    EXPECT_EQ(to->paperIndex, 0);
    EXPECT_EQ(to->binCode, 0);
    EXPECT_EQ(to->polarity, 0);
    EXPECT_EQ(to->trayNumber, 0);
    EXPECT_EQ(to->colorSupport, 0);
    EXPECT_EQ(to->printerName[0], 0);
    EXPECT_EQ(to->documentName[0], 0);
    // Both devices still have a record after the reset, so each needs its own DisablePDEV.
    object->DisablePDEV(&oldDevice.devobj);
    object->DisablePDEV(&newDevice.devobj);
}

// The thrown 42 does not derive from std::exception, so the guard has to catch more than standard
// exceptions. A body that returns normally keeps its own result.
TEST(HookGuardTest, TurnsEveryExceptionIntoTheFailureValue) {
    struct Case {
        const char* name;
        std::function<BOOL()> body;
        BOOL expected;
    };
    const Case cases[] = {
        {"returns", [] { return TRUE; }, TRUE},
        {"standard exception", []() -> BOOL { throw std::runtime_error("x"); }, FALSE},
        {"bad_alloc", []() -> BOOL { throw std::bad_alloc(); }, FALSE},
        {"foreign value", []() -> BOOL { throw 42; }, FALSE},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HookGuard<BOOL>(FALSE, c.body), c.expected);
    }
    // A failure value of 7 shows that the guard returns what the caller passed in, not a fixed
    // zero.
    EXPECT_EQ(HookGuard<ULONG>(7, []() -> ULONG { throw std::out_of_range("y"); }), 7u);
}
