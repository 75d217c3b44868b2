// What a line of an INI file is, decided in one place: the reader and the
// writer of private-profile files both go through these, so a key the
// writer replaces is the key the reader finds.
#pragma once

#include <string>
#include <vector>

namespace vxprofile {

struct ProfileLine {
    enum class Kind { Other, Section, Key };
    Kind kind = Kind::Other;
    std::string name;  // the section's or the key's, blanks trimmed
    std::string value; // a key's, blanks and one pair of enclosing quotes removed
};

// "[name]" (anything after the ']' ignored) is a section; "key=value" a
// key unless it starts with ';' or '['; everything else (blank lines,
// comments, text without '=') is kept by the writer and skipped by the reader.
ProfileLine ParseProfileLine(const std::string& line);

// The file's lines without their CR LF or LF ends, after every byte-order
// mark at the start of the file. `marked` tells whether there was one.
std::vector<std::string> ProfileTextLines(std::string text, bool& marked);

// The form of a value that reads back as `value`: quoted when its blanks
// or enclosing quotes would otherwise be lost.
std::string ProfileStoredValue(const std::string& value);

} // namespace vxprofile
