/*
 * Turns a print job into a stream of tagged records and hands the bytes to the spooler through the
 * DrvWriteSpoolBuf callback. A table gives each record's tags and payload size, and one writer
 * sends the header and, if it has one, the payload. Where a payload is made of several values, the
 * header goes out first and the caller sends exactly the announced bytes after it, so the order of
 * writes is the format itself. The job header, page header, data block header and end records are
 * separate calls that read their settings afresh from the devmode and the device record. No state
 * is kept here between calls.
 */
#include "PV_Tessera.h"

#include "PV_Config.h"
#include "PV_DriverFiles.h"
#include "PV_EventLog.h"
#include "PV_SafeString.h"

#include <crtfiles.h>
#include <io.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// Indexed directly by TesseraCommandId, so the rows must stay in the order of the ids. Both names
// are padded with spaces to eight characters because exactly eight bytes of each are sent. The
// last column is the payload size in bytes; kTesseraText means the size is measured from the text
// at write time.
const TesseraCommandDef TesseraCommandTable[kTesseraCommandCount] = {
    {"Mnd", "BgnJob  ", "Print   ", 8},
    {"Skp", "SrtJbDef", "Setup   ", 0},
    {"Mnd", "JbDrvTtl", "        ", kTesseraText},
    {"Mnd", "JbPrtTtl", "        ", kTesseraText},
    {"Mnd", "JbImpUID", "        ", kTesseraText},
    {"Mnd", "JbImpNam", "        ", kTesseraText},
    {"Mnd", "JbIPAddr", "        ", kTesseraText},
    {"Mnd", "JbPortNo", "        ", 2},
    {"Skp", "JbCopies", "        ", 4},
    {"Skp", "PgCopies", "        ", 4},
    {"Mnd", "JbPrty  ", "        ", kTesseraText},
    {"Mnd", "PgMedia ", "Type    ", kTesseraText},
    {"Mnd", "PgMedia ", "DestStd ", 12},
    {"Skp", "StpJbDef", "        ", 0},
    {"Skp", "PgLayout", "        ", kTesseraText},
    {"Skp", "PgRotate", "None    ", 0},
    {"Skp", "PgRotate", "90CCW   ", 0},
    {"Mnd", "ImSpec  ", "Size    ", 16},
    {"Mnd", "ImSpec  ", "Color   ", 20},
    {"Skp", "ImSpec  ", "BitsAloc", 2},
    {"Skp", "ImSpec  ", "HighBit ", 2},
    {"Skp", "ImSpec  ", "AspRatio", 4},
    {"Skp", "PgMagTyp", "        ", kTesseraText},
    {"Skp", "PgFill  ", "Density ", kTesseraText},
    {"Skp", "ImFill  ", "Density ", kTesseraText},
    {"Skp", "PgDens  ", "Min     ", 2},
    {"Skp", "PgDens  ", "Max     ", 2},
    {"Skp", "PgTrim  ", "        ", kTesseraText},
    {"Skp", "ImPositn", "Specify ", 8},
    {"Skp", "ImPolrty", "        ", kTesseraText},
    {"Skp", "ImScale ", "Behavior", kTesseraText},
    {"Skp", "ImSpec  ", "PixelRep", 2},
    {"Skp", "ImScale ", "XDim    ", 4},
    {"Skp", "PgMedia ", "UniName ", kTesseraText},
    {"Mnd", "BgnLPage", "Normal  ", 4},
    {"Mnd", "EndLPage", "        ", 0},
    {"Mnd", "EndJob  ", "        ", 0},
    {"Skp", "JbID    ", "JobName ", kTesseraText},
    {"Skp", "JbID    ", "JobNum  ", 4},
};

namespace {

// The signature record: the shape of a record, its length as 8 hex digits.
constexpr char kSignature[] = "\x1bMndTESSERA V001.00100000020545072696E74657242696E496E74656C";
// The job header sends this text with a literal count of 60; the subtracted byte is the
// terminator, which must not reach the stream.
static_assert(sizeof kSignature - 1 == 60);

// The literal is split after the escape because F is a hex digit: joined, it would be read as part
// of \x1b.
constexpr char kPlutHeader[] = "\x1b"
                               "FlsPLUT            ";
constexpr char kDataHeader[] = "\x1b"
                               "FlsData    Block   ";
// 20 bytes are the escape, the three-character class and two names of eight, the same start
// TesseraWriteCommand gives a record. An 8-byte length has to follow.
static_assert(sizeof kPlutHeader - 1 == 20 && sizeof kDataHeader - 1 == 20);

// The presentation LUT goes to the spooler in pieces of this size.
constexpr size_t kPlutPiece = 128;

// Closes a file of the runtime's low-level functions on every return.
struct FileCloser {
    int fd;
    ~FileCloser() { _close(fd); }
};

// Indexed by the device record's paperIndex. TesseraWritePageHeader checks the index against a
// literal 15, so a change in the number of entries must be made there too.
constexpr const WCHAR* kFilmNames[] = {u"8INX10IN",  u"8_5INX11IN", u"8_5INX12IN", u"10INX12IN",
                                       u"10INX14IN", u"11INX14IN",  u"11INX17IN",  u"14INX14IN",
                                       u"14INX17IN", u"24CMX24CM",  u"24CMX30CM",  u"35CMX35CM",
                                       u"35CMX43CM", u"A3",         u"A4"};

// Public devmode values with the defaults a missing record stands for.
struct PublicSettings {
    SHORT copies = 1;
    SHORT collate = 0;
    SHORT orientation = DMORIENT_PORTRAIT;
};

PublicSettings publicSettings(PDEVOBJ pdevobj) {
    PublicSettings settings;
    if (pdevobj && pdevobj->pPublicDM) {
        settings.copies = pdevobj->pPublicDM->dmCopies;
        settings.collate = pdevobj->pPublicDM->dmCollate;
        settings.orientation = pdevobj->pPublicDM->dmOrientation;
    }
    return settings;
}

// A list text copied into its bounded buffer before it is written.
template <size_t N> void writeListText(SURFOBJ* pso, TesseraCommandId id, const WCHAR* text) {
    WCHAR buffer[N];
    SafeCopyW(buffer, N, text, __LINE__, __FILE__);
    TesseraWriteCommand(pso, id, buffer);
}

// A devmode text field, read at most to its own width: a stored record whose
// field lacks its terminator must not send the fields after it.
template <size_t N>
void writeFieldText(SURFOBJ* pso, TesseraCommandId id, const WCHAR (&field)[N]) {
    // N is deduced from the field's own array, so the copy has room for as many characters as the
    // field.
    WCHAR buffer[N];
    SafeCopyW(buffer, N, field, __LINE__, __FILE__);
    TesseraWriteCommand(pso, id, buffer);
}

// Sends four bytes with no header, for payloads put together after a record was announced with a
// null payload.
void writeInt32(PDEVOBJ pdevobj, int32_t value) {
    SpoolWrite(pdevobj, &value, sizeof value);
}

std::u16string decimal(int value) {
    // The longest int, -2147483648, needs 11 characters and a terminator, so 16 always suffice.
    char digits[16];
    std::snprintf(digits, sizeof digits, "%d", value);
    std::u16string text;
    for (const char* p = digits; *p; ++p)
        text += static_cast<char16_t>(*p);
    return text;
}

// Width_Value x 65536, truncated toward zero; out-of-range values saturate.
int32_t fixedWidth(FLOAT value) {
    // The result is 16.16 fixed point: 1.5 gives 98304. Computing in double keeps the scaled value
    // exact.
    double scaled = static_cast<double>(value) * 65536.0;
    // NaN fails both range tests below and would reach the integer conversion, which is undefined
    // for it.
    if (std::isnan(scaled))
        return 0;
    // Converting a double outside the int32 range is undefined, so the limits, infinities
    // included, are dealt with before the cast.
    if (scaled >= 2147483647.0)
        return INT32_MAX;
    if (scaled <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(scaled);
}

} // namespace

// The 15-bit setting wins over colour support, so a colour device in that mode still gets one
// value a pixel. With neither record present the page is grey.
PixelMode PagePixelMode(PDEVOBJ pdevobj) {
    DicomDevmode* devmode = DevmodeOf(pdevobj);
    DicomPdev* pdev = PdevOf(pdevobj);
    if (devmode && devmode->Image_15bpp)
        return PixelMode::Bits15;
    if (pdev && pdev->colorSupport)
        return PixelMode::Colour;
    return PixelMode::Grey;
}

int BytesPerPixel(PixelMode mode) {
    switch (mode) {
    case PixelMode::Bits15:
        return 2;
    case PixelMode::Colour:
        return 3;
    default:
        return 1;
    }
}

// A missing link in the pointer chain drops the write silently, so callers need not check pdevobj
// first.
void SpoolWrite(PDEVOBJ pdevobj, const void* bytes, DWORD count) {
    if (!pdevobj || !pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvWriteSpoolBuf)
        return;
    pdevobj->pDrvProcs->DrvWriteSpoolBuf(pdevobj, const_cast<void*>(bytes), count);
}

// Sends each value as its own two-byte write; a count of zero or less sends nothing.
void SpoolWriteEachWord(PDEVOBJ pdevobj, const WORD* values, LONG count) {
    if (!pdevobj || !pdevobj->pDrvProcs || !pdevobj->pDrvProcs->DrvWriteSpoolBuf)
        return;
    // Looked up once: the call runs once per pixel of a 15-bit page.
    const auto write = pdevobj->pDrvProcs->DrvWriteSpoolBuf;
    for (LONG i = 0; i < count; ++i)
        write(pdevobj, const_cast<WORD*>(values + i), 2);
}

// Sends a 28-byte header (1 + 3 + 8 + 8 + 8) and then the payload. With a null payload a
// fixed-size record still announces its table length, and the caller must send exactly that many
// bytes next. An id outside the table writes nothing.
void TesseraWriteCommand(SURFOBJ* pso, TesseraCommandId id, const void* payload) {
    if (id < 0 || id >= kTesseraCommandCount)
        return;
    PDEVOBJ pdevobj = DevobjOf(pso);
    const TesseraCommandDef& def = TesseraCommandTable[id];
    int64_t length = def.length;
    // Text is counted in bytes without its terminator: "MED" gives 6. A null text gives a record
    // of length 0.
    if (length == kTesseraText)
        length = payload ? static_cast<int64_t>(wcslen(static_cast<const WCHAR*>(payload))) * 2 : 0;
    // Piece by piece, as the record is laid out; nothing is gathered here.
    const char escape = 0x1B;
    SpoolWrite(pdevobj, &escape, 1);
    SpoolWrite(pdevobj, def.commandClass, 3);
    SpoolWrite(pdevobj, def.name, 8);
    SpoolWrite(pdevobj, def.subName, 8);
    SpoolWrite(pdevobj, &length, sizeof length);
    if (payload && length > 0)
        SpoolWrite(pdevobj, payload, static_cast<DWORD>(length));
}

void TesseraWriteJobHeader(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    DicomDevmode* devmode = DevmodeOf(pdevobj);
    if (!pdev || !devmode)
        return;
    PublicSettings settings = publicSettings(pdevobj);

    SpoolWrite(pdevobj, kSignature, 60);
    TesseraWriteCommand(pso, kTcBgnJob, nullptr);
    // These are the 8 payload bytes the BgnJob record has just announced.
    SpoolWrite(pdevobj, "V001.000", 8);
    TesseraWriteCommand(pso, kTcSrtJbDef, nullptr);
    writeFieldText(pso, kTcJbDrvTtl, devmode->Driver_AE_Title);
    writeFieldText(pso, kTcJbPrtTtl, devmode->Printer_AE_Title);
    writeFieldText(pso, kTcJbImpUID, devmode->Implementation_UID);
    writeFieldText(pso, kTcJbImpNam, devmode->Implementation_Name);
    // Both cases fill the same record, with either the address or the network printer name.
    if (devmode->IP_Address_Flag)
        writeFieldText(pso, kTcJbIPAddr, devmode->IP_Address);
    else
        writeFieldText(pso, kTcJbIPAddr, devmode->Network_Printer_Name);

    WCHAR portText[8];
    WCHAR defaultPort[8];
    // The devmode's port is the default handed to the ini lookup, which is keyed by the printer
    // name.
    SafeCopyW(defaultPort, 8, devmode->Port_Number, __LINE__, __FILE__);
    ReadDriverIniText(kPrinterIniFile, pdev->printerName, u"Port_Number", defaultPort, portText, 8);
    int32_t port = _wtoi(portText);
    // The table gives this record 2 bytes, so the low half of the little-endian int32 is sent:
    // port 104 goes out as the bytes 104, 0.
    TesseraWriteCommand(pso, kTcJbPortNo, &port);

    // Widened from SHORT because both copy records read 4 bytes from the pointer.
    int32_t copies = settings.copies;
    TesseraWriteCommand(pso, settings.collate ? kTcJbCopies : kTcPgCopies, &copies);

    writeListText<64>(pso, kTcJbPrty,
                      devmode->Print_Priority == 1   ? u"MED"
                      : devmode->Print_Priority == 2 ? u"HIGH"
                                                     : u"LOW");
    writeListText<64>(pso, kTcPgMediaType,
                      pdev->mediaType == 1   ? u"BLUE FILM"
                      : pdev->mediaType == 2 ? u"PAPER"
                                             : u"CLEAR FILM");

    // Announces 12 bytes, made up of the 8-character bin name and the 4-byte tray number written
    // below.
    TesseraWriteCommand(pso, kTcPgMediaDestStd, nullptr);
    char bin[64];
    // Each name must fill exactly 8 characters, hence the padded BIN. Code 0 is the magazine, 2 to
    // 10 are bins, and other codes, 1 among them, give PROCESOR.
    SafeCopyA(bin, sizeof bin,
              pdev->binCode == 0                            ? "MAGAZINE"
              : (pdev->binCode >= 2 && pdev->binCode <= 10) ? "BIN     "
                                                            : "PROCESOR",
              __LINE__, __FILE__);
    SpoolWrite(pdevobj, bin, 8);
    writeInt32(pdevobj, pdev->trayNumber);

    TesseraWriteCommand(pso, kTcJbIDJobName, pdev->documentName);
    int32_t jobNumber = pdev->internalJobNumber;
    TesseraWriteCommand(pso, kTcJbIDJobNum, &jobNumber);
    // The table block belongs inside the job definition, before StpJbDef closes it. If it is
    // switched off or cannot be read, the job goes on without it.
    TesseraDownloadPlut(pso);
    TesseraWriteCommand(pso, kTcStpJbDef, nullptr);
}

// Gives the whole file or false with `bytes` empty. An empty regular file succeeds with no bytes;
// one above kMaxPlutBytes is refused before it is opened.
bool ReadPlutFile(const WCHAR* path, std::vector<char>& bytes) {
    bytes.clear();
    // The kind before the open: opening a FIFO for reading waits for a writer.
    struct _stat named {};
    if (_wstat(path, &named) != 0 || (named.st_mode & _S_IFMT) != _S_IFREG || named.st_size < 0 ||
        named.st_size > kMaxPlutBytes)
        return false;
    const int fd = _wopen(path, _O_RDONLY | _O_BINARY);
    if (fd < 0)
        return false;
    const FileCloser closer{fd};
    // The file opened must be the one looked at.
    struct _stat32 opened {};
    if (_fstat32(fd, &opened) != 0 || (opened.st_mode & _S_IFMT) != _S_IFREG ||
        opened.st_size != named.st_size)
        return false;
    const size_t size = static_cast<size_t>(opened.st_size);
    try {
        bytes.resize(size + 1); // one byte more shows a file longer than its status says
    } catch (const std::bad_alloc&) {
        return false;
    }
    size_t got = 0;
    // _read may return less than asked, so the loop runs until the buffer is full, the file ends
    // (0) or a read fails (-1). For a file of 100 bytes the buffer is 101, and only a total of 100
    // passes the check below.
    while (got < bytes.size()) {
        const int n = _read(fd, bytes.data() + got, static_cast<unsigned>(bytes.size() - got));
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    // A failed read, or a system pseudo-file stating a size its contents do
    // not have.
    if (got != size) {
        bytes.clear();
        return false;
    }
    // Drops the spare byte, so the vector's size is the file's length.
    bytes.resize(size);
    return true;
}

void TesseraDownloadPlut(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomDevmode* devmode = DevmodeOf(pdevobj);
    if (!devmode || !devmode->Apply_PLUT)
        return;
    WCHAR path[MAX_PATH];
    SafeCopyW(path, MAX_PATH, devmode->PLUT_File, __LINE__, __FILE__);
    // Read whole before the block starts, so that its length is always the
    // number of bytes that follow it.
    std::vector<char> bytes;
    if (!ReadPlutFile(path, bytes)) {
        ReportPlutOpenFailed(path);
        return;
    }
    const int64_t size = static_cast<int64_t>(bytes.size());
    SpoolWrite(pdevobj, kPlutHeader, 20);
    SpoolWrite(pdevobj, &size, sizeof size);
    // The last piece may be shorter: 300 bytes go out as 128, 128 and 44. An empty file sends just
    // the header and a length of 0.
    for (size_t at = 0; at < bytes.size(); at += kPlutPiece)
        SpoolWrite(pdevobj, bytes.data() + at,
                   static_cast<DWORD>(std::min(kPlutPiece, bytes.size() - at)));
}

// Describes the page's image, then opens the page with BgnLPage as the last record. Sizes and
// pixel layout come from the same PagePixelMode and BytesPerPixel, which the pixel data that
// follows must match.
void TesseraWritePageHeader(SURFOBJ* pso) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    DicomPdev* pdev = PdevOf(pdevobj);
    DicomDevmode* devmode = DevmodeOf(pdevobj);
    if (!pdev || !devmode)
        return;
    PixelMode mode = PagePixelMode(pdevobj);
    int32_t width = static_cast<int32_t>(pdev->gdiInfo.ulHorzRes);
    int32_t height = static_cast<int32_t>(pdev->gdiInfo.ulVertRes);
    // In the 15-bit mode each value sits in a 16-bit word with 12 bits used, so the highest bit is
    // number 11; otherwise 8 bits are used and it is number 7.
    int32_t bitsAllocated = mode == PixelMode::Bits15 ? 16 : 8;
    int32_t bitsStored = mode == PixelMode::Bits15 ? 12 : 8;
    int32_t highBit = mode == PixelMode::Bits15 ? 11 : 7;
    BYTE colourCode = mode == PixelMode::Colour ? 2 : 1;
    // Rows have no padding: 1000 pixels take 1000 bytes in grey, 2000 in the 15-bit mode and 3000
    // in colour.
    int32_t rowBytes = width * BytesPerPixel(mode);

    writeListText<32>(pso, kTcPgLayout, u"STANDARD\\1,1");
    TesseraWriteCommand(pso,
                        publicSettings(pdevobj).orientation == DMORIENT_PORTRAIT ? kTcPgRotateNone
                                                                                 : kTcPgRotate90CCW,
                        nullptr);

    // The announced 16 bytes are the four int32 values written next; leaving one out would shift
    // everything after it in the stream.
    TesseraWriteCommand(pso, kTcImSpecSize, nullptr);
    writeInt32(pdevobj, width);
    writeInt32(pdevobj, height);
    writeInt32(pdevobj, rowBytes);
    writeInt32(pdevobj, 0);

    TesseraWriteCommand(pso, kTcImSpecColor, nullptr);
    // Four binary bytes and sixteen spaces make up the 20 bytes announced.
    BYTE colour[20] = {static_cast<BYTE>(bitsStored), 0, 0, colourCode};
    std::memset(colour + 4, ' ', 16);
    SpoolWrite(pdevobj, colour, sizeof colour);

    // Both values are int32, but the table sends 2 bytes of each, the low half on a little-endian
    // machine.
    TesseraWriteCommand(pso, kTcImSpecBitsAloc, &bitsAllocated);
    TesseraWriteCommand(pso, kTcImSpecHighBit, &highBit);

    TesseraWriteCommand(pso, kTcImSpecAspRatio, nullptr);
    const uint16_t aspect[2] = {1, 1};
    SpoolWrite(pdevobj, aspect, sizeof aspect);

    writeListText<32>(pso, kTcPgMagTyp,
                      devmode->Magnification_Type == 0   ? u"BILINEAR"
                      : devmode->Magnification_Type == 1 ? u"CUBIC"
                      : devmode->Magnification_Type == 2 ? u"REPLICATE"
                                                         : u"NONE");
    // -2 and -1 stand for the two named densities; another value is sent as decimal text, 150 as
    // "150". The string is kept in a local because two records use it.
    std::u16string density = devmode->Border_Density == -2   ? u"BLACK"
                             : devmode->Border_Density == -1 ? u"WHITE"
                                                             : decimal(devmode->Border_Density);
    writeListText<32>(pso, kTcPgFillDensity, density.c_str());
    writeListText<32>(pso, kTcImFillDensity, density.c_str());
    TesseraWriteCommand(pso, kTcPgDensMin, &devmode->Min_Density);
    TesseraWriteCommand(pso, kTcPgDensMax, &devmode->Max_Density);
    writeListText<32>(pso, kTcImPolrty, pdev->polarity == 1 ? u"REVERSE" : u"NORMAL");

    TesseraWriteCommand(pso, kTcImSpecPixelRep, nullptr);
    const uint16_t pixelRep = 0;
    SpoolWrite(pdevobj, &pixelRep, sizeof pixelRep);

    TesseraWriteCommand(pso, kTcImScaleXDim, nullptr);
    writeInt32(pdevobj, fixedWidth(devmode->Width_Value));

    // An index outside the table falls back to 35CMX43CM.
    int index = pdev->paperIndex;
    writeListText<32>(pso, kTcPgMediaUniName,
                      (index >= 0 && index < 15) ? kFilmNames[index] : u"35CMX43CM");
    int32_t page = pdev->pageCount;
    TesseraWriteCommand(pso, kTcBgnLPage, &page);
}

// Starts the image block; the caller must follow it with exactly width x rows x bytesPerPixel
// bytes of pixels.
void TesseraWriteDataBlockHeader(SURFOBJ* pso, LONG width, LONG rows, int bytesPerPixel) {
    PDEVOBJ pdevobj = DevobjOf(pso);
    SpoolWrite(pdevobj, kDataHeader, 20);
    // The cast comes first so the whole product is computed in 64 bits. The 8 added bytes are the
    // label written below: 1000 x 10 pixels of 3 bytes give 30008.
    int64_t length = static_cast<int64_t>(bytesPerPixel) * width * rows + 8;
    SpoolWrite(pdevobj, &length, sizeof length);
    SpoolWrite(pdevobj, "Image   ", 8);
}

// A bare header with length 0, closing the page that BgnLPage opened.
void TesseraWriteEndPage(SURFOBJ* pso) {
    TesseraWriteCommand(pso, kTcEndLPage, nullptr);
}

void TesseraWriteEndJob(SURFOBJ* pso) {
    TesseraWriteCommand(pso, kTcEndJob, nullptr);
}
