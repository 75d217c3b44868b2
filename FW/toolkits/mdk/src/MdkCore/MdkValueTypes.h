// The C++ type behind each value type code from 2 to 23: char is a signed
// 8-bit integer, long and unsigned long are 32-bit, string is narrow and
// wstring holds 16-bit characters.
#pragma once

#include "MdkTypeCode.h"

#include <cstdint>
#include <string>
#include <vector>

template <class T> struct MdkTypeCodeOf;

#define MDK_VALUE_TYPE(type, code)                                                                 \
    template <> struct MdkTypeCodeOf<type> { static constexpr MdkTypeCode value = (code); };       \
    template <> struct MdkTypeCodeOf<std::vector<type>> {                                          \
        static constexpr MdkTypeCode value = (code) + 1;                                           \
    }

MDK_VALUE_TYPE(bool, 2);
MDK_VALUE_TYPE(int8_t, 4);
MDK_VALUE_TYPE(uint8_t, 6);
MDK_VALUE_TYPE(int16_t, 8);
MDK_VALUE_TYPE(uint16_t, 10);
MDK_VALUE_TYPE(int32_t, 12);
MDK_VALUE_TYPE(uint32_t, 14);
MDK_VALUE_TYPE(float, 16);
MDK_VALUE_TYPE(double, 18);
MDK_VALUE_TYPE(std::string, 20);
MDK_VALUE_TYPE(std::u16string, 22);

#undef MDK_VALUE_TYPE

template <class T> inline constexpr MdkTypeCode kMdkTypeCodeOf = MdkTypeCodeOf<T>::value;
