// The metadata toolkit's exception: the same shape and display text as
// VxcError, built on VxString, and not caught by handlers of VxcError.
#pragma once

#include "VxString.h"

#include <cstdint>
#include <ctime>
#include <exception>

// Its own output switches, both on at load; see VxcStableOutput.
extern unsigned char VxStableOutput;
extern unsigned char VxErrorTimeStamps;

class VxError : public std::exception {
public:
    // Null tag or file give empty texts.
    VxError(const char* tag, int32_t code, const char* file, int32_t line);
    VxError(const VxError& other);
    VxError& operator=(const VxError&) = delete;
    ~VxError() override;

    const char* what() const noexcept override;
    // "VxError - TAG:CODE, FILE line N  Www Mmm dd hh:mm:ss yyyy", built once.
    virtual const char* getText() const;

    // Null empties the text, so the next getText builds it again.
    void setText(const char* text);

    const char* getName() const { return m_tag.c_str(); }
    int32_t getCode() const { return m_code; }
    int32_t getLine() const { return m_line; }
    const char* getFile() const { return m_file.c_str(); }
    time_t getTime() const { return m_time; }

private:
    VxString m_tag;
    int32_t m_code;
    int32_t m_line;
    VxString m_file;
    time_t m_time;
    mutable VxString m_text;
    uint8_t m_flag = 1;
    int32_t m_count = 0;
};
