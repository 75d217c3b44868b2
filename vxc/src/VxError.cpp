/*
 * Builds the message of an exception when it is first asked for and keeps it in the object. The
 * constructor records tag, code, place and time; getText turns them into text unless setText has
 * supplied one, and what returns the same characters. A single lock shared by all errors guards
 * m_text.
 */
#include "VxError.h"

#include "VxcError.h"
#include "VxcNeverDestroyed.h"

#include <cstdio>
#include <mutex>

unsigned char VxStableOutput = 1;
unsigned char VxErrorTimeStamps = 1;

namespace {
// Never destroyed and heap-free, like the core error's lock.
std::recursive_mutex& textLock() {
    static VxcNeverDestroyed<std::recursive_mutex> lock;
    return lock.get();
}
} // namespace

VxError::VxError(const char* tag, int32_t code, const char* file, int32_t line)
    : m_tag(tag), m_code(code), m_line(line), m_file(file), m_time(time(nullptr)) {}

VxError::VxError(const VxError& other)
    : std::exception(other), m_tag(other.m_tag), m_code(other.m_code), m_line(other.m_line),
      m_file(other.m_file), m_time(other.m_time), m_flag(other.m_flag) {
    // Another thread may be storing the other's text in getText just now, so m_text is copied
    // under the lock and not in the initializer list.
    std::lock_guard<std::recursive_mutex> lock(textLock());
    m_text = other.m_text;
}

VxError::~VxError() = default;

const char* VxError::what() const noexcept {
    return getText();
}

const char* VxError::getText() const {
    {
        std::lock_guard<std::recursive_mutex> lock(textLock());
        if (!m_text.empty())
            return m_text.c_str();
    }
    // Room for the longest value, -2147483648, which takes 12 bytes with its NUL.
    char number[16];
    VxString built("VxError - ");
    built.append(m_tag.c_str(), m_tag.length());
    built.append(":");
    std::snprintf(number, sizeof number, "%d", m_code);
    built.append(number);
    built.append(", ");
    if (VxStableOutput) {
        built.append(m_file.c_str(), m_file.length());
        built.append(" line ");
        std::snprintf(number, sizeof number, "%d", m_line);
        built.append(number);
    } else {
        built.append("FILE line XXX");
    }
    built.append("  ");
    std::string when = vxcCalendarText(m_time, VxErrorTimeStamps != 0);
    built.append(when.c_str(), static_cast<uint32_t>(when.size()));

    // The message was built without the lock, so another thread may have stored one meanwhile. The
    // first one stored stays, which keeps a pointer already returned from it valid.
    std::lock_guard<std::recursive_mutex> lock(textLock());
    if (m_text.empty())
        m_text = built;
    return m_text.c_str();
}

// An empty text makes the next getText build the standard message again.
void VxError::setText(const char* text) {
    VxString replacement(text);
    std::lock_guard<std::recursive_mutex> lock(textLock());
    m_text = replacement;
}
