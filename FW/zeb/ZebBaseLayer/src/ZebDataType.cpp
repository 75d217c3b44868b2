/*
 * Translates between kind codes and C++ type identities through one table whose index is the code.
 * Construction reads a row by index and kind() searches the rows by identity, so reordering them
 * changes both directions. The type switch test and the printable name start from that identity.
 */
#include "ZebDataType.h"

#include "ZebCoreMiscFunctions.h"

#include "VxcTypeName.h"

namespace {

struct KindEntry {
    const std::type_info* type;
    int32_t size;
};

// Kinds 0 to 8 in code order; element kinds 2 and 7 are 32-bit on every
// platform.
const KindEntry kKinds[] = {
    {&typeid(uint8_t), 1}, {&typeid(int16_t), 2},  {&typeid(int32_t), 4},
    {&typeid(float), 4},   {&typeid(double), 8},   {&typeid(uint16_t), 2},
    {&typeid(char), 1},    {&typeid(uint32_t), 4}, {&typeid(ZebDataType::MixedClass), 0},
};
constexpr int32_t kKindCount = sizeof(kKinds) / sizeof(kKinds[0]);
constexpr int32_t kErrorKind = 9;

} // namespace

// Starts as the error type, so a code outside the table simply keeps it.
ZebDataType::ZebDataType(int32_t kind) : m_type(&typeid(ErrorClass)), m_size(0) {
    if (kind >= 0 && kind < kKindCount) {
        m_type = kKinds[kind].type;
        m_size = kKinds[kind].size;
    }
}

int32_t ZebDataType::kind() const {
    for (int32_t k = 0; k < kKindCount; ++k) {
        // Compares the type_info objects, not their addresses, because one type may have several
        // such objects across shared libraries.
        if (*m_type == *kKinds[k].type)
            return k;
    }
    return kErrorKind;
}

bool isTypeswitchType(int32_t kind) {
    return kind == 0 || kind == 1 || kind == 3;
}

bool ZebDataType::isTypeswitchType() const {
    return ::isTypeswitchType(kind());
}

const char* ZebDataType::name() const {
    return ZebDemangledName(vxcTypeName(*m_type));
}
