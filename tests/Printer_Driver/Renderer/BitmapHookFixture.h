// The bitmap hooks driven through the loaded plug-in: a device whose UniDrv
// records the stretches and blends passed on to it, the INI switches, the
// debugger output (standard error in the stand-in) and the Application
// events, and small source bitmaps as applications hand them to GDI.
#pragma once

#include "EventLogRecords.h"
#include "FakeUniDrv.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

namespace bitmaphooks {

// What UniDrv received: the slot and every argument as a word.
struct PassedCall {
    int slot;
    std::vector<uintptr_t> args;
};
// Shared by all recorders, because plain functions in a driver table have no object to write to.
// SetUp empties it.
inline std::vector<PassedCall> g_passed;
// Neither TRUE nor FALSE, so a hook returning 77 shows that UniDrv's own answer was handed back.
inline constexpr BOOL kUniDrvAnswer = 77;

// Pointers need reinterpret_cast and integers static_cast; if constexpr discards the branch that
// would not compile for T.
template <typename T> uintptr_t asWord(T value) {
    if constexpr (std::is_pointer_v<T>)
        return reinterpret_cast<uintptr_t>(value);
    else
        return static_cast<uintptr_t>(value);
}
// Slot is a template argument, so the function knows which entry it stands for although the
// driver's signature has no place to tell it.
template <int Slot, typename... A> BOOL APIENTRY recording(A... args) {
    g_passed.push_back({Slot, {asWord(args)...}});
    return kUniDrvAnswer;
}
// The unnamed parameter serves only to deduce A from a hook's type. Callers pass a null pointer of
// that type, and it is never called.
template <int Slot, typename... A> PFN recorderFor(BOOL(APIENTRY*)(A...)) {
    return FunctionCast<PFN>(&recording<Slot, A...>);
}

using Event = EventRecord;

} // namespace bitmaphooks

// A bitmap of any format over memory the test owns, with its translation.
struct SourceBitmap {
    std::vector<BYTE> bits;
    std::vector<ULONG> table;
    SURFOBJ so{};
    XLATEOBJ xlo{};

    // The stride is in bytes and must cover a full row. It is positive, so the first scan line is
    // also the start of the memory and pvBits equals pvScan0.
    SourceBitmap(LONG width, LONG height, ULONG format, LONG stride) {
        bits.assign(static_cast<size_t>(stride) * height, 0);
        so.sizlBitmap = {width, height};
        so.pvBits = so.pvScan0 = bits.data();
        so.lDelta = stride;
        so.cjBits = static_cast<ULONG>(bits.size());
        so.iBitmapFormat = format;
        xlo.flXlate = XO_TRIVIAL;
    }
    // A 24-bit bitmap whose pixel (x, y) is (x, y, 0x80 + x + y).
    static SourceBitmap rgb(LONG width, LONG height) {
        // Rounds rows up to a multiple of 4 bytes: a width of 5 needs 15 bytes and gets 16.
        SourceBitmap b(width, height, BMF_24BPP, (width * 3 + 3) & ~3);
        for (LONG y = 0; y < height; ++y)
            for (LONG x = 0; x < width; ++x)
                b.set24(x, y, static_cast<BYTE>(x), static_cast<BYTE>(y),
                        static_cast<BYTE>(0x80 + x + y));
        return b;
    }
    void set24(LONG x, LONG y, BYTE b0, BYTE b1, BYTE b2) {
        // In a bitmap 5 wide with a stride of 16, pixel (1, 1) starts at byte 16 + 3 = 19.
        BYTE* p = bits.data() + static_cast<size_t>(y) * so.lDelta + x * 3;
        p[0] = b0, p[1] = b1, p[2] = b2;
    }
    void setTable(std::vector<ULONG> entries) {
        table = std::move(entries);
        xlo.flXlate = XO_TABLE;
        // Count and address are taken from the member after the move, as the parameter no longer
        // holds the entries.
        xlo.cEntries = static_cast<ULONG>(table.size());
        xlo.pulXlate = table.data();
    }
    // Keeps the pointers right after a copy or move.
    SourceBitmap(const SourceBitmap& other)
        : bits(other.bits), table(other.table), so(other.so), xlo(other.xlo) {
        // The copied SURFOBJ still points into the other bitmap's bits, which may be gone first.
        // Declaring this constructor also suppresses the implicit move, so moves come through here
        // too.
        so.pvBits = so.pvScan0 = bits.data();
        if (!table.empty())
            xlo.pulXlate = table.data();
    }
    // A memberwise assignment would keep the other bitmap's pointers.
    SourceBitmap& operator=(const SourceBitmap&) = delete;
};

// Brings the plug-in up in the order its interface needs: load the module, create the object,
// EnableDriver for the hook table, then EnablePDEV with a UniDrv table made of recorders. Tests
// call a hook through the wrappers, then look at the destination's pixels, g_passed and the
// events.
class BitmapHookFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(module.handle(), nullptr) << dlerror();
        object = module.createObject();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof ded, &ded), S_OK);
        // Both hooks start switched on; a test calls setSwitches again for another setting.
        setSwitches(1, 1);
        // This table is local to SetUp, so the plug-in has to take the functions it needs from it
        // during EnablePDEV.
        std::vector<DRVFN> unidrv = {
            {INDEX_DrvStretchBlt,
             bitmaphooks::recorderFor<kSlotStretchBlt>(decltype(&OEMStretchBlt){})},
            {INDEX_DrvStretchBltROP,
             bitmaphooks::recorderFor<kSlotStretchBltROP>(decltype(&OEMStretchBltROP){})},
            {INDEX_DrvAlphaBlend,
             bitmaphooks::recorderFor<kSlotAlphaBlend>(decltype(&OEMAlphaBlend){})},
        };
        DRVENABLEDATA table{PRINTER_OEMINTF_VERSION, static_cast<ULONG>(unidrv.size()),
                            unidrv.data()};
        GDIINFO gdi{};
        gdi.ulHorzRes = 64;
        gdi.ulVertRes = 64;
        PDEVOEM pdev = nullptr;
        ASSERT_EQ(object->EnablePDEV(&device.devobj, nullptr, 0, nullptr, sizeof gdi, &gdi, 0,
                                     nullptr, &table, &pdev),
                  S_OK);
        // The hooks are given surfaces, not this pointer, so the device object has to carry it.
        // TearDown also reads it to tell whether a DisablePDEV is due.
        device.devobj.pdevOEM = pdev;
        bitmaphooks::g_passed.clear();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion ended SetUp early, hence both checks.
        // The device goes first because disabling it needs the object.
        if (device.devobj.pdevOEM)
            object->DisablePDEV(&device.devobj);
        if (object)
            object->Release();
    }

    void setSwitches(int stretchBlt, int stretchBltRop) {
        home.writeIni("VXdicom.ini", "[Renderer]\r\nOEMStretchBlt=" + std::to_string(stretchBlt) +
                                         "\r\nOEMStretchBltROP=" + std::to_string(stretchBltRop) +
                                         "\r\n");
    }

    // Indexes the plug-in's table directly without looking at the entry's function index, so the
    // kSlot values must follow the table's order. Fn must be the slot's true signature, as the
    // cast can't check it.
    template <int Slot, typename Fn> Fn hook() { return FunctionCast<Fn>(ded.pdrvfn[Slot].pfn); }
    BOOL stretchBlt(SURFOBJ* dest, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                    RECTL* destRect, RECTL* srcRect, ULONG mode = 3) {
        // Colour adjustment and mask origin are passed as null; the halftone origin is (0, 0).
        return hook<kSlotStretchBlt, decltype(&OEMStretchBlt)>()(
            dest, src, mask, clip, xlo, nullptr, &m_origin, destRect, srcRect, nullptr, mode);
    }
    BOOL stretchBltRop(SURFOBJ* dest, SURFOBJ* src, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlo,
                       RECTL* destRect, RECTL* srcRect, DWORD rop4, ULONG mode = 3) {
        return hook<kSlotStretchBltROP, decltype(&OEMStretchBltROP)>()(
            dest, src, mask, clip, xlo, nullptr, &m_origin, destRect, srcRect, nullptr, mode,
            &m_brush, rop4);
    }
    BOOL alphaBlend(SURFOBJ* dest, SURFOBJ* src, CLIPOBJ* clip, RECTL* destRect, RECTL* srcRect,
                    BLENDOBJ* blend) {
        // The null argument is the colour translation, so blends run without one.
        return hook<kSlotAlphaBlend, decltype(&OEMAlphaBlend)>()(dest, src, clip, nullptr, destRect,
                                                                 srcRect, blend);
    }

    // The events reported to the Application log so far.
    std::vector<bitmaphooks::Event> events() const { return ReadEventRecords(home, "Application"); }

    // The destination's pixel (x, y).
    static std::vector<BYTE> pixel(const SURFOBJ& so, LONG x, LONG y) {
        // Works from the first scan line with a signed stride, so a bottom-up surface is read
        // correctly too. Three bytes per pixel make it fit for 24-bit surfaces only.
        const BYTE* p = static_cast<const BYTE*>(so.pvScan0) + y * so.lDelta + x * 3;
        return {p[0], p[1], p[2]};
    }
    static std::vector<BYTE> bytesOf(const SURFOBJ& so) {
        // Needs a positive stride, unlike pixel(), since it reads upwards from the first scan line
        // in one block. The padding at the row ends is included.
        const BYTE* p = static_cast<const BYTE*>(so.pvScan0);
        return {p, p + static_cast<size_t>(so.lDelta) * so.sizlBitmap.cy};
    }

    // Declared before the module and the device, so it is set up before them and destroyed after
    // them.
    TestHome home;
    PluginModule module;
    IPrintOemUni* object = nullptr;
    DRVENABLEDATA ded{};
    FakeDevice device;

private:
    POINTL m_origin{0, 0};
    BRUSHOBJ m_brush{};
};
