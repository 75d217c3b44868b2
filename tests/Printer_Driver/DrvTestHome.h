// Test support for the driver tests: a fresh state home per test, and file
// helpers. Header-only so each test executable builds it in.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

// Points VXDICOM_HOME at a new empty folder for the object's life.
class DrvTestHome final {
public:
    DrvTestHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vxdrv-test-XXXXXX").string();
        char* made = mkdtemp(pattern.data());
        m_path = made ? made : pattern;
        const char* old = std::getenv("VXDICOM_HOME");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("VXDICOM_HOME", m_path.c_str(), 1);
    }
    DrvTestHome(const DrvTestHome&) = delete;
    DrvTestHome& operator=(const DrvTestHome&) = delete;
    ~DrvTestHome() {
        if (m_hadOld)
            setenv("VXDICOM_HOME", m_old.c_str(), 1);
        else
            unsetenv("VXDICOM_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::string& path() const { return m_path; }
    std::string driverDir() const { return m_path + "/driver/3"; }
    // Creates driver/3 (the INI folder) when missing.
    void makeDriverDir() const { std::filesystem::create_directories(driverDir()); }
    void writeIni(const std::string& name, const std::string& text) const {
        makeDriverDir();
        std::ofstream(driverDir() + "/" + name, std::ios::binary) << text;
    }
    std::string readIni(const std::string& name) const {
        return readText(driverDir() + "/" + name);
    }

    static std::string readText(const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    std::string m_path;
    std::string m_old;
    bool m_hadOld = false;
};
