#include "ZebCoreMiscFunctions.h"

#include "ZebError.h"

#include "VxcMutex.h"
#include "VxcWordPacking.h"

#include <cstring>
#include <map>
#include <string>

namespace {

// The class-name cache: made on first use, destroyed at unload. Entries are
// never changed or removed, so the texts handed out stay valid.
struct NameCache {
    VxcMutex lock;
    std::map<std::string, std::string> names;
};

NameCache& nameCache() {
    static NameCache cache;
    return cache;
}

void removeWord(std::string& text, const char* word) {
    const size_t length = std::strlen(word);
    size_t pos = text.find(word);
    while (pos != std::string::npos) {
        text.erase(pos, length);
        // Examine the same position again: a removal may bring a new
        // occurrence together there.
        pos = text.find(word, pos);
    }
}

void replaceAllocators(std::string& text) {
    static const char kAllocator[] = "allocator";
    const size_t wordLength = sizeof(kAllocator) - 1;
    size_t pos = text.find(kAllocator);
    while (pos != std::string::npos) {
        size_t end = text.size(); // no closing ">": the rest goes
        int depth = 0;
        for (size_t i = pos + wordLength; i < text.size(); ++i) {
            if (text[i] == '<') {
                ++depth;
            } else if (text[i] == '>') {
                if (depth == 0) {
                    // The ">" of an enclosing template: an argument-less
                    // allocator ends before it.
                    end = i;
                    break;
                }
                if (--depth == 0) {
                    end = i + 1;
                    break;
                }
            }
        }
        text.replace(pos, end - pos, "A");
        pos = text.find(kAllocator);
    }
}

void separateClosingBrackets(std::string& text) {
    size_t pos = text.find(">>");
    while (pos != std::string::npos) {
        text.insert(pos + 1, " ");
        pos = text.find(">>", pos + 2);
    }
}

} // namespace

void ZebCleanTypeName(const char* source, char* dest, size_t destSize) {
    if (destSize == 0)
        return;
    std::string text = source ? source : "";
    for (const char* word : {"class ", "struct ", "enum ", "__cdecl", "std::"})
        removeWord(text, word);
    replaceAllocators(text);
    separateClosingBrackets(text);
    // Whatever the length of the name, the work area is never overrun: a
    // name that does not fit is cut.
    const size_t length = text.size() < destSize - 1 ? text.size() : destSize - 1;
    std::memcpy(dest, text.data(), length);
    dest[length] = '\0';
}

const char* ZebDemangledName(const char* rawName) {
    const char* raw = rawName ? rawName : "";
    try {
        std::string key(raw);
        NameCache& cache = nameCache();
        {
            VxcMutexLock lock(cache.lock);
            auto found = cache.names.find(key);
            if (found != cache.names.end())
                return found->second.c_str();
        }
        std::string work(kZebCleanNameArea, '\0');
        ZebCleanTypeName(raw, work.data(), work.size());
        work.resize(std::strlen(work.c_str()));
        VxcMutexLock lock(cache.lock);
        // A thread that inserted the name meanwhile keeps its entry.
        cache.names.emplace(key, std::move(work));
        auto found = cache.names.find(key);
        if (found == cache.names.end())
            ZEB_THROW(3, "STL map worked incorrectly");
        return found->second.c_str();
    } catch (const VxcError& error) {
        std::string text = error.getText();
        text += "\nFailed to demangle ";
        text += raw;
        VxcError copy(error);
        copy.setText(text);
        throw copy;
    }
}

int32_t ZebLog2(int32_t n) {
    int32_t count = 0;
    while (n > 1) {
        n >>= 1;
        ++count;
    }
    return count;
}

void ZebMakeMmxRoundingConstants(int32_t a, int32_t b, uint64_t out[4]) {
    // Lane values wrap modulo 2^16; compute in unsigned to keep the
    // arithmetic defined for every a and b.
    const uint32_t ua = static_cast<uint32_t>(a);
    const uint32_t ub = static_cast<uint32_t>(b);
    out[0] = vxcSplatWord64(0x8000);
    out[1] = vxcSplatWord64(static_cast<int32_t>(static_cast<uint16_t>(0x7FFFu - ub)));
    out[2] = vxcSplatWord64(static_cast<int32_t>(static_cast<uint16_t>(ua - ub - 1u)));
    out[3] = vxcSplatWord64(static_cast<int32_t>(static_cast<uint16_t>(ua)));
}
