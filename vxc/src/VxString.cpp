/*
 * Implements a string whose copies share one counted block until one of them changes. m_chars
 * points at the characters; the count lies 8 bytes and the length 4 bytes before them, and a NUL
 * follows them. Empty strings use one static block that is never counted. Methods that change
 * characters first ask unsharedTest whether the block is theirs alone, and otherwise move to a
 * fresh block and drop their references to the old one.
 */
#include "VxString.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {
LONG* countOf(char* chars) {
    return reinterpret_cast<LONG*>(chars - 8);
}
uint32_t* lengthField(char* chars) {
    return reinterpret_cast<uint32_t*>(chars - 4);
}

[[noreturn]] void throwOverflow() {
    throw "String overflow";
}
[[noreturn]] void throwNpos() {
    throw "Attempted to malloc npos bytes.";
}

// Both failures are thrown as plain string literals, so a handler has to catch const char*.
void checkLength(uint32_t n) {
    if (n == VxString::npos)
        throwNpos();
    if (VxString::blockSize(n) == 0)
        throwOverflow();
}
} // namespace

// Bytes to allocate for n characters: 8 of header, the characters and a NUL, rounded up in steps
// that grow with the size, or 0 when the result does not fit 32 bits. 7 characters need 16 and get
// 16; 8 need 17 and get 32; 24 need 33 and get 64; 2040 need 2049 and get 4096. The slack lets
// assign and resize work in place while the block size stays the same.
uint32_t VxString::blockSize(uint32_t n) {
    uint64_t need = static_cast<uint64_t>(n) + 9;
    uint64_t size;
    if (need <= 16)
        size = 16;
    else if (need <= 32)
        size = 32;
    else if (need <= 2048)
        size = (need + 63) / 64 * 64;
    else
        size = (need + 4095) / 4096 * 4096;
    return size > 0xFFFFFFFFull ? 0 : static_cast<uint32_t>(size);
}

char* VxString::emptyRep() {
    // 12 zero bytes: count 0, length 0 and four NULs. Never freed.
    alignas(8) static char block[12] = {};
    return block + 8;
}

uint32_t VxString::lengthOf(const char* chars) {
    return *reinterpret_cast<const uint32_t*>(chars - 4);
}

char* VxString::newBlock(uint32_t n) {
    checkLength(n);
    auto* block = static_cast<char*>(std::malloc(blockSize(n)));
    if (!block)
        throwOverflow();
    char* chars = block + 8;
    *countOf(chars) = 1;
    *lengthField(chars) = n;
    chars[n] = '\0';
    return chars;
}

void VxString::freeBlock(char* chars) {
    std::free(chars - 8);
}

void VxString::dropReference(char* chars) {
    // Length 0 stands for the static empty block, which copying does not count either, so the two
    // sides stay in balance.
    if (lengthOf(chars) == 0)
        return;
    if (InterlockedDecrement(countOf(chars)) == 0)
        freeBlock(chars);
}

int32_t VxString::shareCount() const {
    if (empty())
        return 0;
    return __atomic_load_n(countOf(m_chars), __ATOMIC_ACQUIRE);
}

// Counts up first and judges by the result. From 1 it becomes 2: the block is ours alone and the
// count is put back to 1. From 2 it becomes 3: the answer is false and the extra reference stays,
// so the caller must drop it as well as its own. Callers rule out the empty string first, whose
// count must not move.
bool VxString::unsharedTest() {
    if (InterlockedIncrement(countOf(m_chars)) <= 2) {
        __atomic_store_n(countOf(m_chars), 1, __ATOMIC_RELEASE);
        return true;
    }
    return false;
}

VxString::VxString(const char* s, uint32_t n) : m_chars(emptyRep()) {
    if (!s || n == 0)
        return;
    char* chars = newBlock(n);
    std::memcpy(chars, s, n);
    m_chars = chars;
}

VxString::VxString(const char* s) : VxString(s, s ? static_cast<uint32_t>(std::strlen(s)) : 0) {}

VxString::VxString(char c) : m_chars(newBlock(1)) {
    m_chars[0] = c;
}

VxString::VxString(const VxString& other) : m_chars(other.m_chars) {
    if (!empty())
        InterlockedIncrement(countOf(m_chars));
}

VxString& VxString::operator=(const VxString& other) {
    // Covers self-assignment too, where release could free the very block about to be taken.
    if (m_chars == other.m_chars)
        return *this;
    release();
    m_chars = other.m_chars;
    if (!empty())
        InterlockedIncrement(countOf(m_chars));
    return *this;
}

void VxString::release() {
    char* old = m_chars;
    m_chars = emptyRep();
    dropReference(old);
}

char* VxString::allocate(uint32_t n) {
    char* chars = newBlock(n);
    // Released only after newBlock has succeeded, so a throw leaves the old string intact. The new
    // characters are not set, apart from the closing NUL.
    release();
    m_chars = chars;
    return chars;
}

void VxString::assign(const char* s, uint32_t n) {
    checkLength(n);
    if (!s)
        n = 0; // no characters to take: the empty string, as when constructed
    if (empty() || n == 0) {
        char* chars = (n >= 1 && s) ? newBlock(n) : emptyRep();
        if (chars != emptyRep())
            std::memcpy(chars, s, n);
        release();
        m_chars = chars;
        return;
    }
    const bool sameSize = blockSize(n) == blockSize(length());
    // A new block is made before anything changes, so a failed allocation
    // leaves the string as it was.
    char* fresh = sameSize ? nullptr : newBlock(n);
    if (unsharedTest()) {
        if (!fresh) {
            std::memmove(m_chars, s, n); // s may lie in our own characters
            *lengthField(m_chars) = n;
            m_chars[n] = '\0';
            return;
        }
        // s may point into the old block, so it is read before that block is freed.
        std::memcpy(fresh, s, n);
        freeBlock(m_chars);
        m_chars = fresh;
        return;
    }
    if (!fresh) {
        try {
            fresh = newBlock(n);
        } catch (...) {
            InterlockedDecrement(countOf(m_chars)); // the test's reference
            throw;
        }
    }
    std::memcpy(fresh, s, n);
    char* old = m_chars;
    m_chars = fresh;
    dropReference(old); // the test's reference
    dropReference(old); // our own
}

char* VxString::makeUnique() {
    if (empty())
        return m_chars;
    if (unsharedTest())
        return m_chars;
    char* fresh;
    try {
        fresh = newBlock(length());
    } catch (...) {
        InterlockedDecrement(countOf(m_chars));
        throw;
    }
    std::memcpy(fresh, m_chars, length());
    char* old = m_chars;
    m_chars = fresh;
    // With one other holder the test raised the count from 2 to 3; these two drops leave 1 for
    // that holder. If it has let go meanwhile, the second drop frees the block.
    dropReference(old);
    dropReference(old);
    return m_chars;
}

// Keeps the characters up to the smaller of both lengths. Characters gained by growing are not
// cleared; the caller fills them, as append does.
void VxString::resize(uint32_t n) {
    if (n == 0) {
        release();
        return;
    }
    if (empty()) {
        allocate(n);
        return;
    }
    const uint32_t current = length();
    if (n == current) {
        makeUnique();
        return;
    }
    checkLength(n);
    const bool sameSize = blockSize(n) == blockSize(current);
    char* fresh = sameSize ? nullptr : newBlock(n);
    const uint32_t keep = n < current ? n : current;
    if (unsharedTest()) {
        if (fresh) {
            std::memcpy(fresh, m_chars, keep);
            freeBlock(m_chars);
            m_chars = fresh;
        }
    } else {
        if (!fresh) {
            try {
                fresh = newBlock(n);
            } catch (...) {
                InterlockedDecrement(countOf(m_chars));
                throw;
            }
        }
        std::memcpy(fresh, m_chars, keep);
        char* old = m_chars;
        m_chars = fresh;
        dropReference(old);
        dropReference(old);
    }
    *lengthField(m_chars) = n;
    m_chars[n] = '\0';
}

void VxString::append(const char* s, uint32_t n) {
    if (empty()) {
        assign(s, n);
        return;
    }
    if (n == 0 || !s)
        return;
    const uint32_t current = length();
    // The sum must stay a representable length.
    if (static_cast<uint64_t>(current) + n >= npos)
        throwOverflow();
    // Appending (part of) ourselves: find the characters again after the
    // block may have moved.
    const bool inside = s >= m_chars && s < m_chars + current;
    const size_t offset = inside ? static_cast<size_t>(s - m_chars) : 0;
    // Appending "ab" to itself has offset 0: the length becomes 4, and the two characters are
    // copied from index 0 to index 2 of the possibly new block, giving "abab".
    resize(current + n);
    const char* from = inside ? m_chars + offset : s;
    std::memmove(m_chars + current, from, n);
}

void VxString::append(const char* s) {
    if (s)
        append(s, static_cast<uint32_t>(std::strlen(s)));
}

VxString VxString::substr(uint32_t position, uint32_t count) const {
    const uint32_t current = length();
    if (current == 0 || position >= current)
        return VxString();
    // position is below current here, so this subtraction cannot wrap, whereas position + count
    // could.
    if (count > current - position)
        count = current - position;
    // The whole string is returned by sharing the block, without copying characters.
    if (position == 0 && count == current)
        return *this;
    if (count == 0)
        return VxString();
    return VxString(m_chars + position, count);
}

bool operator==(const VxString& a, const VxString& b) {
    // The stored lengths decide, not the first NUL, so characters after an embedded NUL are
    // compared too.
    return a.length() == b.length() && std::memcmp(a.c_str(), b.c_str(), a.length()) == 0;
}
