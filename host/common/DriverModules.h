// The first-use install of the driver's files: the two plug-ins, each put in
// the version folder of the printer driver directory (<home>/driver/3) under
// the names the About page of VXdicom_ui reads their versions from, and the
// INI files. Shared by the hosts; header-only so that each host builds it
// with its own paths.
#pragma once

#include <vxplatform/state.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

// The longest state home, in UTF-16 characters, whose INI paths fit the
// plug-ins' 260-character path buffers: the driver directory (home +
// "/driver"), "\\3\\" and the longest INI name ("VXdicom_install.ini", 19)
// with the terminator. A longer home would have the plug-ins read cut paths
// and lose the DICOM addressing and the job numbers without a word.
inline constexpr size_t kMaxStateHomeLength = 260 - 1 - 19 - 3 - 7; // 230

// True when the state home fits kMaxStateHomeLength; else false with a
// message naming the limit.
inline bool StateHomeFits(std::string& error) {
    const std::string home = VxPlatformHome();
    const size_t length = VxPlatformFromUtf8(home).size();
    if (length <= kMaxStateHomeLength)
        return true;
    error = "the state home " + home + " is " + std::to_string(length) +
            " characters long; the driver's 260-character paths take a home of at most " +
            std::to_string(kMaxStateHomeLength);
    return false;
}

// True when `target` now holds the module `source`: a link to it, or a copy
// of the same size (another job installed it at the same time).
inline bool InstalledModuleIsRight(const std::filesystem::path& target, const std::string& source) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::equivalent(target, source, ec))
        return true;
    return !fs::is_symlink(fs::symlink_status(target, ec)) && fs::is_regular_file(target, ec) &&
           fs::file_size(target, ec) == fs::file_size(source, ec) && !ec;
}

// Runs between the look for a module and the making of its link, where a
// concurrent job may install it; tests put that job's work here.
inline std::function<void(const std::filesystem::path&)>& ModuleInstallRaceForTesting() {
    static std::function<void(const std::filesystem::path&)> race;
    return race;
}

// Puts each module that the folder does not hold yet there: as a symbolic
// link to the built module (the rendering plug-in is tens of megabytes and
// every fresh home of the tests would copy it), or as a copy where no link
// can be made; a link whose module has gone is made again. A module that
// is not there to install is left out (its About row then shows no
// version). A module that another job installed at the same moment counts
// as installed. False with a reason when the folder or a copy cannot be made.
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
        if (ModuleInstallRaceForTesting())
            ModuleInstallRaceForTesting()(target);
        fs::create_symlink(fs::absolute(source, ec), target, ec);
        if (!ec || InstalledModuleIsRight(target, source))
            continue;
        // The copy is made under a name of its own and renamed into place,
        // so that no job ever loads half a module.
        fs::path partial = dir / ("." + std::string(name) + ".part-" + std::to_string(getpid()));
        fs::remove(partial, ec);
        std::error_code copying;
        if (!fs::copy_file(source, partial, copying) ||
            (fs::rename(partial, target, copying), copying)) {
            fs::remove(partial, ec);
            if (InstalledModuleIsRight(target, source))
                continue;
            return error = "cannot copy " + source + " to " + target.string() + ": " +
                           copying.message(),
                   false;
        }
    }
    return true;
}

// Installs `text` as `folder`/`name` unless a file with contents is there
// (a link to one counts). The text goes to a new file under an unpredictable
// name beside it, is checked through its close and only then takes the
// name: a full disk never leaves an empty file that counts as installed, and
// a link planted at the name is replaced, never written through. A missing
// file is linked into place, so one that a concurrent job has installed
// meanwhile (and the plug-in has written to since) is kept; an empty one is
// replaced. False with a reason when the file cannot be written.
inline bool InstallDriverFile(const std::string& folder, const std::string& name,
                              const std::string& text, std::string& error) {
    const std::string target = folder + "/" + name;
    struct stat info;
    if (stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
        return true;
    const bool missing = lstat(target.c_str(), &info) != 0 && errno == ENOENT;
    auto fail = [&](int code) {
        error = "cannot install " + target + ": " + std::strerror(code);
        return false;
    };
    std::random_device random;
    std::string partial;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        partial =
            folder + "/." + name + ".part-" + std::to_string(random()) + std::to_string(random());
        fd = open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return fail(errno);
    }
    if (fd < 0)
        return fail(EEXIST);
    int failure = 0;
    for (size_t done = 0; !failure && done < text.size();) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            failure = n < 0 ? errno : ENOSPC;
        else
            done += static_cast<size_t>(n);
    }
    if (!failure && fsync(fd) != 0)
        failure = errno;
    if (close(fd) != 0 && !failure)
        failure = errno;
    if (!failure) {
        if (!missing)
            failure = rename(partial.c_str(), target.c_str()) == 0 ? 0 : errno;
        else if (link(partial.c_str(), target.c_str()) != 0 && errno != EEXIST)
            failure = errno;
    }
    unlink(partial.c_str());
    return failure ? fail(failure) : true;
}
