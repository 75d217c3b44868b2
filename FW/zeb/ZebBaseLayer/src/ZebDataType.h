// The element type of pixel data: which numeric type one sample of one band
// is, and its size in bytes. Two values are the same type exactly when they
// name the same element type.
//
//   ZebDataType t = ZebDataType::of<unsigned char>();   // kind 0, size 1
//   ZebDataType u(3);                                    // float, size 4
#pragma once

#include <cstdint>
#include <typeinfo>

class ZebDataType {
public:
    // Markers that stand for bands of different types and for no valid type.
    class MixedClass {};
    class ErrorClass {};

    // The type of an element type known when compiling.
    template <class T> static constexpr ZebDataType of() {
        return ZebDataType(&typeid(T), static_cast<int32_t>(sizeof(T)));
    }
    // From a kind code: 0 unsigned 8-bit, 1 signed 16-bit, 2 signed 32-bit,
    // 3 float, 4 double, 5 unsigned 16-bit, 6 char, 7 unsigned 32-bit,
    // 8 mixed (size 0); 9 and every other code give the error type (size 0).
    explicit ZebDataType(int32_t kind);

    // The kind code of the identity; 9 for any type outside the table.
    int32_t kind() const;
    // True for kinds 0, 1 and 3, the types the run-time type switch handles.
    bool isTypeswitchType() const;
    // The cleaned platform name ("unsigned char", "short", "float"); valid
    // until unload. Passes on the failures of the class-name cache.
    const char* name() const;
    int32_t size() const { return m_size; }
    const std::type_info& typeInfo() const { return *m_type; }

    bool operator==(const ZebDataType& other) const {
        return m_type == other.m_type || (m_size == other.m_size && *m_type == *other.m_type);
    }

    static const ZebDataType UCHAR;
    static const ZebDataType SHORT;
    static const ZebDataType LONG;
    static const ZebDataType FLOAT;
    static const ZebDataType DOUBLE;
    static const ZebDataType ERROR;

private:
    constexpr ZebDataType(const std::type_info* type, int32_t size) : m_type(type), m_size(size) {}

    const std::type_info* m_type; // never null
    int32_t m_size;
};

// Constant-initialised, so they are usable from any static initialiser.
inline constexpr ZebDataType ZebDataType::UCHAR = ZebDataType::of<unsigned char>();
inline constexpr ZebDataType ZebDataType::SHORT = ZebDataType::of<int16_t>();
inline constexpr ZebDataType ZebDataType::LONG = ZebDataType::of<int32_t>();
inline constexpr ZebDataType ZebDataType::FLOAT = ZebDataType::of<float>();
inline constexpr ZebDataType ZebDataType::DOUBLE = ZebDataType::of<double>();
inline constexpr ZebDataType ZebDataType::ERROR = ZebDataType(&typeid(ZebDataType::ErrorClass), 0);

// The same test on a kind code.
bool isTypeswitchType(int32_t kind);
