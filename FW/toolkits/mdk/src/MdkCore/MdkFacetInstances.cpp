// The one place the facet templates are instantiated, so every facet class
// has one vtable in the module.
#include "MdkFacetInstances.h"

#define MDK_MAKE_ENUMERATION(type, name) template class MdkFacetEnumeration<type>;
#define MDK_MAKE_BOUND(type, name)                                                                 \
    template class MdkFacetBound<type, true>;                                                      \
    template class MdkFacetBound<type, false>;                                                     \
    template class MdkFacetMinInclusive<type>;                                                     \
    template class MdkFacetMaxInclusive<type>;
MDK_ENUMERATION_TYPES(MDK_MAKE_ENUMERATION)
MDK_BOUND_TYPES(MDK_MAKE_BOUND)
