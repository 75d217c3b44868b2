// The 42 facet prototypes, registered at load in order: the enumerations,
// then the minimums, then the maximums. Each keeps its result in a flag of
// its own.
#include "MdkFacetInstances.h"
#include "MdkFacetRegistry.h"
#include "MdkInitOrder.h"
#include "MdkSchemaWords.h"

#include <iterator>
#include <vector>

namespace {

template <class Facet> bool registerPrototype(const char* facetName, const char* typeName) {
    MdkFacetPtr prototype(new Facet());
    VxString key;
    key.append(facetName);
    key.append("-");
    key.append(typeName);
    return MdkFacetRegistry::instance().add(key, prototype);
}

#define MDK_REGISTER(facet, facetName, type, typeName)                                             \
    registerPrototype<facet<type>>(facetName, typeName),

// One flag per registration, made in the order of the list.
#define MDK_REGISTER_ENUMERATION(type, typeName)                                                   \
    MDK_REGISTER(MdkFacetEnumeration, kMdkFacetEnumerationName, type, typeName)
#define MDK_REGISTER_MINIMUM(type, typeName)                                                       \
    MDK_REGISTER(MdkFacetMinInclusive, kMdkFacetMinInclusiveName, type, typeName)
#define MDK_REGISTER_MAXIMUM(type, typeName)                                                       \
    MDK_REGISTER(MdkFacetMaxInclusive, kMdkFacetMaxInclusiveName, type, typeName)

struct Registrations {
    bool registered[42];
    Registrations()
        : registered{MDK_ENUMERATION_TYPES(MDK_REGISTER_ENUMERATION) MDK_BOUND_TYPES(
              MDK_REGISTER_MINIMUM) MDK_BOUND_TYPES(MDK_REGISTER_MAXIMUM)} {}
};
MDK_INIT_FACET_PROTOTYPES const Registrations g_registrations;

} // namespace

std::vector<bool> mdkFacetRegistrationResultsForTesting() {
    return std::vector<bool>(std::begin(g_registrations.registered),
                             std::end(g_registrations.registered));
}

// A plain C name, so a test can find this hidden function in the symbol table
// of a loaded plug-in and ask that plug-in's own registry.
extern "C" int mdkFacetPrototypeCountForTesting() {
    for (bool registered : g_registrations.registered)
        if (!registered)
            return -1;
    return static_cast<int>(MdkFacetRegistry::instance().entriesForTesting().size());
}
