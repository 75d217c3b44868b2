// A fresh VXDICOM_HOME for one test.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Points VXDICOM_HOME at a temporary folder for as long as the object lives. The variable belongs
// to the whole process, so the object must outlive the platform calls under test, and two alive at
// once would overwrite each other's setting.
class PlatformTestHome final {
public:
    PlatformTestHome() {
        // mkdtemp writes the chosen name over the X's, so the pattern must be a writable buffer.
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vxplat-test-XXXXXX").string();
        m_path = mkdtemp(pattern.data()) ? pattern : std::string("/tmp");
        setenv("VXDICOM_HOME", m_path.c_str(), 1);
    }
    PlatformTestHome(const PlatformTestHome&) = delete;
    PlatformTestHome& operator=(const PlatformTestHome&) = delete;
    ~PlatformTestHome() {
        unsetenv("VXDICOM_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    const std::string& path() const { return m_path; }
    std::u16string widePath(const std::string& relative) const {
        std::string full = m_path + "/" + relative;
        // Widens char by char without decoding, so the path must be ASCII.
        return std::u16string(full.begin(), full.end());
    }
    static std::string read(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(m_path + "/" + relative, std::ios::binary) << text;
    }

private:
    std::string m_path;
};
