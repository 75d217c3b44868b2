/*
 * Holds the facet's name and prints the shared ends of its line; a subclass writes its values
 * between printHead and printTail.
 */
#include "MdkFacet.h"

#include <iostream>

MdkFacet::MdkFacet(const VxString& name) : m_name(name) {}

MdkFacet::~MdkFacet() = default;

void MdkFacet::printHead(int indent) const {
    for (int level = 0; level < indent; ++level)
        std::cout << "  ";
    std::cout << "Facet(" << m_name.c_str() << ", " << (m_fixed ? "true, [" : "false, [");
}

void MdkFacet::printTail() {
    std::cout << "])" << std::endl;
}
