/*
 * Lets VxError set up first, then, for a non-null message, extends a copy of its text and stores
 * that back.
 */
#include "MdkError.h"

#include "VxString.h"

MdkError::MdkError(int32_t code, const char* message, const char* file, int32_t line)
    : VxError("MDK", code, file, line) {
    if (!message)
        return;
    VxString text(getText());
    text.append("\n");
    text.append(message);
    setText(text.c_str());
}

MdkError::MdkError(const MdkError& other) = default;

MdkError::~MdkError() = default;
