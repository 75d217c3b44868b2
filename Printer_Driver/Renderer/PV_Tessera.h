// The Tessera print-job stream: the command table and the writers of the
// job header (with the presentation LUT), page header, data-block header and
// end records. Every piece goes straight to UniDrv's DrvWriteSpoolBuf of the
// surface's device object; nothing is buffered and the written counts are
// not examined.
//
// Record: ESC, class (3), name (8), sub-name (8), int64 length, payload.
#pragma once

#include "DicomPdev.h"

#include <windows.h>
#include <winddi.h>

#include <cstdint>
#include <vector>

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the stream's integers and texts are written from memory, little-endian");

enum TesseraCommandId : int {
    kTcBgnJob = 0,
    kTcSrtJbDef,
    kTcJbDrvTtl,
    kTcJbPrtTtl,
    kTcJbImpUID,
    kTcJbImpNam,
    kTcJbIPAddr,
    kTcJbPortNo,
    kTcJbCopies,
    kTcPgCopies,
    kTcJbPrty,
    kTcPgMediaType,
    kTcPgMediaDestStd,
    kTcStpJbDef,
    kTcPgLayout,
    kTcPgRotateNone,
    kTcPgRotate90CCW,
    kTcImSpecSize,
    kTcImSpecColor,
    kTcImSpecBitsAloc,
    kTcImSpecHighBit,
    kTcImSpecAspRatio,
    kTcPgMagTyp,
    kTcPgFillDensity,
    kTcImFillDensity,
    kTcPgDensMin,
    kTcPgDensMax,
    kTcPgTrim,
    kTcImPositnSpecify,
    kTcImPolrty,
    kTcImScaleBehavior,
    kTcImSpecPixelRep,
    kTcImScaleXDim,
    kTcPgMediaUniName,
    kTcBgnLPage,
    kTcEndLPage,
    kTcEndJob,
    kTcJbIDJobName,
    kTcJbIDJobNum,
    kTesseraCommandCount
};

inline constexpr int64_t kTesseraText = -1; // a variable UTF-16 text payload

struct TesseraCommandDef {
    char commandClass[4];
    char name[9];
    char subName[9];
    int64_t length;
};

extern const TesseraCommandDef TesseraCommandTable[kTesseraCommandCount];

// Pixel mode of a page: 15-bit when the devmode's Image_15bpp is set, else
// colour when the model supports it, else grey.
enum class PixelMode { Grey, Colour, Bits15 };
PixelMode PagePixelMode(PDEVOBJ pdevobj);
// Bytes per pixel in the data blocks: 1, 3 or 2.
int BytesPerPixel(PixelMode mode);

// Writes bytes to UniDrv's spool; nothing when the device has no writer.
void SpoolWrite(PDEVOBJ pdevobj, const void* bytes, DWORD count);
// The values in order, each in its own DrvWriteSpoolBuf call of two bytes,
// as the 15-bit band data goes to the spooler.
void SpoolWriteEachWord(PDEVOBJ pdevobj, const WORD* values, LONG count);

// Writes the record header, one spool write per piece (escape, class, name,
// sub-name, length), and, when payload is given, the payload: the
// entry's fixed length from the start of the value, or for a text entry the
// UTF-16 text up to its terminator (a null text has length 0).
void TesseraWriteCommand(SURFOBJ* pso, TesseraCommandId id, const void* payload);
void TesseraWriteJobHeader(SURFOBJ* pso);
// Only when Apply_PLUT is set: the block header, the file's length and its
// bytes in pieces of 128, the file read whole first (ReadPlutFile). A file
// ReadPlutFile does not take is reported as MSG_PLUT_OPEN_FAILED with the
// path and nothing is written; the job goes on.
void TesseraDownloadPlut(SURFOBJ* pso);
// The largest presentation-LUT file taken; a LUT is a small table.
inline constexpr int64_t kMaxPlutBytes = 16 * 1024 * 1024;
// The whole of a regular file of at most kMaxPlutBytes whose contents are as
// long as its status says. False, with `bytes` empty, for anything else: no
// such file, a folder, a device, a FIFO (never opened, so nothing waits), a
// system pseudo-file, a larger file.
bool ReadPlutFile(const WCHAR* path, std::vector<char>& bytes);
void TesseraWritePageHeader(SURFOBJ* pso);
void TesseraWriteDataBlockHeader(SURFOBJ* pso, LONG width, LONG rows, int bytesPerPixel);
void TesseraWriteEndPage(SURFOBJ* pso);
void TesseraWriteEndJob(SURFOBJ* pso);
