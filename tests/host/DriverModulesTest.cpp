// The hosts' first-use install of the two plug-ins into the driver's
// version folder: linked there once, a file already there kept, and a link
// whose module has gone made again instead of failing the host.
#include "DriverModules.h"

#include "TestHome.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

TEST(DriverModulesTest, InstallsOnceKeepsFilesAndRepairsLinksWhoseModuleHasGone) {
    TestHome home;
    home.write("gdi.so", "gdi module");
    home.write("ui.so", "ui module");
    const std::string gdi = home.path() + "/gdi.so";
    const std::string ui = home.path() + "/ui.so";
    const fs::path gdiTarget = home.driverDir() + "/vxdicom_gdi.dll";
    const fs::path uiTarget = home.driverDir() + "/vxdicom_ui.dll";
    std::string error;

    ASSERT_TRUE(InstallDriverModules(gdi, ui, error)) << error;
    EXPECT_EQ(TestHome::readText(gdiTarget), "gdi module");
    EXPECT_EQ(TestHome::readText(uiTarget), "ui module");

    // A module installed by hand stays as it is.
    fs::remove(uiTarget);
    home.write("driver/3/vxdicom_ui.dll", "installed by hand");
    // The build that the link named is gone.
    fs::remove(gdiTarget);
    fs::create_symlink(home.path() + "/removed-build/gdi.so", gdiTarget);
    ASSERT_TRUE(InstallDriverModules(gdi, ui, error)) << error;
    EXPECT_EQ(TestHome::readText(gdiTarget), "gdi module");
    EXPECT_EQ(TestHome::readText(uiTarget), "installed by hand");

    // No module to install (the host was built without it): nothing added.
    fs::remove(gdiTarget);
    ASSERT_TRUE(InstallDriverModules("", ui, error)) << error;
    EXPECT_FALSE(fs::exists(fs::symlink_status(gdiTarget)));
}
