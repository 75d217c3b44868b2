// One document sheet of the loaded plug-in, hosted by the stand-in's
// property sheet from PROPSHEETUI_REASON_INIT to PROPSHEETUI_REASON_DESTROY:
// what the page tests open, type into and apply.
#pragma once

#include "PV_PropPageData.h"

#include <vxplatform/ui.h>
#include <windows.h>
#include <printoem.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

class UiSheetRun final {
public:
    // Opens the sheet on the devmode and activates page `first`.
    UiSheetRun(IPrintOemUI* plugin, std::vector<BYTE>& devmode, std::u16string& printer,
               size_t first = 0)
        : m_plugin(plugin) {
        m_psParam.cbSize = sizeof m_psParam;
        m_psParam.pPrinterName = printer.data();
        m_psParam.pOEMDM = devmode.data();
        m_info.cbSize = sizeof m_info;
        m_info.Version = PROPSHEETUI_INFO_VERSION;
        m_info.Reason = PROPSHEETUI_REASON_INIT;
        m_info.hComPropSheet = sheet.handle();
        m_info.pfnComPropSheet = VxUiComPropSheet;
        m_info.lParamInit = reinterpret_cast<LPARAM>(&m_psParam);
        EXPECT_EQ(m_plugin->DocumentPropertySheets(&m_info, 0), S_OK);
        EXPECT_EQ(sheet.pageCount(), 2u);
        EXPECT_TRUE(sheet.activate(first));
    }
    UiSheetRun(const UiSheetRun&) = delete;
    UiSheetRun& operator=(const UiSheetRun&) = delete;
    ~UiSheetRun() {
        sheet.close();
        m_info.Reason = PROPSHEETUI_REASON_DESTROY;
        m_plugin->DocumentPropertySheets(&m_info, 0);
    }

    PropPageData* block() const { return reinterpret_cast<PropPageData*>(m_info.UserData); }
    HWND page(size_t index) const { return sheet.pageWindow(index); }
    HWND control(size_t index, int id) const { return GetDlgItem(page(index), id); }
    std::u16string text(size_t index, int id) const {
        WCHAR buffer[300];
        GetDlgItemTextW(page(index), id, buffer, 300);
        return buffer;
    }

    VxUiSheet sheet;

private:
    IPrintOemUI* m_plugin;
    OEMUIPSPARAM m_psParam{};
    PROPSHEETUI_INFO m_info{};
};
