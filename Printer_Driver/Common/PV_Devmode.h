// The plug-ins' private devmode: a stored record of 1048 bytes that UniDrv
// keeps behind the public devmode and that travels with saved printer
// settings and between the two plug-ins, so every offset is fixed. Also the
// DevMode entry that sizes, defaults, converts and merges it.
#pragma once

#include <windows.h>
#include <printoem.h>

#include <cstddef>

// "NXPR", first character in the lowest byte.
inline constexpr DWORD kDicomSignature = 'N' | ('X' << 8) | ('P' << 16) | ('R' << 24);
inline constexpr DWORD kDicomVersion = 1;
inline constexpr char kMakerMark[] = "Harlowe Tamro Co.";
inline constexpr size_t kMakerMarkLength = 17;

struct DicomDevmode {
    OEM_DMEXTRAHEADER dmExtraHeader;    // 0: dwSize, dwSignature, dwVersion
    char Maker_Mark[kMakerMarkLength];  // 12, no terminator
    BYTE Padding1;                      // 29
    WORD Mark_Word;                     // 30
    WCHAR Printer_Model[32];            // 32
    WCHAR Manufacturer[32];             // 96
    BYTE Image_15bpp;                   // 160
    BYTE Padding2[3];                   // 161
    FLOAT Width_Value;                  // 164
    WCHAR Driver_AE_Title[17];          // 168
    WCHAR Implementation_Name[32];      // 202
    WCHAR Implementation_UID[32];       // 266
    WCHAR Printer_AE_Title[17];         // 330
    WCHAR IP_Address[16];               // 364
    WCHAR Network_Printer_Name[32];     // 396
    WCHAR Port_Number[8];               // 460
    BYTE IP_Address_Flag;               // 476
    BYTE Padding3[3];                   // 477
    INT Print_Priority;                 // 480: 0 low, 1 medium, 2 high
    INT Magnification_Type;             // 484: 0 bilinear, 1 cubic, 2 replicate, else none
    INT Border_Density;                 // 488: -2 black, -1 white, else a density
    INT Spare_Density;                  // 492
    SHORT Min_Density;                  // 496
    SHORT Max_Density;                  // 498
    BYTE Apply_PLUT;                    // 500
    BYTE Padding4;                      // 501
    WCHAR PLUT_File[MAX_PATH];          // 502
    BYTE Padding5[2];                   // 1022
    char Maker_Mark2[kMakerMarkLength]; // 1024, same text as Maker_Mark
    BYTE Padding6[3];                   // 1041
    INT Spare_Value;                    // 1044
};

static_assert(sizeof(DicomDevmode) == 1048);
static_assert(offsetof(DicomDevmode, dmExtraHeader.dwSize) == 0);
static_assert(offsetof(DicomDevmode, dmExtraHeader.dwSignature) == 4);
static_assert(offsetof(DicomDevmode, dmExtraHeader.dwVersion) == 8);
static_assert(offsetof(DicomDevmode, Maker_Mark) == 12);
static_assert(offsetof(DicomDevmode, Mark_Word) == 30);
static_assert(offsetof(DicomDevmode, Printer_Model) == 32);
static_assert(offsetof(DicomDevmode, Manufacturer) == 96);
static_assert(offsetof(DicomDevmode, Image_15bpp) == 160);
static_assert(offsetof(DicomDevmode, Width_Value) == 164);
static_assert(offsetof(DicomDevmode, Driver_AE_Title) == 168);
static_assert(offsetof(DicomDevmode, Implementation_Name) == 202);
static_assert(offsetof(DicomDevmode, Implementation_UID) == 266);
static_assert(offsetof(DicomDevmode, Printer_AE_Title) == 330);
static_assert(offsetof(DicomDevmode, IP_Address) == 364);
static_assert(offsetof(DicomDevmode, Network_Printer_Name) == 396);
static_assert(offsetof(DicomDevmode, Port_Number) == 460);
static_assert(offsetof(DicomDevmode, IP_Address_Flag) == 476);
static_assert(offsetof(DicomDevmode, Print_Priority) == 480);
static_assert(offsetof(DicomDevmode, Magnification_Type) == 484);
static_assert(offsetof(DicomDevmode, Border_Density) == 488);
static_assert(offsetof(DicomDevmode, Spare_Density) == 492);
static_assert(offsetof(DicomDevmode, Min_Density) == 496);
static_assert(offsetof(DicomDevmode, Max_Density) == 498);
static_assert(offsetof(DicomDevmode, Apply_PLUT) == 500);
static_assert(offsetof(DicomDevmode, PLUT_File) == 502);
static_assert(offsetof(DicomDevmode, Maker_Mark2) == 1024);
static_assert(offsetof(DicomDevmode, Spare_Value) == 1044);

// The work of IPrintOemUni::DevMode (and of the user-interface plug-in's).
// OEMDM_SIZE sets cbBufSize to 1048; OEMDM_DEFAULT stamps the header of
// pOEMDMOut and writes the defaults; OEMDM_CONVERT converts pOEMDMIn into
// pOEMDMOut; OEMDM_MERGE converts, then validates the output. These give S_OK.
// A null record or another mode gives ERROR_INVALID_PARAMETER and E_FAIL, as
// does OEMDM_DEFAULT without an output record.
HRESULT OEMDevMode(DWORD dwMode, POEMDMPARAM pOemDMParam);

// Writes every default field, then the addressing of the install file.
void DevmodeSetDefaults(DicomDevmode* devmode);
// Reads section "DICOM_Install" of VXdicom_install.ini into the addressing
// fields; an unreadable file leaves the record unchanged.
void DevmodeReadInstallIni(DicomDevmode* devmode);
// Same signature: the first min(in size, out size, 1048) bytes of the input
// over the output (Spare_Value cleared first); else only the header is
// stamped. dwSize 1048 and dwVersion 1 in both cases. FALSE for a null record.
BOOL DevmodeConvert(const DicomDevmode* in, DicomDevmode* out);
// Stamps the header and clears a Spare_Value above 100. FALSE for null.
BOOL DevmodeValidate(DicomDevmode* devmode);
