// The first-use install of the driver's two plug-ins: each put in the
// version folder of the printer driver directory (<home>/driver/3), under
// the names the About page of VXdicom_ui reads their versions from. Shared
// by the hosts; header-only so that each host builds it with its own paths.
#pragma once

#include <vxplatform/state.h>

#include <filesystem>
#include <string>

// Puts each module that the folder does not hold yet there: as a symbolic
// link to the built module (the rendering plug-in is tens of megabytes and
// every fresh home of the tests would copy it), or as a copy where no link
// can be made; a link whose module has gone is made again. A module that
// is not there to install is left out (its About row then shows no
// version). False with a reason when the folder or a copy cannot be made.
inline bool InstallDriverModules(const std::string& gdiModule, const std::string& uiModule,
                                 std::string& error) {
    namespace fs = std::filesystem;
    fs::path dir = fs::path(VxPlatformHome()) / "driver" / "3";
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec)
        return error = "cannot create " + dir.string() + ": " + ec.message(), false;
    const std::pair<const std::string&, const char*> modules[] = {{gdiModule, "vxdicom_gdi.dll"},
                                                                  {uiModule, "vxdicom_ui.dll"}};
    for (const auto& [source, name] : modules) {
        fs::path target = dir / name;
        if (source.empty() || fs::exists(target, ec) || !fs::is_regular_file(source, ec))
            continue;
        // A link left by an earlier build that has gone since would stop
        // both the link and the copy: it makes way for the module of now.
        if (fs::is_symlink(fs::symlink_status(target, ec)))
            fs::remove(target, ec);
        fs::create_symlink(fs::absolute(source, ec), target, ec);
        if (!ec)
            continue;
        if (!fs::copy_file(source, target, ec))
            return error = "cannot copy " + source + " to " + target.string() + ": " + ec.message(),
                   false;
    }
    return true;
}
