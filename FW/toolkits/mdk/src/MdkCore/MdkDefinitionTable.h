// The built-in metadata definition: the schema of a tree of picture metadata
// held as constant data, a depth-first flattening of its elements, and a
// table of dotted element paths.
//
// A simple element is one record (name, type name, code, descriptions). A
// composite is its own record (type name ending in T, code 1, a short
// description), an "xsd:sequence" record with code 1, its children, an
// "xsd:sequence" record with code -1 and a closing record with its name and
// code -1. The root "MdkRootElement" opens and closes the table.
#pragma once

#include "MdkTypeCode.h"

#include <cstddef>

struct MdkDefinitionRecord {
    const char* elementName;
    // Null on the sequence markers and the closing records.
    const char* typeName;
    MdkTypeCode typeCode;
    // "" when there is none.
    const char* shortDescription;
    const char* longDescription;
};

inline constexpr size_t kMdkDefinitionRecordCount = 302;
inline constexpr size_t kMdkDefinitionPathCount = 191;

extern const MdkDefinitionRecord MdkDefinitionTable[kMdkDefinitionRecordCount];
// Paths from the root's children down, joined by "."; some name elements the
// table does not hold, and some occur more than once.
extern const char* const MdkDefinitionPaths[kMdkDefinitionPathCount];
