/*
 * Supplies the interface's out-of-line destructor, which adds no cleanup.
 */
#include "ZebEmbeddedRenderedItemContainer.h"

ZebEmbeddedRenderedItemContainer::~ZebEmbeddedRenderedItemContainer() = default;
