// The toolkit's schema vocabulary: the words of its metadata definitions,
// the XML Schema type and facet names, and the attribute and binding words.
#pragma once

// Root and namespace words.
inline constexpr const char* kMdkRootElement = "MdkRootElement";
inline constexpr const char* kMdkDefaultNamespace = "default";
inline constexpr const char* kMdkNoAliases = "noaliases";
inline constexpr const char* kMdkNamespaceUriNotFound = "NamespaceURINotFound";

// XML Schema type names.
inline constexpr const char* kMdkXsdByte = "byte";
inline constexpr const char* kMdkXsdUnsignedByte = "unsignedByte";
inline constexpr const char* kMdkXsdShort = "short";
inline constexpr const char* kMdkXsdUnsignedShort = "unsignedShort";
inline constexpr const char* kMdkXsdInt = "int";
inline constexpr const char* kMdkXsdUnsignedInt = "unsignedInt";
inline constexpr const char* kMdkXsdBoolean = "boolean";
inline constexpr const char* kMdkXsdFloat = "float";
inline constexpr const char* kMdkXsdDouble = "double";
inline constexpr const char* kMdkXsdString = "string";
inline constexpr const char* kMdkXsdAnonymous = "anonymous";

// Alias words.
inline constexpr const char* kMdkMetadataAliases = "MetadataAliases";
inline constexpr const char* kMdkMetadataAlias = "MetadataAlias";
inline constexpr const char* kMdkAliasMember = "AliasMember";
inline constexpr const char* kMdkAliasesMemoryBufferId = "MdkAliasesMemoryBufferID";

// Attribute words.
inline constexpr const char* kMdkTrue = "true";
inline constexpr const char* kMdkNillable = "nillable";
inline constexpr const char* kMdkXsiNilWord = "xsi:nil";

// Facet names, the structure word and the namespace prefix.
inline constexpr const char* kMdkFacetEnumerationName = "xsd:enumeration";
inline constexpr const char* kMdkFacetMinInclusiveName = "xsd:minInclusive";
inline constexpr const char* kMdkFacetMaxInclusiveName = "xsd:maxInclusive";
inline constexpr const char* kMdkXsdSequence = "xsd:sequence";
inline constexpr const char* kMdkXsdPrefixWord = "xsd:";

// Binding words.
inline constexpr const char* kMdkMetadataDefinitionBinding = "MetadataDefinitionBinding";
inline constexpr const char* kMdkMetadataDefnFileUri = "MetadataDefnFileURI";
inline constexpr const char* kMdkRootElementName = "RootElementName";
inline constexpr const char* kMdkAssociatedTranslationTableUri = "AssociatedTranslationTableURI";

// The element type names of the facet instances (the registration keys use
// them); the value type names are those of mdkTypeCodeName.
inline constexpr const char* kMdkFacetTypeChar = "char";
inline constexpr const char* kMdkFacetTypeVectorChar = "vector<char>";
inline constexpr const char* kMdkFacetTypeUnsignedChar = "unsigned char";
inline constexpr const char* kMdkFacetTypeVectorUnsignedChar = "vector<unsigned char>";
inline constexpr const char* kMdkFacetTypeShort = "short";
inline constexpr const char* kMdkFacetTypeVectorShort = "vector<short>";
inline constexpr const char* kMdkFacetTypeUnsignedShort = "unsigned short";
inline constexpr const char* kMdkFacetTypeVectorUnsignedShort = "vector<unsigned short>";
inline constexpr const char* kMdkFacetTypeLong = "long";
inline constexpr const char* kMdkFacetTypeVectorLong = "vector<long>";
inline constexpr const char* kMdkFacetTypeUnsignedLong = "unsigned long";
inline constexpr const char* kMdkFacetTypeVectorUnsignedLong = "vector<unsigned long>";
inline constexpr const char* kMdkFacetTypeFloat = "float";
inline constexpr const char* kMdkFacetTypeVectorFloat = "vector<float>";
inline constexpr const char* kMdkFacetTypeDouble = "double";
inline constexpr const char* kMdkFacetTypeVectorDouble = "vector<double>";
inline constexpr const char* kMdkFacetTypeString = "string";
inline constexpr const char* kMdkFacetTypeVectorString = "vector<string>";
