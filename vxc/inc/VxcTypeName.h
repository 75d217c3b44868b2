// The readable name of a type in the form the framework's class-name
// functions take apart: "class ZebTileId", "struct X", "enum E",
// "unsigned char", "class ZebResampleOpT<unsigned char>" (template arguments
// written out, no blank after commas).
#pragma once

#include <typeinfo>

// Thread-safe; the returned characters live as long as the module.
const char* vxcTypeName(const std::type_info& type);
