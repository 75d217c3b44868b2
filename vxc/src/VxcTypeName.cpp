// Readable type names in the Windows runtime's form, rewritten from the
// demangled names of this platform's type information.
#include "VxcTypeName.h"

#include "VxcInitOrder.h"
#include "VxcNeverDestroyed.h"

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace {

// The type-name lock and the names handed out, made on first use (the static
// initialiser below asks before any other code) and never destroyed, so a
// type named in a static destructor at exit still finds both. The lock is a
// plain recursive mutex, which needs no heap block.
struct TypeNames {
    std::recursive_mutex lock;
    // Keyed by the platform's own name so that equal types from different
    // objects share one entry.
    std::map<std::string, std::string> cache;
};
TypeNames& typeNames() {
    static VxcNeverDestroyed<TypeNames> names;
    return names.get();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The built-in types whose Windows spelling differs, and those that keep it.
const char* windowsBuiltin(std::string_view name) {
    struct Builtin {
        std::string_view linuxName;
        const char* windowsName;
    };
    static constexpr Builtin kBuiltins[] = {
        {"bool", "bool"},
        {"char", "char"},
        {"signed char", "signed char"},
        {"unsigned char", "unsigned char"},
        {"short", "short"},
        {"unsigned short", "unsigned short"},
        {"int", "int"},
        {"unsigned int", "unsigned int"},
        {"long", "__int64"}, // 64-bit here; the system never uses it
        {"unsigned long", "unsigned __int64"},
        {"long long", "__int64"},
        {"unsigned long long", "unsigned __int64"},
        {"float", "float"},
        {"double", "double"},
        {"long double", "long double"},
        {"wchar_t", "wchar_t"},
        {"char16_t", "char16_t"},
        {"char32_t", "char32_t"},
        {"void", "void"},
    };
    for (const auto& builtin : kBuiltins)
        if (builtin.linuxName == name)
            return builtin.windowsName;
    return nullptr;
}

std::string rewriteType(std::string_view type, bool isClass);

// Rewrites "<a, b<c> >" argument lists: class arguments get "class ",
// built-ins their Windows names, and no blank follows a comma.
std::string rewriteArguments(std::string_view args) {
    std::string out;
    int depth = 0;
    size_t start = 0;
    for (size_t i = 0; i <= args.size(); ++i) {
        char c = i < args.size() ? args[i] : ',';
        if (c == '<' || c == '(')
            ++depth;
        else if (c == '>' || c == ')')
            --depth;
        if (c == ',' && depth == 0) {
            std::string_view arg = trim(args.substr(start, i - start));
            if (!out.empty())
                out += ',';
            bool nonType = !arg.empty() &&
                           (arg[0] == '-' || arg[0] == '(' || (arg[0] >= '0' && arg[0] <= '9') ||
                            arg == "true" || arg == "false");
            out += nonType ? std::string(arg) : rewriteType(arg, true);
            start = i + 1;
        }
    }
    return out;
}

std::string rewriteName(std::string_view name) {
    std::string out;
    // "(anonymous namespace)" is written "`anonymous namespace'" there.
    constexpr std::string_view kAnonymous = "(anonymous namespace)";
    constexpr std::string_view kCxx11 = "__cxx11::";
    for (size_t i = 0; i < name.size();) {
        if (name.substr(i, kAnonymous.size()) == kAnonymous) {
            out += "`anonymous namespace'";
            i += kAnonymous.size();
        } else if (name.substr(i, kCxx11.size()) == kCxx11) {
            i += kCxx11.size();
        } else if (name[i] == '<') {
            int depth = 0;
            size_t j = i;
            for (; j < name.size(); ++j) {
                if (name[j] == '<')
                    ++depth;
                else if (name[j] == '>' && --depth == 0)
                    break;
            }
            std::string args = rewriteArguments(name.substr(i + 1, j - i - 1));
            out += '<';
            out += args;
            if (!args.empty() && args.back() == '>')
                out += ' ';
            out += '>';
            i = j + 1;
        } else {
            out += name[i++];
        }
    }
    return out;
}

std::string rewriteType(std::string_view type, bool isClass) {
    type = trim(type);
    size_t stars = 0;
    while (stars < type.size() && (type[type.size() - 1 - stars] == '*'))
        ++stars;
    std::string_view base = trim(type.substr(0, type.size() - stars));
    std::string out;
    if (const char* builtin = windowsBuiltin(base))
        out = builtin;
    else
        out = (isClass ? "class " : "") + rewriteName(base);
    if (stars)
        out += ' ' + std::string(stars, '*');
    return out;
}

std::string windowsName(const std::type_info& type) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    std::string_view name = (status == 0 && demangled) ? demangled.get() : type.name();
    if (auto* pointer = dynamic_cast<const abi::__pointer_type_info*>(&type))
        if (pointer->__pointee)
            return windowsName(*pointer->__pointee) + " *";
    if (dynamic_cast<const abi::__class_type_info*>(&type))
        return rewriteType(name, true);
    if (dynamic_cast<const abi::__enum_type_info*>(&type))
        return "enum " + rewriteName(name);
    return rewriteType(name, false);
}

} // namespace

const char* vxcTypeName(const std::type_info& type) {
    TypeNames& names = typeNames();
    std::lock_guard<std::recursive_mutex> lock(names.lock);
    auto& cache = names.cache;
    auto found = cache.find(type.name());
    if (found == cache.end())
        found = cache.emplace(type.name(), windowsName(type)).first;
    return found->second.c_str();
}

namespace {
// Asked once at load, so the lock exists before any other code runs.
// At unload it empties the cache, which stays usable: a plug-in's names do
// not outlive it, and a type named later (at exit) is entered again.
struct LoadTimeTypeName {
    LoadTimeTypeName() : name(vxcTypeName(typeid(int))) {}
    ~LoadTimeTypeName() {
        TypeNames& names = typeNames();
        std::lock_guard<std::recursive_mutex> lock(names.lock);
        names.cache.clear();
    }
    const char* name;
};
VXC_INIT_TYPE_NAMES const LoadTimeTypeName kLoadTimeTypeName;
} // namespace
