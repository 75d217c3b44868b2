// The stand-in's version information as a program or test writes it. Not
// a Windows header.
//
// A file's version information is one block of its ".vxrsrc" section
// (vxplatform/ui.h gives the section's format):
//
//   version 1 0
//   translation LANG CODEPAGE LANG CODEPAGE ...   hexadecimal words
//   value LANG CODEPAGE "Name" "text"             one string value
//   end
//
// The "translation" line is the table "\VarFileInfo\Translation"; without
// it the table is absent, with no words it is empty. Each value is
// "\StringFileInfo\LLLLCCCC\Name" of its language and code page.
#pragma once

#include <windef.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

struct VxVersionValue {
    WORD language;
    WORD codePage;
    std::string name;
    std::string text; // UTF-8
};

struct VxVersionInfo {
    // Absent when nullopt; (language, code page) pairs in table order.
    std::optional<std::vector<std::pair<WORD, WORD>>> translations;
    std::vector<VxVersionValue> values;
};

// The block's text, as it stands in a ".vxrsrc" section.
VXPLATFORM_API std::string VxVersionBlockText(const VxVersionInfo& info);
// Writes a small ELF file whose ".vxrsrc" section holds the text as it
// stands (a zero byte after it); false when the file cannot be written.
VXPLATFORM_API bool VxWriteSectionFile(const std::string& path, const std::string& sectionText);
// VxWriteSectionFile with a section of the block alone.
VXPLATFORM_API bool VxWriteVersionFile(const std::string& path, const VxVersionInfo& info);
