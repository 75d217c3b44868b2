// A fresh, empty VXDICOM_HOME for the life of one test, with helpers for the
// files under it. Header-only, so every test executable builds it in.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

class TestHome final {
public:
    TestHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "vxdicom-test-XXXXXX").string();
        if (!mkdtemp(pattern.data())) {
            // Never fall back to a shared folder: the destructor removes it.
            std::perror("TestHome: mkdtemp");
            std::abort();
        }
        m_path = pattern;
        const char* old = std::getenv("VXDICOM_HOME");
        m_hadOld = old != nullptr;
        if (old)
            m_old = old;
        setenv("VXDICOM_HOME", m_path.c_str(), 1);
    }
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;
    ~TestHome() {
        if (m_hadOld)
            setenv("VXDICOM_HOME", m_old.c_str(), 1);
        else
            unsetenv("VXDICOM_HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }

    const std::string& path() const { return m_path; }
    // The full path of a file under the home, as the wide text the platform takes.
    std::u16string widePath(const std::string& relative) const {
        std::string full = m_path + "/" + relative;
        return std::u16string(full.begin(), full.end());
    }
    void write(const std::string& relative, const std::string& text) const {
        std::ofstream(m_path + "/" + relative, std::ios::binary) << text;
    }

    // The printer driver directory's version folder, where the INI files lie.
    std::string driverDir() const { return m_path + "/driver/3"; }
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
