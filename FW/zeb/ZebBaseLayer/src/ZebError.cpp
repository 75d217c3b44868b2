/*
 * Builds the framework's exceptions on top of the core error. The base constructor runs first,
 * then its text is read back, extended by a new line and the message, and stored again. The data
 * type helper composes its sentence and throws through the string constructor, and the system note
 * is plain text for callers to append.
 */
#include "ZebError.h"

#include "VxcTextFunctions.h"
#include "ZebDataType.h"

namespace {
const char kZebTag[] = "ZEB";
} // namespace

ZebError::ZebError(int32_t code, const char* message, const char* file, int32_t line)
    : VxcError(kZebTag, code, file, line) {
    if (!message)
        return;
    std::string text = getText();
    text += "\n";
    text += message;
    setText(text);
}

ZebError::ZebError(int32_t code, const std::string& message, const char* file, int32_t line)
    : VxcError(kZebTag, code, file, line) {
    if (message.empty())
        return;
    std::string text = getText();
    text += "\n";
    text += message;
    setText(text);
}

ZebError::ZebError(const ZebError& other) = default;

ZebError::~ZebError() = default;

void ZebError::throwUnsupportedDataType(ZebDataType type, const std::string& where,
                                        const char* file, int32_t line) {
    std::string message = "The data type ";
    message += type.name();
    message += " is not a supported data type in ";
    message += where;
    throw ZebError(118, message, file, line);
}

std::string zebSystemErrorNote() {
    std::string note = "System error code = ";
    // The last error belongs to the calling thread and later system calls can replace it, so ask
    // for this note straight after the failing call.
    appendInt(note, static_cast<int32_t>(GetLastError()));
    note += "\nSystem error string = ";
    note += vxcSystemErrorText();
    return note;
}
