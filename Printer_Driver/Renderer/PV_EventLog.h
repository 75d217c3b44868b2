// The driver's event-log registration and its catalogue of events. Job
// events go to the log "Tamro DICOM Status Storage" under a source named
// after the printer; stretch fallbacks, imaging failures and an unreadable
// presentation LUT to the Application log under "Quorvex". Every failure
// of the registry or the event log is silent: nothing here stops a job.
#pragma once

#include "DicomPdev.h"

#include <windows.h>
#include <winddi.h>

#include <string>
#include <vector>

inline constexpr DWORD MSG_JOB_START = 0x40000038;
inline constexpr DWORD MSG_JOB_END = 0x40000039;
inline constexpr DWORD MSG_STRETCHBLT_FALLBACK = 0x80000002;
inline constexpr DWORD MSG_STRETCHBLTROP_FALLBACK = 0x80000003;
inline constexpr DWORD MSG_ALPHABLEND_FALLBACK = 0x80000004;
inline constexpr DWORD MSG_RESAMPLE_ERROR = 0xC0000005;
inline constexpr DWORD MSG_RESAMPLE_UNKNOWN_ERROR = 0xC0000006;
inline constexpr DWORD MSG_PLUT_OPEN_FAILED = 0xC0000007;

inline constexpr const WCHAR* kDicomLogName = u"Tamro DICOM Status Storage";
inline constexpr const WCHAR* kEventLogKey = u"SYSTEM\\CurrentControlSet\\Services\\EventLog\\";
inline constexpr const WCHAR* kApplicationSource = u"Quorvex";
inline constexpr const WCHAR* kMessageFile = u"%SystemRoot%\\system32\\prnevtmsg.dll";

// Writes the log key (MaxSize, Retention where missing or not REG_DWORD),
// the printer's source key and the Application source key.
void RegisterEventLog(SURFOBJ* pso);
// Creates or opens "<logKey>\<source>" and writes EventMessageFile
// (REG_EXPAND_SZ or REG_SZ) and TypesSupported; FALSE at the first failure.
BOOL WriteEventSourceKey(const WCHAR* source, const WCHAR* messageFile, bool expandable,
                         DWORD types, const WCHAR* logKey);

// One report: register the source, report, deregister. No handle: nothing.
void ReportDriverEvent(const WCHAR* source, WORD type, DWORD id,
                       const std::vector<std::u16string>& strings, const void* data,
                       DWORD dataSize);

// MSG_JOB_START: the document name as DrvStartDoc gave it (empty for null)
// and the spooler job id; data the job number.
void ReportJobStart(SURFOBJ* pso, const WCHAR* documentName);
void ReportJobEnd(SURFOBJ* pso);
void ReportPlutOpenFailed(const WCHAR* path);
// The text of a caught core exception, its bytes widened one by one.
void ReportResampleError(const char* text);
void ReportResampleUnknownError();
void ReportStretchBltFallback(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, RECTL* prclDest,
                              RECTL* prclSrc, ULONG iMode);
void ReportStretchBltRopFallback(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, RECTL* prclDest,
                                 RECTL* prclSrc, ULONG iMode, DWORD rop4);
void ReportAlphaBlendFallback(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, RECTL* prclDest,
                              RECTL* prclSrc, BLENDOBJ* pBlendObj);
