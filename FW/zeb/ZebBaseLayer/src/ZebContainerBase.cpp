/*
 * Supplies fallbacks for containers that neither count finished work nor describe themselves.
 */
#include "ZebContainerBase.h"

ZebContainerBase::~ZebContainerBase() = default;

void ZebContainerBase::workDone(int32_t) {}

std::string ZebContainerBase::description() const {
    return "Unknown 2D Image Container Type";
}
