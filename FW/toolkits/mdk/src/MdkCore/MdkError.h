// The metadata toolkit's exception: a VxError with the module tag "MDK" whose
// display text carries the message on a second line.
#pragma once

#include "VxError.h"

#include <cstdint>

class MdkError : public VxError {
public:
    // A non-null message builds the display text at once (so its time is the
    // construction time) and appends "\n" and the message; null leaves the
    // plain VxError text to be built on first use.
    MdkError(int32_t code, const char* message, const char* file, int32_t line);
    MdkError(const MdkError& other);
    ~MdkError() override;
};

// The source file every facet error names.
inline constexpr const char* kMdkFacetSourceFile = "R:\\FW\\toolkits\\mdk\\src\\MdkCore\\MdkFacetT";

// Raises MdkError 1 from the facet templates, naming their source file and
// the line given.
#define MDK_FACET_THROW(line, message) throw MdkError(1, (message), kMdkFacetSourceFile, (line))
