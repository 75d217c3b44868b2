// The metadata toolkit's copy-on-write narrow string. Copies share one
// counted block; a string copies the block only before changing one that
// others share. Failures are thrown as plain character strings:
// "String overflow" and "Attempted to malloc npos bytes.".
//
// Block layout (the string points at byte 8):
//   0: int32 count   4: uint32 length   8: characters, NUL, spare room
#pragma once

#include <cstdint>

class VxString {
public:
    static constexpr uint32_t npos = 0xFFFFFFFFu;

    VxString() : m_chars(emptyRep()) {}
    // Null or length 0 gives the shared empty string.
    VxString(const char* s, uint32_t n);
    // A NUL-terminated text; null gives the empty string.
    VxString(const char* s);
    explicit VxString(char c);
    VxString(const VxString& other);
    ~VxString() { release(); }
    VxString& operator=(const VxString& other);

    // Lets go of the block and becomes the empty string.
    void release();
    static char* emptyRep();

    // A null s takes no characters: assign gives the empty string, append
    // appends nothing.
    void assign(const char* s, uint32_t n);
    void append(const char* s, uint32_t n);
    // A null text appends nothing.
    void append(const char* s);
    VxString substr(uint32_t position, uint32_t count) const;

    const char* c_str() const { return m_chars; }
    uint32_t length() const { return lengthOf(m_chars); }
    bool empty() const { return length() == 0; }

    // Block size for a string of n characters (header and terminator
    // included); above 32 bits it reports 0.
    static uint32_t blockSize(uint32_t n);
    // Holders of the block (0 for the empty string); for tests and checks.
    int32_t shareCount() const;

private:
    static uint32_t lengthOf(const char* chars);
    static char* newBlock(uint32_t n);
    static void freeBlock(char* chars);
    static void dropReference(char* chars);
    // Increments the count and decides: true when nobody else holds the
    // block (the count is set back to 1).
    bool unsharedTest();

    char* allocate(uint32_t n);
    char* makeUnique();
    void resize(uint32_t n);

    char* m_chars;
};

bool operator==(const VxString& a, const VxString& b);
