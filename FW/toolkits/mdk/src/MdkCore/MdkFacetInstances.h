// The 42 facet instances: the element types of each template. The X-macro
// lists drive the explicit instantiations and the registrations alike, in
// registration order: (C++ type, registration type name).
#pragma once

#include "MdkFacetBound.h"
#include "MdkFacetEnumeration.h"

#include <cstdint>
#include <string>
#include <vector>

// X is expanded once per pair, so one entry here adds an instantiation and a registration. The
// second item becomes the end of the registry key and must differ within the list: a repeated name
// would be refused by the registry and leave its flag false. A new type needs operator== for the
// search among allowed values, and a number also needs a readElement overload for itself or its
// vector's elements.
#define MDK_ENUMERATION_TYPES(X)                                                                   \
    X(int8_t, "char")                                                                              \
    X(std::vector<int8_t>, "vector<char>")                                                         \
    X(uint8_t, "unsigned char")                                                                    \
    X(std::vector<uint8_t>, "vector<unsigned char>")                                               \
    X(int16_t, "short")                                                                            \
    X(uint16_t, "unsigned short")                                                                  \
    X(int32_t, "long")                                                                             \
    X(uint32_t, "unsigned long")                                                                   \
    X(std::string, "string")                                                                       \
    X(std::vector<std::string>, "vector<string>")

// Each pair is registered twice, as a minimum and as a maximum, so 16 entries here and 10 above
// give 10 + 16 + 16 = 42. The flag array in the registrations has that fixed size and must change
// with either list. A vector is compared as a whole: against a minimum of (1, 5), (1, 6) and (2)
// pass, while (1, 4, 9) and the shorter (1) fail.
#define MDK_BOUND_TYPES(X)                                                                         \
    X(int8_t, "char")                                                                              \
    X(std::vector<int8_t>, "vector<char>")                                                         \
    X(uint8_t, "unsigned char")                                                                    \
    X(std::vector<uint8_t>, "vector<unsigned char>")                                               \
    X(int16_t, "short")                                                                            \
    X(std::vector<int16_t>, "vector<short>")                                                       \
    X(uint16_t, "unsigned short")                                                                  \
    X(std::vector<uint16_t>, "vector<unsigned short>")                                             \
    X(int32_t, "long")                                                                             \
    X(std::vector<int32_t>, "vector<long>")                                                        \
    X(uint32_t, "unsigned long")                                                                   \
    X(std::vector<uint32_t>, "vector<unsigned long>")                                              \
    X(float, "float")                                                                              \
    X(std::vector<float>, "vector<float>")                                                         \
    X(double, "double")                                                                            \
    X(std::vector<double>, "vector<double>")

// The extern declaration keeps including files from instantiating the class themselves; they link
// to the explicit instantiation instead.
#define MDK_EXTERN_ENUMERATION(type, name) extern template class MdkFacetEnumeration<type>;
// The two base classes are listed too, because explicitly instantiating a derived class does not
// do the same for the members of its base.
#define MDK_EXTERN_BOUND(type, name)                                                               \
    extern template class MdkFacetBound<type, true>;                                               \
    extern template class MdkFacetBound<type, false>;                                              \
    extern template class MdkFacetMinInclusive<type>;                                              \
    extern template class MdkFacetMaxInclusive<type>;
// Both lists pass through here, so a type added to one is declared extern without further edits.
MDK_ENUMERATION_TYPES(MDK_EXTERN_ENUMERATION)
MDK_BOUND_TYPES(MDK_EXTERN_BOUND)
#undef MDK_EXTERN_ENUMERATION
#undef MDK_EXTERN_BOUND
