#include "VxcError.h"

#include "VxcNeverDestroyed.h"
#include "VxcTextFunctions.h"

#include <cstdio>
#include <mutex>

unsigned char VxcStableOutput = 1;
unsigned char VxcErrorTimeStamps = 1;

namespace {
// Guards the storing of display texts; made on first use and never
// destroyed, so an error built in a static destructor still finds it. A
// plain recursive mutex rather than a VxcMutex: it needs no heap block, so a
// module unload that skips its destructor leaks nothing.
std::recursive_mutex& errorTextLock() {
    static VxcNeverDestroyed<std::recursive_mutex> lock;
    return lock.get();
}
} // namespace

std::string vxcCalendarText(time_t when, bool stamps) {
    if (!stamps)
        return std::string("Day Mon No hh:mm:ss Year\n", 24);
    char buffer[32] = {};
    if (!ctime_r(&when, buffer))
        return std::string("Day Mon No hh:mm:ss Year\n", 24);
    return std::string(buffer, 24);
}

VxcError::VxcError(const char* tag, int32_t code, const char* file, int32_t line)
    : m_tag(tag), m_code(code), m_line(line), m_file(file), m_time(time(nullptr)) {}

VxcError::VxcError(const VxcError& other)
    : std::exception(other), m_tag(other.m_tag), m_code(other.m_code), m_line(other.m_line),
      m_file(other.m_file), m_time(other.m_time) {
    std::lock_guard<std::recursive_mutex> lock(errorTextLock());
    m_text = other.m_text;
}

VxcError& VxcError::operator=(const VxcError& other) {
    if (this == &other)
        return *this;
    m_code = other.m_code;
    m_line = other.m_line;
    m_time = other.m_time;
    m_tag = other.m_tag;
    m_file = other.m_file;
    std::string text;
    {
        std::lock_guard<std::recursive_mutex> lock(errorTextLock());
        text = other.m_text;
    }
    m_text = std::move(text);
    return *this;
}

VxcError::~VxcError() = default;

const char* VxcError::what() const noexcept {
    return getText();
}

std::string VxcError::buildText() const {
    std::string text = "VxcError - ";
    text += m_tag;
    text += ":";
    appendInt(text, m_code);
    text += ", ";
    if (VxcStableOutput) {
        text += m_file;
        text += " line ";
        appendInt(text, m_line);
    } else {
        text += "FILE line XXX";
    }
    text += "  ";
    text += vxcCalendarText(m_time, VxcErrorTimeStamps != 0);
    return text;
}

const char* VxcError::getText() const {
    // The first stored text wins: a text once handed out is never replaced by
    // a concurrent first request, and no reader sees a half-written string.
    {
        std::lock_guard<std::recursive_mutex> lock(errorTextLock());
        if (!m_text.empty())
            return m_text.c_str();
    }
    std::string built = buildText();
    std::lock_guard<std::recursive_mutex> lock(errorTextLock());
    if (m_text.empty())
        m_text = std::move(built);
    return m_text.c_str();
}

void VxcError::setText(const char* text) {
    setText(std::string(text));
}

void VxcError::setText(const std::string& text) {
    std::lock_guard<std::recursive_mutex> lock(errorTextLock());
    m_text = text;
}

void VxcError::print(std::ostream& out) const {
    out << getText();
}

std::string vxcSystemErrorText() {
    DWORD code = GetLastError();
    if (code == 0)
        return std::string();
    std::string text = "System Error ";
    appendInt(text, static_cast<int32_t>(code));
    text += " occurred: ";
    LPWSTR message = nullptr;
    DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, 0x400, reinterpret_cast<LPWSTR>(&message), 0, nullptr);
    if (message) {
        // System texts end with a line end; drop it.
        std::u16string wide(message, length >= 2 ? length - 2 : 0);
        text += VxcWideToNarrow(wide, '?', nullptr);
        LocalFree(message);
    }
    return text;
}
