/*
 * Turns INI text into lines, each line into a section, a key with its value, or neither, and a
 * value into the form written to the file. Reading strips blanks and one pair of quotes, so
 * writing adds a pair wherever that stripping would change the value.
 */
#include "profile_line.h"

#include "state_internal.h"

namespace vxprofile {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// The size test keeps a lone quote character from counting as both ends of a pair.
bool quoted(const std::string& value) {
    return value.size() >= 2 && ((value.front() == '"' && value.back() == '"') ||
                                 (value.front() == '\'' && value.back() == '\''));
}

} // namespace

ProfileLine ParseProfileLine(const std::string& line) {
    ProfileLine parsed;
    std::string t = vxstate::trim(line);
    if (t.empty() || t[0] == ';')
        return parsed;
    if (t[0] == '[') {
        // The name ends at the first bracket, and text after it is ignored.
        size_t close = t.find(']');
        if (close != std::string::npos) {
            parsed.kind = ProfileLine::Kind::Section;
            parsed.name = vxstate::trim(t.substr(1, close - 1));
        }
        return parsed;
    }
    // The first '=' splits the line, so "a=b=c" gives key "a" and value "b=c".
    size_t eq = t.find('=');
    if (eq == std::string::npos)
        return parsed;
    parsed.kind = ProfileLine::Kind::Key;
    parsed.name = vxstate::trim(t.substr(0, eq));
    parsed.value = vxstate::trim(t.substr(eq + 1));
    if (quoted(parsed.value))
        parsed.value = parsed.value.substr(1, parsed.value.size() - 2);
    return parsed;
}

std::vector<std::string> ProfileTextLines(std::string text, bool& marked) {
    // A file written by a tool that adds a mark to text that already had
    // one starts with several: all of them belong to no line.
    size_t skip = 0;
    while (text.compare(skip, 3, kByteOrderMark) == 0)
        skip += 3;
    marked = skip > 0;
    text.erase(0, skip);
    return vxstate::splitLines(text);
}

std::string ProfileStoredValue(const std::string& value) {
    if (value.empty())
        return value;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    // A value already in quotes gets a second pair, since the parser removes just the outer one.
    if (blank(value.front()) || blank(value.back()) || quoted(value))
        return "\"" + value + "\"";
    return value;
}

} // namespace vxprofile
