// The imaging framework's exception: a core error with the module tag "ZEB"
// whose display text is the core header, a new line and the message.
#pragma once

#include "VxcError.h"

#include <cstdint>
#include <string>

class ZebDataType;

// The render was cancelled (see the render context).
constexpr int32_t ZEB_ERR_RENDER_CANCELLED = 204;

class ZebError : public VxcError {
public:
    // A null message leaves the bare core header; an empty non-null one
    // leaves the header followed by a lone new line.
    ZebError(int32_t code, const char* message, const char* file, int32_t line);
    // An empty message leaves the bare core header.
    ZebError(int32_t code, const std::string& message, const char* file, int32_t line);
    ZebError(const ZebError& other);
    ~ZebError() override;

    // Throws 118 "The data type <name> is not a supported data type in <where>"
    // with the caller's file and line.
    [[noreturn]] static void throwUnsupportedDataType(ZebDataType type, const std::string& where,
                                                      const char* file, int32_t line);
};

// "System error code = <code>\nSystem error string = <text>" for the calling
// thread's last system error, the tail of the framework's allocation and
// copy failure texts.
std::string zebSystemErrorNote();

// The file part of a path, so that error texts name the source file alone.
constexpr const char* zebSourceName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/' || *p == '\\')
            name = p + 1;
    }
    return name;
}

// Throws a ZebError with the file and line of the throw site.
#define ZEB_THROW(code, message)                                                                   \
    throw ZebError((code), (message), zebSourceName(__FILE__), __LINE__)
