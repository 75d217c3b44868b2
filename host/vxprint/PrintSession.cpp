#include "PrintSession.h"

#include "HostGdi.h"
#include "PV_Devmode.h"

#include <windows.h>
#include <printoem.h>
#include <vxplatform/state.h>
#include <winddi.h>

#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

constexpr CLSID kRenderPluginClsid = {
    0x6D6ABF26, 0x9F38, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
constexpr size_t kHeadBytes = 1 << 16;

template <typename To, typename From> To functionCast(From fn) {
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(fn));
}

std::u16string wide(const std::string& text) {
    return VxPlatformFromUtf8(text);
}

// ---- the spool: every byte DrvWriteSpoolBuf receives ----
struct Spool {
    FILE* file = nullptr;
    uint64_t bytes = 0;
    bool failed = false;
    std::vector<BYTE> head; // the first bytes, for the summary's job number
    const FeatureSelection* features = nullptr;
};
Spool* g_spool = nullptr;

DWORD APIENTRY hostWriteSpoolBuf(PDEVOBJ, PVOID buffer, DWORD size) {
    if (!g_spool || !g_spool->file || (!buffer && size))
        return 0;
    if (size && std::fwrite(buffer, 1, size, g_spool->file) != size) {
        g_spool->failed = true;
        return 0;
    }
    if (g_spool->head.size() < kHeadBytes) {
        auto* bytes = static_cast<const BYTE*>(buffer);
        size_t take = std::min<size_t>(size, kHeadBytes - g_spool->head.size());
        g_spool->head.insert(g_spool->head.end(), bytes, bytes + take);
    }
    g_spool->bytes += size;
    return size;
}

BOOL APIENTRY hostGetDriverSetting(PVOID, PCSTR feature, PVOID output, DWORD size, PDWORD needed,
                                   PDWORD options) {
    if (!g_spool || !g_spool->features || !feature)
        return FALSE;
    auto it = g_spool->features->find(feature);
    if (it == g_spool->features->end())
        return FALSE;
    DWORD bytes = static_cast<DWORD>(it->second.size() + 1);
    if (needed)
        *needed = bytes;
    if (options)
        *options = 1;
    if (!output || size < bytes) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    std::memcpy(output, it->second.c_str(), bytes);
    return TRUE;
}

// UniDrv's services interface, as PublishDriverInterface receives it.
class HostServices final : public IPrintOemDriverUni {
public:
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override {
        if (!ppv)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IPrintOemDriverUni)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() override { return static_cast<ULONG>(++m_refs); }
    STDMETHOD_(ULONG, Release)() override { return static_cast<ULONG>(--m_refs); }
    STDMETHOD(DrvGetDriverSetting)
    (PVOID obj, PCSTR feature, PVOID out, DWORD size, PDWORD needed, PDWORD count) override {
        return hostGetDriverSetting(obj, feature, out, size, needed, count) ? S_OK : E_FAIL;
    }
    STDMETHOD(DrvWriteSpoolBuf)
    (PDEVOBJ pdevobj, PVOID buffer, DWORD size, DWORD* written) override {
        DWORD n = hostWriteSpoolBuf(pdevobj, buffer, size);
        if (written)
            *written = n;
        return n == size ? S_OK : E_FAIL;
    }
    STDMETHOD(DrvXMoveTo)(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    STDMETHOD(DrvYMoveTo)(PDEVOBJ, INT, DWORD, INT*) override { return E_NOTIMPL; }
    STDMETHOD(DrvGetStandardVariable)(PDEVOBJ, DWORD, PVOID, DWORD, PDWORD) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DrvGetGPDData)(PDEVOBJ, DWORD, PVOID, PVOID, DWORD, PDWORD) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DrvUniTextOut)
    (SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
     MIX) override {
        return E_NOTIMPL;
    }
    STDMETHOD(DrvWriteAbortBuf)(PDEVOBJ, PVOID, DWORD, DWORD) override { return E_NOTIMPL; }
    virtual ~HostServices() = default;
    long refs() const { return m_refs; }

private:
    long m_refs = 1;
};

// ---- UniDrv's own DDI functions, which the plug-in's hooks pass calls to ----
BOOL APIENTRY uniRealizeBrush(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG) {
    return TRUE;
}
ULONG APIENTRY uniDitherColor(DHPDEV, ULONG, ULONG, ULONG*) {
    return 0;
}
BOOL APIENTRY uniCopyBits(SURFOBJ* d, SURFOBJ* s, CLIPOBJ* c, XLATEOBJ* x, RECTL* r, POINTL* p) {
    return HostCopyBits(d, s, c, x, r, p);
}
BOOL APIENTRY uniBitBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ*, CLIPOBJ* c, XLATEOBJ* x, RECTL* r,
                        POINTL* p, POINTL*, BRUSHOBJ*, POINTL*, ROP4) {
    return s ? HostCopyBits(d, s, c, x, r, p) : TRUE;
}
BOOL APIENTRY uniStretchBlt(SURFOBJ* d, SURFOBJ* s, SURFOBJ*, CLIPOBJ* c, XLATEOBJ* x,
                            COLORADJUSTMENT*, POINTL*, RECTL* rd, RECTL* rs, POINTL*, ULONG) {
    return HostStretchBlt(d, s, c, x, rd, rs);
}
BOOL APIENTRY uniTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*,
                         BRUSHOBJ*, POINTL*, MIX) {
    return TRUE;
}
BOOL APIENTRY uniStrokePath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*,
                            MIX) {
    return TRUE;
}
BOOL APIENTRY uniFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return TRUE;
}
BOOL APIENTRY uniStrokeAndFillPath(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                   BRUSHOBJ*, POINTL*, MIX, FLONG) {
    return TRUE;
}
BOOL APIENTRY uniPaint(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL*, MIX) {
    return TRUE;
}
BOOL APIENTRY uniLineTo(SURFOBJ*, CLIPOBJ*, BRUSHOBJ*, LONG, LONG, LONG, LONG, RECTL*, MIX) {
    return TRUE;
}
BOOL APIENTRY uniStartPage(SURFOBJ*) {
    return TRUE;
}
BOOL APIENTRY uniSendPage(SURFOBJ*) {
    return TRUE;
}
ULONG APIENTRY uniEscape(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return 0;
}
BOOL APIENTRY uniStartDoc(SURFOBJ*, PWSTR, DWORD) {
    return TRUE;
}
BOOL APIENTRY uniEndDoc(SURFOBJ*, FLONG) {
    return TRUE;
}
BOOL APIENTRY uniNextBand(SURFOBJ*, POINTL* p) {
    if (p)
        *p = {-1, -1};
    return TRUE;
}
BOOL APIENTRY uniStartBanding(SURFOBJ*, POINTL* p) {
    if (p)
        *p = {0, 0};
    return TRUE;
}
PIFIMETRICS APIENTRY uniQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) {
    return nullptr;
}
PVOID APIENTRY uniQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) {
    return nullptr;
}
LONG APIENTRY uniQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
    return -1;
}
BOOL APIENTRY uniQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) {
    return FALSE;
}
ULONG APIENTRY uniFontManagement(SURFOBJ*, FONTOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) {
    return 0;
}
ULONG APIENTRY uniGetGlyphMode(DHPDEV, FONTOBJ*) {
    return 0;
}
BOOL APIENTRY uniStretchBltROP(SURFOBJ* d, SURFOBJ* s, SURFOBJ*, CLIPOBJ* c, XLATEOBJ* x,
                               COLORADJUSTMENT*, POINTL*, RECTL* rd, RECTL* rs, POINTL*, ULONG,
                               BRUSHOBJ*, DWORD) {
    return HostStretchBlt(d, s, c, x, rd, rs);
}
BOOL APIENTRY uniPlgBlt(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*,
                        POINTL*, POINTFIX*, RECTL*, POINTL*, ULONG) {
    return TRUE;
}
BOOL APIENTRY uniTransparentBlt(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, ULONG,
                                ULONG) {
    return TRUE;
}
BOOL APIENTRY uniAlphaBlend(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, RECTL*, BLENDOBJ*) {
    return TRUE;
}
BOOL APIENTRY uniGradientFill(SURFOBJ*, CLIPOBJ*, XLATEOBJ*, TRIVERTEX*, ULONG, PVOID, ULONG,
                              RECTL*, POINTL*, ULONG) {
    return TRUE;
}

#define UNI(index, fn)                                                                             \
    DRVFN {                                                                                        \
        index, functionCast<PFN>(&fn)                                                              \
    }
std::vector<DRVFN> uniDrvFunctions() {
    return {UNI(INDEX_DrvRealizeBrush, uniRealizeBrush),
            UNI(INDEX_DrvDitherColor, uniDitherColor),
            UNI(INDEX_DrvCopyBits, uniCopyBits),
            UNI(INDEX_DrvBitBlt, uniBitBlt),
            UNI(INDEX_DrvStretchBlt, uniStretchBlt),
            UNI(INDEX_DrvTextOut, uniTextOut),
            UNI(INDEX_DrvStrokePath, uniStrokePath),
            UNI(INDEX_DrvFillPath, uniFillPath),
            UNI(INDEX_DrvStrokeAndFillPath, uniStrokeAndFillPath),
            UNI(INDEX_DrvPaint, uniPaint),
            UNI(INDEX_DrvLineTo, uniLineTo),
            UNI(INDEX_DrvStartPage, uniStartPage),
            UNI(INDEX_DrvSendPage, uniSendPage),
            UNI(INDEX_DrvEscape, uniEscape),
            UNI(INDEX_DrvStartDoc, uniStartDoc),
            UNI(INDEX_DrvEndDoc, uniEndDoc),
            UNI(INDEX_DrvNextBand, uniNextBand),
            UNI(INDEX_DrvStartBanding, uniStartBanding),
            UNI(INDEX_DrvQueryFont, uniQueryFont),
            UNI(INDEX_DrvQueryFontTree, uniQueryFontTree),
            UNI(INDEX_DrvQueryFontData, uniQueryFontData),
            UNI(INDEX_DrvQueryAdvanceWidths, uniQueryAdvanceWidths),
            UNI(INDEX_DrvFontManagement, uniFontManagement),
            UNI(INDEX_DrvGetGlyphMode, uniGetGlyphMode),
            UNI(INDEX_DrvStretchBltROP, uniStretchBltROP),
            UNI(INDEX_DrvPlgBlt, uniPlgBlt),
            UNI(INDEX_DrvTransparentBlt, uniTransparentBlt),
            UNI(INDEX_DrvAlphaBlend, uniAlphaBlend),
            UNI(INDEX_DrvGradientFill, uniGradientFill)};
}
#undef UNI

// ---- the plug-in module ----
class PluginModule final {
public:
    explicit PluginModule(const std::string& path) {
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!m_handle) {
            const char* why = dlerror();
            m_error = why ? why : "cannot load";
            return;
        }
        dllMain = reinterpret_cast<BOOL (*)(HINSTANCE, DWORD, LPVOID)>(dlsym(m_handle, "DllMain"));
        getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
            dlsym(m_handle, "DllGetClassObject"));
        canUnloadNow = reinterpret_cast<HRESULT (*)()>(dlsym(m_handle, "DllCanUnloadNow"));
        if (!getClassObject || !canUnloadNow)
            m_error = "the module does not export DllGetClassObject and DllCanUnloadNow";
    }
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;
    ~PluginModule() {
        if (m_handle) {
            if (dllMain)
                dllMain(m_handle, 0 /* process detach */, nullptr);
            dlclose(m_handle);
        }
    }
    bool ok() const { return m_error.empty(); }
    const std::string& error() const { return m_error; }
    void* handle() const { return m_handle; }

    BOOL (*dllMain)(HINSTANCE, DWORD, LPVOID) = nullptr;
    HRESULT (*getClassObject)(REFCLSID, REFIID, void**) = nullptr;
    HRESULT (*canUnloadNow)() = nullptr;

private:
    void* m_handle = nullptr;
    std::string m_error;
};

// A source bitmap as an application hands it to GDI.
struct SourceBitmap {
    std::vector<BYTE> bits;
    std::vector<ULONG> table;
    SURFOBJ so{};
    XLATEOBJ xlo{};
};

void unpack555(uint16_t v, BYTE& b0, BYTE& b1, BYTE& b2) {
    b0 = static_cast<BYTE>((v >> 7) & 0xF8);
    b1 = static_cast<BYTE>((v >> 2) & 0xF8);
    b2 = static_cast<BYTE>((v << 3) & 0xFF);
}

void makeSource(const HostImage& image, bool bits15, SourceBitmap& out) {
    const bool grey = image.channels == 1;
    const bool table = grey && !bits15;
    const LONG stride = ((table ? image.width : image.width * 3) + 3) & ~3; // DIB rows
    out.bits.assign(static_cast<size_t>(stride) * image.height, 0);
    for (int y = 0; y < image.height; ++y) {
        BYTE* row = out.bits.data() + static_cast<size_t>(y) * stride;
        for (int x = 0; x < image.width; ++x) {
            auto eight = [&](int c) {
                uint16_t s = image.at(x, y, c);
                return static_cast<BYTE>(image.bits == 16 ? s >> 8 : s);
            };
            if (table) {
                row[x] = eight(0);
            } else if (grey) {
                // The 15-bit mode: the 12-bit level coded as the page must hold it.
                uint16_t s = image.at(x, y, 0);
                uint16_t level = image.bits == 16 ? s >> 4 : static_cast<uint16_t>(s << 4 | s >> 4);
                BYTE b0, b1, b2;
                unpack555(level, b0, b1, b2);
                row[3 * x] = b2, row[3 * x + 1] = b1, row[3 * x + 2] = b0;
            } else {
                row[3 * x] = eight(2), row[3 * x + 1] = eight(1), row[3 * x + 2] = eight(0);
            }
        }
    }
    out.so.sizlBitmap = {image.width, image.height};
    out.so.pvBits = out.so.pvScan0 = out.bits.data();
    out.so.lDelta = stride;
    out.so.cjBits = static_cast<ULONG>(out.bits.size());
    out.so.iBitmapFormat = table ? BMF_8BPP : BMF_24BPP;
    out.so.iType = STYPE_BITMAP;
    out.so.fjBitmap = BMF_TOPDOWN;
    if (table) {
        out.table.resize(256);
        for (ULONG g = 0; g < 256; ++g)
            out.table[g] = g | (g << 8) | (g << 16);
        out.xlo.flXlate = XO_TABLE;
        out.xlo.cEntries = 256;
        out.xlo.pulXlate = out.table.data();
    } else {
        out.xlo.flXlate = XO_TRIVIAL;
    }
}

// The largest rectangle of the image's aspect ratio inside the page, centred.
RECTL fitRect(int width, int height, LONG pageWidth, LONG pageHeight) {
    int64_t w = pageWidth, h = pageHeight;
    if (int64_t(width) * pageHeight > int64_t(height) * pageWidth)
        h = std::max<int64_t>(1, (int64_t(pageWidth) * height + width / 2) / width);
    else
        w = std::max<int64_t>(1, (int64_t(pageHeight) * width + height / 2) / height);
    LONG left = static_cast<LONG>((pageWidth - w) / 2),
         top = static_cast<LONG>((pageHeight - h) / 2);
    return {left, top, static_cast<LONG>(left + w), static_cast<LONG>(top + h)};
}

bool parseInt(const std::string& text, long min, long max, long& value) {
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    long v = std::strtol(text.c_str(), &end, 10);
    if (errno || *end || v < min || v > max)
        return false;
    value = v;
    return true;
}

// One --set field applied to the private devmode, as the user-interface
// plug-in writes it. `devmode` may be null to only check the value.
bool applySetting(const std::string& field, const std::string& value, DicomDevmode* devmode,
                  std::string& error) {
    long v = 0;
    auto named = [&](std::initializer_list<std::pair<const char*, long>> names) {
        for (const auto& n : names)
            if (value == n.first) {
                v = n.second;
                return true;
            }
        return false;
    };
    if (field == "Print_Priority") {
        if (!named({{"LOW", 0}, {"MED", 1}, {"HIGH", 2}}) && !parseInt(value, 0, 2, v))
            return error = "Print_Priority takes 0, 1, 2, LOW, MED or HIGH", false;
        if (devmode)
            devmode->Print_Priority = static_cast<INT>(v);
    } else if (field == "Magnification_Type") {
        if (!named({{"BILINEAR", 0}, {"CUBIC", 1}, {"REPLICATE", 2}, {"NONE", 3}}) &&
            !parseInt(value, INT_MIN, INT_MAX, v))
            return error = "Magnification_Type takes a number or BILINEAR, CUBIC, REPLICATE, NONE",
                   false;
        if (devmode)
            devmode->Magnification_Type = static_cast<INT>(v);
    } else if (field == "Border_Density") {
        if (!named({{"BLACK", -2}, {"WHITE", -1}}) && !parseInt(value, -2, 399, v))
            return error = "Border_Density takes BLACK, WHITE or a density 0..399", false;
        if (devmode)
            devmode->Border_Density = static_cast<INT>(v);
    } else if (field == "Min_Density" || field == "Max_Density") {
        if (!parseInt(value, 0, 32767, v))
            return error = field + " takes a density 0..32767", false;
        if (devmode)
            (field == "Min_Density" ? devmode->Min_Density : devmode->Max_Density) =
                static_cast<SHORT>(v);
    } else if (field == "Apply_PLUT") {
        if (!named({{"yes", 1}, {"no", 0}}) && !parseInt(value, 0, 1, v))
            return error = "Apply_PLUT takes 0 or 1", false;
        if (devmode)
            devmode->Apply_PLUT = static_cast<BYTE>(v);
    } else if (field == "PLUT_File") {
        std::u16string path = wide(value);
        if (path.size() >= MAX_PATH)
            return error = "PLUT_File is longer than 259 characters", false;
        if (devmode) {
            std::fill(std::begin(devmode->PLUT_File), std::end(devmode->PLUT_File), 0);
            std::copy(path.begin(), path.end(), devmode->PLUT_File);
        }
    } else {
        return error = "unknown devmode field " + field +
                       " (Print_Priority, Magnification_Type, Border_Density, Min_Density, "
                       "Max_Density, Apply_PLUT, PLUT_File)",
               false;
    }
    return true;
}

bool pageSize(const PrintOptions& options, LONG& width, LONG& height, std::string& error) {
    const PaperSize* paper = FindPaperSize(options.features.at("PaperSize"));
    if (!paper)
        return error = "unknown paper size", false;
    long w = PixelsFor(paper->widthMm, options.dpi), h = PixelsFor(paper->heightMm, options.dpi);
    if (options.landscape)
        std::swap(w, h);
    if (w < 1 || h < 1 || w * 3 > INT32_MAX / 4 ||
        static_cast<int64_t>(w) * h * 3 > (int64_t(1) << 33))
        return error = "page too large at this resolution", false;
    width = static_cast<LONG>(w);
    height = static_cast<LONG>(h);
    return true;
}

// The job number the plug-in wrote, from the first bytes of the spool.
int jobNumberOf(const std::vector<BYTE>& head) {
    const char key[] = "JbID    JobNum  ";
    for (size_t i = 0; i + 32 <= head.size(); ++i)
        if (head[i] == 0x1B && std::memcmp(head.data() + i + 4, key, 16) == 0) {
            int32_t n = 0;
            std::memcpy(&n, head.data() + i + 28, 4);
            return n;
        }
    return 0;
}

PFN pluginHook(const DRVENABLEDATA& ded, ULONG index) {
    for (ULONG i = 0; i < ded.c; ++i)
        if (ded.pdrvfn[i].iFunc == index)
            return ded.pdrvfn[i].pfn;
    return nullptr;
}

} // namespace

bool ValidatePrintOptions(const PrintOptions& options, std::string& error) {
    for (const auto& [feature, option] : options.features)
        if (!IsFeatureOption(feature, option)) {
            error = "unknown " + feature + " option \"" + option + "\" (";
            for (const auto& name : FeatureOptions(feature))
                error += name + (name == FeatureOptions(feature).back() ? ")" : ", ");
            return false;
        }
    if (options.dpi < 10 || options.dpi > 1200)
        return error = "--dpi takes 10..1200", false;
    if (options.copies < 1 || options.copies > 32767)
        return error = "--copies takes 1..32767", false;
    if (options.bandRows < 0)
        return error = "--band-rows takes a positive number", false;
    if (options.images.empty())
        return error = "no image to print", false;
    if (options.output.empty())
        return error = "no spool file (-o FILE)", false;
    if (options.placed) {
        for (LONG v :
             {options.place.left, options.place.top, options.place.right, options.place.bottom})
            if (v < -kMaxPlaceCoordinate || v > kMaxPlaceCoordinate)
                return error = "--place takes L,T,R,B within -" +
                               std::to_string(kMaxPlaceCoordinate) + ".." +
                               std::to_string(kMaxPlaceCoordinate),
                       false;
    }
    for (const auto& image : options.images) {
        std::error_code ec;
        if (std::filesystem::equivalent(options.output, image, ec))
            return error = "-o names the image " + image + ": it would be overwritten", false;
    }
    if (options.printer.empty() || wide(options.printer).size() > 31)
        return error = "--printer takes a name of 1 to 31 characters", false;
    for (const auto& [field, value] : options.settings)
        if (!applySetting(field, value, nullptr, error))
            return false;
    LONG w, h;
    return pageSize(options, w, h, error);
}

bool InstallPrinterFiles(const std::string& printer, std::string& error) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(VxPlatformHome()) / "driver" / "3";
    std::error_code ec;
    if (fs::is_directory(dir, ec))
        return true;
    fs::create_directories(dir, ec);
    if (ec)
        return error = "cannot create " + dir.string() + ": " + ec.message(), false;
    struct File {
        const char* name;
        std::string text;
    };
    const File files[] = {
        {"VXdicom.ini", "[Renderer]\r\nOEMStretchBlt=1\r\nOEMStretchBltROP=1\r\n"
                        "Internal_Job_Number=0\r\n\r\n[Tamro Film 4000]\r\nColor_Support=0\r\n"
                        "\r\n[Tamro Film 4000C]\r\nColor_Support=1\r\n"},
        {"VXdicom_printer.ini", "[" + printer + "]\r\nPort_Number=104\r\n"},
        {"VXdicom_install.ini", "[DICOM_Install]\r\nIP_Address_Flag=1\r\nIP_Address=127.0.0.1\r\n"
                                "Network_Printer_Name=filmprinter\r\n"
                                "Printer_Model=Tamro Film 4000\r\n"
                                "Manufacturer=Harlowe Tamro Co.\r\n"
                                "Printer_AE_Title=TAMRO_FILM\r\nPort_Number=104\r\n"},
    };
    for (const auto& file : files) {
        std::ofstream out(dir / file.name, std::ios::binary);
        out << file.text;
        if (!out)
            return error = "cannot write " + (dir / file.name).string(), false;
    }
    return true;
}

namespace {

// The partial spool file's path for the signal handler, which may only
// call async-signal-safe functions: a fixed buffer, empty when there is none.
char g_partialPath[PATH_MAX + 1];
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction g_previousActions[std::size(kEndingSignals)];

// A job ended by the user (Ctrl-C, kill) leaves no partial spool behind;
// the signal then ends the process as it would have.
extern "C" void removePartialSpoolAndEnd(int signal) {
    if (g_partialPath[0])
        unlink(g_partialPath);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

// Whatever way the job ends, the spool is detached and the partial file
// closed and removed (after a successful rename there is none to remove).
// While it lives, the ending signals remove the file too.
struct PartialSpool {
    PartialSpool(Spool& s, const std::string& p) : spool(s), path(p) {
        std::snprintf(g_partialPath, sizeof g_partialPath, "%s", path.c_str());
        struct sigaction action {};
        action.sa_handler = removePartialSpoolAndEnd;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &action, &g_previousActions[i]);
    }
    PartialSpool(const PartialSpool&) = delete;
    PartialSpool& operator=(const PartialSpool&) = delete;
    ~PartialSpool() {
        g_spool = nullptr;
        if (spool.file)
            std::fclose(spool.file);
        spool.file = nullptr;
        std::remove(path.c_str());
        for (size_t i = 0; i < std::size(kEndingSignals); ++i)
            sigaction(kEndingSignals[i], &g_previousActions[i], nullptr);
        g_partialPath[0] = 0;
    }
    Spool& spool;
    const std::string& path;
};

bool printJob(const PrintOptions& options, PrintResult& result, std::string& error) {
    result = PrintResult();
    if (!ValidatePrintOptions(options, error))
        return false;

    // Every image is read before anything is printed.
    std::vector<HostImage> images(options.images.size());
    for (size_t i = 0; i < images.size(); ++i) {
        std::string why;
        if (!LoadHostImage(options.images[i], images[i], why))
            return error = options.images[i] + ": " + why, false;
    }
    LONG pageWidth = 0, pageHeight = 0;
    if (!pageSize(options, pageWidth, pageHeight, error))
        return false;
    if (!InstallPrinterFiles(options.printer, error))
        return false;

    // The spool goes to a temporary file beside the output, renamed at the end.
    std::string partial = options.output + ".part-" + std::to_string(getpid());
    if (partial.size() > PATH_MAX)
        return error = options.output + ": path too long", false;
    std::vector<char> buffer(1 << 20);
    Spool spool;
    spool.features = &options.features;
    PartialSpool partialGuard{spool, partial}; // before the file exists
    spool.file = std::fopen(partial.c_str(), "wb");
    if (!spool.file)
        return error = options.output + ": " + std::strerror(errno), false;
    setvbuf(spool.file, buffer.data(), _IOFBF, buffer.size());
    g_spool = &spool;
    auto discard = [&](const std::string& why) {
        g_spool = nullptr;
        if (spool.file)
            std::fclose(spool.file);
        spool.file = nullptr;
        std::remove(partial.c_str());
        error = why;
        return false;
    };

    bool ok = true;
    std::string failure;
    {
        PluginModule module(options.plugin.empty() ? VXDICOM_GDI_DEFAULT_PATH : options.plugin);
        if (!module.ok())
            return discard("cannot load the plug-in: " + module.error());
        if (module.dllMain)
            module.dllMain(module.handle(), 1 /* process attach */, nullptr);

        IClassFactory* factory = nullptr;
        IPrintOemUni* plugin = nullptr;
        if (module.getClassObject(kRenderPluginClsid, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory)) != S_OK)
            return discard("the plug-in has no class factory for its class id");
        HRESULT created =
            factory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&plugin));
        factory->Release();
        if (created != S_OK || !plugin)
            return discard("the plug-in object cannot be created");

        HostServices services;
        DWORD signature = 0, needed = 0;
        plugin->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed);
        plugin->PublishDriverInterface(&services);

        // Devmode: size, defaults, the user's options, merge.
        OEMDMPARAM param{};
        param.cbSize = sizeof param;
        plugin->DevMode(OEMDM_SIZE, &param);
        size_t dmSize = std::max<size_t>(param.cbBufSize, sizeof(DicomDevmode));
        std::vector<BYTE> privateDM(dmSize, 0), userDM(dmSize, 0);
        DEVMODEW publicDM{};
        publicDM.dmSize = sizeof publicDM;
        publicDM.dmDriverExtra = static_cast<WORD>(param.cbBufSize);
        publicDM.dmFields = DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_COLOR;
        publicDM.dmOrientation = options.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
        publicDM.dmCopies = static_cast<SHORT>(options.copies);
        publicDM.dmCollate = options.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
        publicDM.dmColor = options.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
        param.pPublicDMIn = param.pPublicDMOut = &publicDM;
        param.pOEMDMOut = privateDM.data();
        plugin->DevMode(OEMDM_DEFAULT, &param);
        userDM = privateDM;
        if (!options.devmodeFile.empty()) {
            // A saved devmode (as vxui writes one) comes in as UniDrv hands
            // the stored one in: merged over the defaults, as far as it goes.
            std::ifstream saved(options.devmodeFile, std::ios::binary);
            std::vector<char> bytes((std::istreambuf_iterator<char>(saved)),
                                    std::istreambuf_iterator<char>());
            if (!saved.good() && !saved.eof())
                return discard("cannot read the devmode " + options.devmodeFile);
            if (bytes.size() < sizeof(OEM_DMEXTRAHEADER))
                return discard("the devmode " + options.devmodeFile + " is too short");
            std::memcpy(userDM.data(), bytes.data(), std::min(bytes.size(), userDM.size()));
            if (bytes.size() < userDM.size()) {
                DWORD size = static_cast<DWORD>(bytes.size());
                std::memcpy(userDM.data(), &size, sizeof size);
            }
        }
        for (const auto& [field, value] : options.settings)
            applySetting(field, value, reinterpret_cast<DicomDevmode*>(userDM.data()), failure);
        param.pOEMDMIn = userDM.data();
        param.pOEMDMOut = privateDM.data();
        plugin->DevMode(OEMDM_MERGE, &param);

        DRVENABLEDATA pluginTable{};
        plugin->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof pluginTable, &pluginTable);

        // The printer and the device context.
        std::u16string printerName = wide(options.printer);
        DRVPROCS procs{};
        procs.DrvWriteSpoolBuf = &hostWriteSpoolBuf;
        procs.DrvGetDriverSetting = &hostGetDriverSetting;
        DEVOBJ devobj{};
        devobj.dwSize = sizeof devobj;
        devobj.pPublicDM = &publicDM;
        devobj.pOEMDM = privateDM.data();
        devobj.pDrvProcs = &procs;
        if (!OpenPrinterW(printerName.data(), &devobj.hPrinter, nullptr)) {
            PRINTER_INFO_2W info{};
            std::u16string port = u"FILE:", driver = u"VXdicom";
            info.pPrinterName = printerName.data();
            info.pPortName = port.data();
            info.pDriverName = driver.data();
            devobj.hPrinter = AddPrinterW(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
        }

        std::vector<DRVFN> unidrv = uniDrvFunctions();
        DRVENABLEDATA unidrvTable{PRINTER_OEMINTF_VERSION, static_cast<ULONG>(unidrv.size()),
                                  unidrv.data()};
        GDIINFO gdi{};
        gdi.ulVersion = 0x5000;
        gdi.ulHorzRes = static_cast<ULONG>(pageWidth);
        gdi.ulVertRes = static_cast<ULONG>(pageHeight);
        gdi.cBitsPixel = 24;
        gdi.cPlanes = 1;
        gdi.ulLogPixelsX = gdi.ulLogPixelsY = static_cast<ULONG>(options.dpi);
        DEVINFO devinfo{};
        PDEVOEM pdev = nullptr;
        if (plugin->EnablePDEV(&devobj, printerName.data(), 0, nullptr, sizeof gdi, &gdi,
                               sizeof devinfo, &devinfo, &unidrvTable, &pdev) != S_OK ||
            !pdev) {
            ok = false;
            failure = "the plug-in refused the device";
        }
        devobj.pdevOEM = pdev;

        auto startDoc = functionCast<BOOL(APIENTRY*)(SURFOBJ*, PWSTR, DWORD)>(
            pluginHook(pluginTable, INDEX_DrvStartDoc));
        auto startPage =
            functionCast<BOOL(APIENTRY*)(SURFOBJ*)>(pluginHook(pluginTable, INDEX_DrvStartPage));
        auto sendPage =
            functionCast<BOOL(APIENTRY*)(SURFOBJ*)>(pluginHook(pluginTable, INDEX_DrvSendPage));
        auto startBanding = functionCast<BOOL(APIENTRY*)(SURFOBJ*, POINTL*)>(
            pluginHook(pluginTable, INDEX_DrvStartBanding));
        auto nextBand = functionCast<BOOL(APIENTRY*)(SURFOBJ*, POINTL*)>(
            pluginHook(pluginTable, INDEX_DrvNextBand));
        auto endDoc = functionCast<BOOL(APIENTRY*)(SURFOBJ*, FLONG)>(
            pluginHook(pluginTable, INDEX_DrvEndDoc));
        auto escape = functionCast<ULONG(APIENTRY*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID)>(
            pluginHook(pluginTable, INDEX_DrvEscape));
        auto stretchBlt = functionCast<BOOL(APIENTRY*)(
            SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*,
            RECTL*, POINTL*, ULONG)>(pluginHook(pluginTable, INDEX_DrvStretchBlt));
        if (ok && !(startDoc && startPage && sendPage && startBanding && nextBand && endDoc &&
                    escape && stretchBlt)) {
            ok = false;
            failure = "the plug-in does not hook the print-job functions";
        }

        // The page or band surface.
        LONG surfaceRows =
            options.bandRows > 0 ? std::min<LONG>(options.bandRows, pageHeight) : pageHeight;
        std::vector<BYTE> pixels;
        SURFOBJ surface{};
        if (ok) {
            pixels.assign(static_cast<size_t>(pageWidth) * 3 * surfaceRows, 0);
            surface.dhpdev = &devobj;
            surface.sizlBitmap = {pageWidth, surfaceRows};
            surface.pvBits = surface.pvScan0 = pixels.data();
            surface.lDelta = pageWidth * 3;
            surface.cjBits = static_cast<ULONG>(pixels.size());
            surface.iBitmapFormat = BMF_24BPP;
            surface.iType = STYPE_BITMAP;
            surface.fjBitmap = BMF_TOPDOWN;
        }

        std::u16string document = wide(
            options.document.empty() ? std::filesystem::path(options.images[0]).filename().string()
                                     : options.document);
        if (ok && !startDoc(&surface, document.data(), options.jobId)) {
            ok = false;
            failure = "DrvStartDoc failed";
        }
        if (ok && options.bits15) {
            char text[] = "image:15-bpp";
            escape(&surface, PASSTHROUGH, sizeof text, text, 0, nullptr);
        }
        if (ok && !options.width.empty()) {
            std::string text = "width:" + options.width;
            escape(&surface, PASSTHROUGH, static_cast<ULONG>(text.size()), text.data(), 0, nullptr);
        }

        for (size_t page = 0; ok && page < images.size(); ++page) {
            SourceBitmap source;
            makeSource(images[page], options.bits15, source);
            RECTL dest = options.placed ? options.place
                                        : fitRect(images[page].width, images[page].height,
                                                  pageWidth, pageHeight);
            RECTL whole = {0, 0, images[page].width, images[page].height};
            POINTL origin = {0, 0};
            // GDI replays the page's drawing into a band, shifted and clipped to it.
            auto draw = [&](LONG bandTop, bool banded) {
                RECTL shifted = {dest.left, dest.top - bandTop, dest.right, dest.bottom - bandTop};
                RECTL src = whole;
                CLIPOBJ clip{};
                clip.iDComplexity = banded ? DC_RECT : DC_TRIVIAL;
                clip.rclBounds = {0, 0, pageWidth, banded ? surfaceRows : pageHeight};
                return stretchBlt(&surface, &source.so, nullptr, &clip, &source.xlo, nullptr,
                                  &origin, &shifted, &src, nullptr, 3 /* COLORONCOLOR */);
            };
            if (!startPage(&surface)) {
                ok = false;
                failure = "DrvStartPage failed";
                break;
            }
            if (options.bandRows > 0) {
                POINTL at = {0, 0};
                startBanding(&surface, &at);
                for (LONG bands = 0; ok; ++bands) {
                    if (bands > pageHeight + 1 || at.y < 0 || at.y >= pageHeight) {
                        ok = false;
                        failure = "the band loop did not end";
                        break;
                    }
                    LONG top = at.y;
                    draw(top, true);
                    nextBand(&surface, &at);
                    if (at.x == -1 && at.y == -1)
                        break;
                    if (at.y <= top) {
                        ok = false;
                        failure = "the band loop went backwards";
                    }
                }
            } else {
                draw(0, false);
                sendPage(&surface);
            }
            ++result.pages;
            if (options.progress)
                std::fprintf(stderr, "vxprint: page %zu of %zu\n", page + 1, images.size());
        }
        if (ok)
            endDoc(&surface, 0);

        if (pdev)
            plugin->DisablePDEV(&devobj);
        plugin->DisableDriver();
        plugin->Release();
        if (devobj.hPrinter)
            ClosePrinter(devobj.hPrinter);
        if (ok && module.canUnloadNow() != S_OK) {
            ok = false;
            failure = "the plug-in still holds objects after the job";
        }
    }
    if (!ok)
        return discard(failure);
    g_spool = nullptr;
    bool flushed = std::fflush(spool.file) == 0 && fsync(fileno(spool.file)) == 0;
    bool closed = std::fclose(spool.file) == 0;
    spool.file = nullptr;
    if (spool.failed || !flushed || !closed) {
        std::remove(partial.c_str());
        return error = options.output + ": write failed", false;
    }
    if (std::rename(partial.c_str(), options.output.c_str()) != 0) {
        std::remove(partial.c_str());
        return error = options.output + ": " + std::strerror(errno), false;
    }
    result.bytes = spool.bytes;
    result.jobNumber = jobNumberOf(spool.head);
    return true;
}

} // namespace

bool RunPrintJob(const PrintOptions& options, PrintResult& result, std::string& error) {
    try {
        return printJob(options, result, error);
    } catch (const std::bad_alloc&) {
        error = "not enough memory for the job";
    } catch (const std::exception& e) {
        error = e.what();
    }
    result = PrintResult();
    return false;
}
