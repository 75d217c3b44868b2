#include "PrintSession.h"

#include "LoadedPlugin.h"
#include "PageSurface.h"
#include "SavedDevmode.h"
#include "SourceBitmap.h"
#include "SpoolFile.h"
#include "UniDrvDevice.h"
#include "UniDrvFunctions.h"

#include <windows.h>
#include <printoem.h>
#include <vxplatform/state.h>
#include <winddi.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace {

template <typename To, typename From> To functionCast(From fn) {
    return reinterpret_cast<To>(reinterpret_cast<void (*)()>(fn));
}

std::u16string wide(const std::string& text) {
    return VxPlatformFromUtf8(text);
}

PFN pluginHook(const DRVENABLEDATA& ded, ULONG index) {
    for (ULONG i = 0; i < ded.c; ++i)
        if (ded.pdrvfn[i].iFunc == index)
            return ded.pdrvfn[i].pfn;
    return nullptr;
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

// The plug-in's print-job hooks, as its EnableDriver table gives them.
struct JobHooks {
    BOOL(APIENTRY* startDoc)(SURFOBJ*, PWSTR, DWORD) = nullptr;
    BOOL(APIENTRY* startPage)(SURFOBJ*) = nullptr;
    BOOL(APIENTRY* sendPage)(SURFOBJ*) = nullptr;
    BOOL(APIENTRY* startBanding)(SURFOBJ*, POINTL*) = nullptr;
    BOOL(APIENTRY* nextBand)(SURFOBJ*, POINTL*) = nullptr;
    BOOL(APIENTRY* endDoc)(SURFOBJ*, FLONG) = nullptr;
    ULONG(APIENTRY* escape)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID) = nullptr;
    BOOL(APIENTRY* stretchBlt)
    (SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*, RECTL*, RECTL*,
     POINTL*, ULONG) = nullptr;

    // True when every one is hooked.
    bool take(const DRVENABLEDATA& table) {
        auto hook = [&](auto& fn, ULONG index) {
            fn = functionCast<std::remove_reference_t<decltype(fn)>>(pluginHook(table, index));
            return fn != nullptr;
        };
        bool all = hook(startDoc, INDEX_DrvStartDoc);
        all = hook(startPage, INDEX_DrvStartPage) && all;
        all = hook(sendPage, INDEX_DrvSendPage) && all;
        all = hook(startBanding, INDEX_DrvStartBanding) && all;
        all = hook(nextBand, INDEX_DrvNextBand) && all;
        all = hook(endDoc, INDEX_DrvEndDoc) && all;
        all = hook(escape, INDEX_DrvEscape) && all;
        return hook(stretchBlt, INDEX_DrvStretchBlt) && all;
    }
};

// One job from the plug-in's load to its unload, in the order UniDrv, GDI
// and the spooler make the calls. Each step returns false with `failure`
// set; the destructor undoes what was done, whatever step failed.
class PrintJob {
public:
    PrintJob(const PrintOptions& options, LONG pageWidth, LONG pageHeight, SpoolFile& spool)
        : m_options(options), m_pageWidth(pageWidth), m_pageHeight(pageHeight), m_spool(spool) {}
    PrintJob(const PrintJob&) = delete;
    PrintJob& operator=(const PrintJob&) = delete;
    ~PrintJob() { end(); }

    bool loadPlugin();
    bool prepareDevmodes();
    bool enableDevice();
    bool startDocument();
    // Decodes the page's image and prints it.
    bool printPage(const std::string& imagePath);
    bool endDocument();
    // Disables the device and the driver and releases the plug-in; false
    // when the plug-in still holds objects afterwards.
    bool end();

    std::string failure;

private:
    bool fail(const std::string& why) {
        if (failure.empty())
            failure = why;
        return false;
    }
    bool spoolIntact() { return !m_spool.failed() || fail(m_spool.failure()); }
    // A page hook that returned FALSE, called with the last error cleared:
    // the plug-in sets ERROR_NOT_ENOUGH_MEMORY when it ran out of memory.
    bool pageHookFailed(const char* hook) {
        return fail(GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? "not enough memory for the job"
                                                              : std::string(hook) + " failed");
    }
    bool draw(const SourceBitmap& source, const RECTL& dest, LONG bandTop, bool banded);

    const PrintOptions& m_options;
    const LONG m_pageWidth, m_pageHeight;
    SpoolFile& m_spool;

    std::optional<LoadedPlugin> m_module;
    IPrintOemUni* m_plugin = nullptr;
    UniDrvServices m_services;
    DEVMODEW m_publicDM{};
    std::vector<BYTE> m_privateDM;
    DRVENABLEDATA m_pluginTable{};
    bool m_driverEnabled = false;
    std::optional<UniDrvDevice> m_device;
    GDIINFO m_gdi{};
    DEVINFO m_devinfo{};
    PDEVOEM m_pdev = nullptr;
    JobHooks m_hooks;
    std::optional<PageSurface> m_surface;
    bool m_ended = false;
};

bool PrintJob::loadPlugin() {
    m_module.emplace(m_options.plugin.empty() ? VXDICOM_GDI_DEFAULT_PATH : m_options.plugin);
    if (!m_module->ok())
        return fail("cannot load the plug-in: " + m_module->error());
    m_module->attach();
    IClassFactory* factory = nullptr;
    if (m_module->getClassObject(kRenderPluginClsid, IID_IClassFactory,
                                 reinterpret_cast<void**>(&factory)) != S_OK ||
        !factory)
        return fail("the plug-in has no class factory for its class id");
    HRESULT created =
        factory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&m_plugin));
    factory->Release();
    if (created != S_OK || !m_plugin) {
        m_plugin = nullptr;
        return fail("the plug-in object cannot be created");
    }
    DWORD signature = 0, needed = 0;
    m_plugin->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed);
    m_plugin->PublishDriverInterface(&m_services);
    return true;
}

// The private devmode: size, defaults, a saved devmode, the --set fields,
// then the plug-in's merge, as UniDrv builds it for the job.
bool PrintJob::prepareDevmodes() {
    OEMDMPARAM param{};
    param.cbSize = sizeof param;
    m_plugin->DevMode(OEMDM_SIZE, &param);
    size_t dmSize = std::max<size_t>(param.cbBufSize, sizeof(DicomDevmode));
    m_privateDM.assign(dmSize, 0);
    std::vector<BYTE> userDM(dmSize, 0);
    m_publicDM.dmSize = sizeof m_publicDM;
    m_publicDM.dmDriverExtra = static_cast<WORD>(param.cbBufSize);
    m_publicDM.dmFields = DM_ORIENTATION | DM_COPIES | DM_COLLATE | DM_COLOR;
    m_publicDM.dmOrientation = m_options.landscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    m_publicDM.dmCopies = static_cast<SHORT>(m_options.copies);
    m_publicDM.dmCollate = m_options.collate ? DMCOLLATE_TRUE : DMCOLLATE_FALSE;
    m_publicDM.dmColor = m_options.color ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME;
    param.pPublicDMIn = param.pPublicDMOut = &m_publicDM;
    param.pOEMDMOut = m_privateDM.data();
    m_plugin->DevMode(OEMDM_DEFAULT, &param);
    userDM = m_privateDM;
    if (!m_options.devmodeFile.empty()) {
        // A saved devmode (as vxui writes one) comes in as UniDrv hands
        // the stored one in: merged over the defaults, as far as it goes.
        std::vector<BYTE> saved;
        std::string why;
        if (!ReadSavedDevmode(m_options.devmodeFile, dmSize, saved, why))
            return fail(why);
        OverlaySavedDevmode(saved, userDM);
    }
    std::string ignored; // the values were checked with the options
    for (const auto& [field, value] : m_options.settings)
        ApplyDevmodeSetting(field, value, reinterpret_cast<DicomDevmode*>(userDM.data()), ignored);
    param.pOEMDMIn = userDM.data();
    param.pOEMDMOut = m_privateDM.data();
    m_plugin->DevMode(OEMDM_MERGE, &param);
    return true;
}

// The driver, the printer's device context and the plug-in's device, and
// the one surface of the job.
bool PrintJob::enableDevice() {
    m_plugin->EnableDriver(PRINTER_OEMINTF_VERSION, sizeof m_pluginTable, &m_pluginTable);
    m_driverEnabled = true;
    std::u16string printerName = wide(m_options.printer);
    m_device.emplace(printerName, m_privateDM.data(), &m_spool);
    m_device->publicDM = m_publicDM;
    m_device->options = m_options.features;

    const std::vector<DRVFN>& unidrv = UniDrvFunctions();
    DRVENABLEDATA unidrvTable{PRINTER_OEMINTF_VERSION, static_cast<ULONG>(unidrv.size()),
                              const_cast<DRVFN*>(unidrv.data())};
    m_gdi.ulVersion = 0x5000;
    m_gdi.ulHorzRes = static_cast<ULONG>(m_pageWidth);
    m_gdi.ulVertRes = static_cast<ULONG>(m_pageHeight);
    m_gdi.cBitsPixel = 24;
    m_gdi.cPlanes = 1;
    m_gdi.ulLogPixelsX = m_gdi.ulLogPixelsY = static_cast<ULONG>(m_options.dpi);
    if (m_plugin->EnablePDEV(&m_device->devobj, printerName.data(), 0, nullptr, sizeof m_gdi,
                             &m_gdi, sizeof m_devinfo, &m_devinfo, &unidrvTable, &m_pdev) != S_OK ||
        !m_pdev) {
        m_pdev = nullptr;
        return fail("the plug-in refused the device");
    }
    m_device->devobj.pdevOEM = m_pdev;
    if (!m_hooks.take(m_pluginTable))
        return fail("the plug-in does not hook the print-job functions");
    LONG rows =
        m_options.bandRows > 0 ? std::min<LONG>(m_options.bandRows, m_pageHeight) : m_pageHeight;
    m_surface.emplace(&m_device->devobj, m_pageWidth, rows);
    return true;
}

// DrvStartDoc, then the escapes the application sends before its first page.
bool PrintJob::startDocument() {
    SURFOBJ* surface = m_surface->so();
    std::u16string document = wide(
        m_options.document.empty() ? std::filesystem::path(m_options.images[0]).filename().string()
                                   : m_options.document);
    if (!m_hooks.startDoc(surface, document.data(), m_options.jobId))
        return fail("DrvStartDoc failed");
    if (m_options.bits15) {
        char text[] = "image:15-bpp";
        m_hooks.escape(surface, PASSTHROUGH, sizeof text, text, 0, nullptr);
    }
    if (!m_options.width.empty()) {
        std::string text = "width:" + m_options.width;
        m_hooks.escape(surface, PASSTHROUGH, static_cast<ULONG>(text.size()), text.data(), 0,
                       nullptr);
    }
    return spoolIntact();
}

// The page's one DrvStretchBlt, as GDI replays it into the page or into a
// band: shifted to the band's top and clipped to it.
bool PrintJob::draw(const SourceBitmap& source, const RECTL& dest, LONG bandTop, bool banded) {
    RECTL shifted = {dest.left, dest.top - bandTop, dest.right, dest.bottom - bandTop};
    RECTL src = {0, 0, source.so.sizlBitmap.cx, source.so.sizlBitmap.cy};
    POINTL origin = {0, 0};
    CLIPOBJ clip{};
    clip.iDComplexity = banded ? DC_RECT : DC_TRIVIAL;
    clip.rclBounds = {0, 0, m_pageWidth, banded ? m_surface->rows() : m_pageHeight};
    return m_hooks.stretchBlt(m_surface->so(), const_cast<SURFOBJ*>(&source.so), nullptr, &clip,
                              const_cast<XLATEOBJ*>(&source.xlo), nullptr, &origin, &shifted, &src,
                              nullptr, 3 /* COLORONCOLOR */);
}

bool PrintJob::printPage(const std::string& imagePath) {
    SURFOBJ* surface = m_surface->so();
    SourceBitmap source;
    RECTL dest;
    {
        // Decoded when its page comes, and let go once the page's bitmap
        // holds it: a job holds one image at a time.
        HostImage image;
        std::string why;
        if (!LoadHostImage(imagePath, image, why))
            return fail(imagePath + ": " + why);
        MakeSourceBitmap(image, m_options.bits15, source);
        dest = m_options.placed ? m_options.place
                                : FitOnPage(image.width, image.height, m_pageWidth, m_pageHeight);
    }
    if (!m_hooks.startPage(surface))
        return fail("DrvStartPage failed");
    if (m_options.bandRows <= 0) {
        draw(source, dest, 0, false);
        SetLastError(ERROR_SUCCESS);
        if (!m_hooks.sendPage(surface))
            return spoolIntact() && pageHookFailed("DrvSendPage");
        return spoolIntact();
    }
    POINTL at = {0, 0};
    m_hooks.startBanding(surface, &at);
    for (LONG bands = 0;; ++bands) {
        if (bands > m_pageHeight + 1 || at.y < 0 || at.y >= m_pageHeight)
            return fail("the band loop did not end");
        LONG top = at.y;
        draw(source, dest, top, true);
        SetLastError(ERROR_SUCCESS);
        if (!m_hooks.nextBand(surface, &at))
            return spoolIntact() && pageHookFailed("DrvNextBand");
        if (!spoolIntact())
            return false;
        if (at.x == -1 && at.y == -1)
            return true;
        if (at.y <= top)
            return fail("the band loop went backwards");
    }
}

bool PrintJob::endDocument() {
    if (!m_hooks.endDoc(m_surface->so(), 0))
        return spoolIntact() && fail("DrvEndDoc failed");
    return spoolIntact();
}

bool PrintJob::end() {
    if (m_ended)
        return failure.empty();
    m_ended = true;
    if (m_plugin) {
        if (m_pdev)
            m_plugin->DisablePDEV(&m_device->devobj);
        if (m_driverEnabled)
            m_plugin->DisableDriver();
        m_plugin->Release();
    }
    m_device.reset();
    if (m_plugin && failure.empty() && m_module->canUnloadNow() != S_OK)
        fail("the plug-in still holds objects after the job");
    m_plugin = nullptr;
    m_module.reset();
    return failure.empty();
}

bool printJob(const PrintOptions& options, PrintResult& result, std::string& error) {
    result = PrintResult();
    if (!ValidatePrintOptions(options, error))
        return false;
    // Every image's header is checked before anything is printed; the
    // samples are decoded page by page.
    for (const std::string& image : options.images) {
        std::string why;
        if (!CheckHostImageHeader(image, why))
            return error = image + ": " + why, false;
    }
    LONG pageWidth = 0, pageHeight = 0;
    if (!PageSizeOf(options, pageWidth, pageHeight, error) ||
        !InstallPrinterFiles(options.printer, error))
        return false;

    SpoolFile spool;
    PrintJob job(options, pageWidth, pageHeight, spool);
    // The plug-in is loaded before the spool file is opened: a module that
    // cannot be loaded leaves no file behind.
    if (!job.loadPlugin()) {
        job.end();
        return error = job.failure, false;
    }
    if (!spool.open(options.output, error))
        return false;
    bool ok = job.prepareDevmodes() && job.enableDevice() && job.startDocument();
    const size_t pages = options.images.size();
    for (size_t page = 0; ok && page < pages; ++page) {
        ok = job.printPage(options.images[page]);
        result.pages += ok;
        if (ok && options.progress)
            std::fprintf(stderr, "vxprint: page %zu of %zu\n", page + 1, pages);
    }
    ok = ok && job.endDocument();
    if (!job.end() || !ok) {
        error = job.failure;
        result = PrintResult();
        return false;
    }
    if (!spool.commit(error)) {
        result = PrintResult();
        return false;
    }
    result.bytes = spool.bytes();
    result.jobNumber = jobNumberOf(spool.head());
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
