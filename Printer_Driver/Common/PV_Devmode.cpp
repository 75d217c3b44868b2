/*
 * Creates, converts and checks the plug-ins' private devmode record. OEMDevMode dispatches on the
 * mode: a default record is stamped, filled with constants and then given the printer addressing
 * from the install INI file, while a merge converts the input into the output and validates the
 * result. Conversion uses the signature and size in the two headers to decide how much of the
 * input is taken over. The records belong to the caller, and nothing is kept between calls.
 */
#include "PV_Devmode.h"

#include "PV_DriverFiles.h"
#include "PV_SafeString.h"

#include <io.h>

#include <algorithm>
#include <cstring>

namespace {

// N is deduced from the field's array type, so the limit follows the field when its length
// changes.
template <size_t N> void setText(WCHAR (&field)[N], const WCHAR* text) {
    SafeCopyW(field, N, text, __LINE__, __FILE__);
}

void stampHeader(DicomDevmode* devmode) {
    devmode->dmExtraHeader.dwSize = sizeof(DicomDevmode);
    devmode->dmExtraHeader.dwSignature = kDicomSignature;
    devmode->dmExtraHeader.dwVersion = kDicomVersion;
}

} // namespace

HRESULT OEMDevMode(DWORD dwMode, POEMDMPARAM pOemDMParam) {
    if (!pOemDMParam) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
    auto* in = static_cast<const DicomDevmode*>(pOemDMParam->pOEMDMIn);
    auto* out = static_cast<DicomDevmode*>(pOemDMParam->pOEMDMOut);
    switch (dwMode) {
    case OEMDM_SIZE:
        pOemDMParam->cbBufSize = sizeof(DicomDevmode);
        return S_OK;
    case OEMDM_DEFAULT:
        if (!out) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return E_FAIL;
        }
        stampHeader(out);
        // DevmodeSetDefaults does not write this field.
        out->Spare_Value = 0;
        DevmodeSetDefaults(out);
        return S_OK;
    case OEMDM_CONVERT:
        DevmodeConvert(in, out);
        return S_OK;
    // Validation comes second because the copy can bring in a Spare_Value above the limit: 150
    // becomes 0, 100 stays.
    case OEMDM_MERGE:
        DevmodeConvert(in, out);
        DevmodeValidate(out);
        return S_OK;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return E_FAIL;
    }
}

void DevmodeSetDefaults(DicomDevmode* devmode) {
    if (!devmode)
        return;
    // Exactly 17 characters are copied, which fills the field without a terminator, so the marks
    // cannot be read as C strings.
    std::memcpy(devmode->Maker_Mark, kMakerMark, kMakerMarkLength);
    std::memcpy(devmode->Maker_Mark2, kMakerMark, kMakerMarkLength);
    devmode->Mark_Word = 1;
    devmode->Image_15bpp = 0;
    devmode->Width_Value = 0.0f;
    setText(devmode->Driver_AE_Title, u"QuorvexPrintTool");
    setText(devmode->Implementation_Name, u"TamroWPDv1.0");
    setText(devmode->Implementation_UID, u"1.2.840.246813.12.1");
    devmode->Print_Priority = 1;
    devmode->Magnification_Type = 1;
    devmode->Border_Density = -2;
    devmode->Spare_Density = -2;
    devmode->Min_Density = 15;
    devmode->Max_Density = 399;
    devmode->Apply_PLUT = 0;
    setText(devmode->PLUT_File, u"");
    DevmodeReadInstallIni(devmode);
}

void DevmodeReadInstallIni(DicomDevmode* devmode) {
    if (!devmode)
        return;
    WCHAR path[MAX_PATH];
    if (!BuildDriverFilePath(kInstallIniFile, path) || _waccess(path, 4) != 0)
        return;
    const WCHAR* section = u"DICOM_Install";
    // -1 stands for a missing key; 1 selects the IP address, any other value the network name.
    int flag = static_cast<int>(GetPrivateProfileIntW(section, u"IP_Address_Flag", -1, path));

    WCHAR address[16] = {0};
    WCHAR networkName[32] = {0};
    WCHAR model[32] = {0};
    WCHAR maker[32] = {0};
    WCHAR aeTitle[17] = {0};
    WCHAR port[8] = {0};
    // Without a flag neither address key is read and both stay empty.
    if (flag == 1)
        GetPrivateProfileStringW(section, u"IP_Address", u"", address, 16, path);
    else if (flag != -1)
        GetPrivateProfileStringW(section, u"Network_Printer_Name", u"", networkName, 32, path);
    GetPrivateProfileStringW(section, u"Printer_Model", u"", model, 32, path);
    GetPrivateProfileStringW(section, u"Manufacturer", u"", maker, 32, path);
    GetPrivateProfileStringW(section, u"Printer_AE_Title", u"", aeTitle, 17, path);
    GetPrivateProfileStringW(section, u"Port_Number", u"", port, 8, path);

    // Missing keys arrive as empty text and overwrite what the record held. Each buffer has its
    // field's length, so nothing is cut here.
    setText(devmode->IP_Address, address);
    setText(devmode->Network_Printer_Name, networkName);
    setText(devmode->Printer_Model, model);
    setText(devmode->Manufacturer, maker);
    setText(devmode->Printer_AE_Title, aeTitle);
    setText(devmode->Port_Number, port);
    devmode->IP_Address_Flag = (flag == 1) ? 1 : 0;
}

BOOL DevmodeConvert(const DicomDevmode* in, DicomDevmode* out) {
    if (!in || !out)
        return FALSE;
    if (in->dmExtraHeader.dwSignature == out->dmExtraHeader.dwSignature) {
        // Cleared before the copy so that a shorter input, which ends before this last field,
        // leaves 0 and not the old value.
        out->Spare_Value = 0;
        // The smallest size bounds the copy: an input of 500 bytes over a full output replaces
        // offsets 0 to 499 and keeps the output's fields from Apply_PLUT on.
        size_t bytes = std::min<size_t>(
            {in->dmExtraHeader.dwSize, out->dmExtraHeader.dwSize, sizeof(DicomDevmode)});
        if (in != out)
            std::memmove(out, in, bytes);
        // The copy also brought the input's dwSize, so the size is set again.
        out->dmExtraHeader.dwSize = sizeof(DicomDevmode);
    } else {
        out->Spare_Value = 0;
        out->dmExtraHeader.dwSize = sizeof(DicomDevmode);
        out->dmExtraHeader.dwSignature = kDicomSignature;
    }
    out->dmExtraHeader.dwVersion = kDicomVersion;
    return TRUE;
}

BOOL DevmodeValidate(DicomDevmode* devmode) {
    if (!devmode)
        return FALSE;
    stampHeader(devmode);
    if (devmode->Spare_Value > 100)
        devmode->Spare_Value = 0;
    return TRUE;
}
