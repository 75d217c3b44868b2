// The plug-in's resources as its module file holds them: the two page
// templates control by control and the English string table.
#include "UiPluginModule.h"

#include "resource.h"

#include <vxplatform/ui.h>

#include <string>

namespace {

// One expected control, its fields in the order expectTemplate spells them out as strings. An id
// of -1 marks a control that has no id of its own, so a row is matched by its place in the table.
struct ControlRow {
    int id;
    const char* cls;
    int x, y, cx, cy;
    unsigned style;
    const char* text;
};

// In these styles 0x50000000 is WS_CHILD | WS_VISIBLE. The lowest digits belong to the window
// class, so the same bits mean different things for a Static, a Button or a ComboBox.
constexpr unsigned kLabel = 0x50000002;  // right-aligned static
constexpr unsigned kValue = 0x50001000;  // sunken static
constexpr unsigned kGroup = 0x50000007;  // group box
constexpr unsigned kList = 0x50210003;   // drop-down list, scrolls, tab stop
constexpr unsigned kCombo = 0x50210002;  // drop-down with edit field
constexpr unsigned kNumber = 0x50812080; // digits only, bordered, scrolls, tab stop

// Rows stand in template order, which is also the tab order, so moving one fails the comparison
// even if its values are right. The ids do not rise with the rows: 1007 (minimum) comes before
// 1006 (maximum). For the combo boxes cy includes the dropped-down list.
const ControlRow kConfigPage[] = {
    {-1, "Button", 34, 7, 219, 60, kGroup, "Quorvex"},
    {-1, "Static", 36, 20, 108, 8, kLabel, "Driver AE Title:"},
    {1004, "Static", 149, 19, 93, 11, kValue, ""},
    {-1, "Static", 36, 35, 108, 8, kLabel, "Implementation UID:"},
    {1008, "Static", 149, 34, 93, 11, kValue, ""},
    {-1, "Static", 36, 50, 108, 8, kLabel, "Implementation Name:"},
    {1009, "Static", 149, 49, 93, 11, kValue, ""},
    {-1, "Button", 34, 73, 219, 76, kGroup, "Target Printer"},
    {-1, "Static", 37, 87, 57, 8, kLabel, "Printer AE Title:"},
    {1010, "Static", 100, 85, 143, 11, kValue, ""},
    {-1, "Static", 37, 101, 57, 8, kLabel, "IP Address:"},
    {1011, "Static", 100, 100, 143, 11, kValue, ""},
    {-1, "Static", 37, 116, 57, 8, kLabel, "Network Name:"},
    {1016, "Static", 100, 115, 143, 11, kValue, ""},
    {-1, "Static", 37, 131, 57, 8, kLabel, "Port Number:"},
    {1012, "Static", 100, 130, 143, 11, kValue, ""},
    {-1, "Static", 34, 162, 110, 8, kLabel, "Print Priority:"},
    {1002, "ComboBox", 150, 160, 93, 49, kList, ""},
    {-1, "Static", 34, 179, 110, 8, kLabel, "Magnification Type:"},
    {1003, "ComboBox", 150, 177, 93, 67, kList, ""},
    {-1, "Static", 34, 196, 110, 8, kLabel, "Border Density:"},
    {1005, "ComboBox", 150, 194, 93, 45, kCombo, ""},
    {-1, "Button", 34, 214, 219, 33, kGroup, "Image Density"},
    {-1, "Static", 36, 228, 45, 8, kLabel, "Min:"},
    {1007, "Edit", 86, 226, 40, 14, kNumber, ""},
    {-1, "Static", 141, 228, 45, 8, kLabel, "Max:"},
    {1006, "Edit", 191, 226, 40, 14, kNumber, ""},
};

// The "?" texts are what the template itself holds, read here without a dialog being opened.
// Unlike on the other page, the group box comes last.
const ControlRow kAboutPage[] = {
    {-1, "Static", 14, 23, 123, 8, kLabel, "Printer Model:"},
    {1013, "Static", 145, 23, 134, 8, 0x50000000, "?"},
    {-1, "Static", 13, 37, 124, 8, kLabel, "Manufacturer:"},
    {1014, "Static", 145, 37, 134, 8, 0x50000000, "?"},
    {-1, "Static", 13, 51, 124, 8, kLabel, "Quorvex Version:"},
    {1015, "Static", 145, 51, 134, 8, 0x50000000, "?"},
    {-1, "Static", 26, 72, 240, 8, 0x50000000, "Component Versions:"},
    {1017, "ListBox", 26, 85, 240, 80, 0x50A14183, ""},
    {-1, "Button", 7, 11, 278, 180, kGroup, ""},
};

// Returns void because the ASSERT macros leave by a plain return. They end only this function, so
// the caller still goes on to its next page.
void expectTemplate(HMODULE module, int id, const char* title, int cx, int cy,
                    const ControlRow* rows, size_t count) {
    SCOPED_TRACE(title);
    const VxResourceEntry* dialog = VxFindResource(module, "dialog", id);
    ASSERT_NE(dialog, nullptr);
    // 0x0409 is US English.
    EXPECT_EQ(dialog->language, 0x0409);
    // Position, size, style, font face, point size and title, compared as text; the hexadecimal
    // digits must therefore match in case too.
    std::vector<std::string> head = {
        "0", "0", std::to_string(cx), std::to_string(cy), "0x80C800C0", "MS Shell Dlg", "8", title};
    EXPECT_EQ(dialog->fields, head);
    // Must stop here on a mismatch: the loop below indexes lines by row number and would run past
    // the end of a shorter list.
    ASSERT_EQ(dialog->lines.size(), count);
    for (size_t i = 0; i < count; ++i) {
        const ControlRow& r = rows[i];
        char style[16];
        // Ten characters and the terminator fit the 16; kLabel becomes "0x50000002".
        std::snprintf(style, sizeof style, "0x%08X", r.style);
        // The third row of kConfigPage, for example, becomes control, 1004, Static, 149, 19, 93,
        // 11, 0x50001000 and an empty text.
        std::vector<std::string> expected = {"control",
                                             std::to_string(r.id),
                                             r.cls,
                                             std::to_string(r.x),
                                             std::to_string(r.y),
                                             std::to_string(r.cx),
                                             std::to_string(r.cy),
                                             style,
                                             r.text};
        EXPECT_EQ(dialog->lines[i], expected) << "control " << i;
    }
}

} // namespace

// Needs the module's handle only, so it loads the module itself and makes no plug-in object.
TEST(UiResourcesTest, PageTemplatesHoldTheirControlsInOrder) {
    UiPluginModule module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    expectTemplate(module.handle(), IDD_DICOM_CONFIG, "DICOM Configuration", 292, 254, kConfigPage,
                   std::size(kConfigPage));
    expectTemplate(module.handle(), IDD_ABOUT, "About", 292, 290, kAboutPage,
                   std::size(kAboutPage));
}

TEST(UiResourcesTest, EnglishStringsAsTheyStand) {
    UiPluginModule module;
    ASSERT_TRUE(module.loaded()) << dlerror();
    // The texts are compared exactly, including the double spaces between sentences, the line feed
    // and the bars that separate the filter's parts.
    struct Row {
        UINT id;
        const char16_t* text;
    } rows[] = {
        {IDS_BLACK, u"Black"},
        {IDS_WHITE, u"White"},
        {IDS_PRIORITY_HIGH, u"High"},
        {IDS_PRIORITY_MEDIUM, u"Medium"},
        {IDS_PRIORITY_LOW, u"Low"},
        {IDS_MAG_BILINEAR, u"Bilinear"},
        {IDS_MAG_CUBIC, u"Cubic Spline"},
        {IDS_MAG_REPLICATE, u"Replicate"},
        {IDS_MAG_NONE, u"None"},
        {IDS_APPLY_PLUT, u"Apply P-LUT to print jobs"},
        {IDS_YES, u"Yes"},
        {IDS_NO, u"No"},
        {IDS_PLUT_FILE, u"File"},
        {IDS_PLUT_INVALID, u"Invalid P-LUT.  Please select another P-LUT file."},
        {IDS_PLUT_REQUIRED, u"A P-LUT file is required when \"Apply P-LUT to Print Jobs\" is "
                            u"enabled.  Click OK to select a P-LUT file."},
        {IDS_BROWSE, u"Browse"},
        {IDS_PLUT_FILTER, u"P-LUT Files (*.lut)|*.lut|All Files (*.*)|*.*||"},
        {IDS_INSTALL_FAILED,
         u"Printer installation failed.\nUse the Setuvo Wizard to install printers."},
        {IDS_DENSITY_RANGE, u"Image Density minimum value must be less than the maximum value."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        // Longer than the longest text above, so LoadStringW has no cause to truncate.
        WCHAR buffer[300];
        int n = LoadStringW(module.handle(), r.id, buffer, 300);
        EXPECT_EQ(std::u16string(buffer), r.text);
        // The count leaves out the terminator: "Black" gives 5.
        EXPECT_EQ(n, static_cast<int>(std::u16string(r.text).size()));
    }
    // Filled beforehand, so that a zero in the first place shows the failed call wrote an empty
    // string.
    WCHAR buffer[8] = u"xxxxxxx";
    // 1002 is a control id on the configuration page; string ids are a separate set.
    EXPECT_EQ(LoadStringW(module.handle(), 1002, buffer, 8), 0); // no such string
    EXPECT_EQ(buffer[0], 0);
}
