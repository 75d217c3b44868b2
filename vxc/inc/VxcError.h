// The core library's exception, base of the imaging framework's errors. An
// error carries a module tag, a code, the file and line of its throw site and
// the time it was made; its one-line display text is built on first request.
#pragma once

#include <windows.h>

#include <ctime>
#include <exception>
#include <ostream>
#include <string>

// Process-wide output switches, both on at load. Off, display texts carry
// "FILE line XXX" instead of the throw site and "Day Mon No hh:mm:ss Year"
// instead of the creation time, so that texts can be compared verbatim.
extern unsigned char VxcStableOutput;
extern unsigned char VxcErrorTimeStamps;

class VxcError : public std::exception {
public:
    // tag and file must not be null.
    VxcError(const char* tag, int32_t code, const char* file, int32_t line);
    VxcError(const VxcError& other);
    VxcError& operator=(const VxcError& other);
    ~VxcError() override;

    const char* what() const noexcept override;

    // The display text: "VxcError - TAG:CODE, FILE line N  Www Mmm dd hh:mm:ss yyyy",
    // built and stored once; stays valid until setText or destruction.
    virtual const char* getText() const;

    const char* getName() const { return m_tag.c_str(); }
    int32_t getCode() const { return m_code; }
    int32_t getLine() const { return m_line; }
    const char* getFile() const { return m_file.c_str(); }
    time_t getTime() const { return m_time; }

    // Replaces the display text; an empty text makes the next getText build
    // the standard text again.
    void setText(const char* text);
    void setText(const std::string& text);

    void print(std::ostream& out) const;

    // Holder count of VxcErrorPtr; plain, as holders live on one thread.
    int32_t holdCount() const { return m_holdCount; }
    void addHold() { ++m_holdCount; }
    bool dropHold() { return --m_holdCount == 0; }

protected:
    // The standard text, composed from the stored fields.
    std::string buildText() const;

private:
    std::string m_tag;
    int32_t m_code;
    int32_t m_line;
    std::string m_file;
    time_t m_time;
    mutable std::string m_text;
    int32_t m_holdCount = 0;
};

// The 24-character calendar text of a time in local time ("Wed Jun 30
// 21:49:08 1993"), or the placeholder when `stamps` is off.
std::string vxcCalendarText(time_t when, bool stamps);

// "System Error <code> occurred: <text>" for the calling thread's last
// system error; empty when the code is 0.
std::string vxcSystemErrorText();
