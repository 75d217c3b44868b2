/*
 * Keeps an ordered list of owned dimensions that several coordinate spaces can share until one of
 * them changes it. Copying a space copies only the pointer to the list. Editing methods such as
 * insertDimension check their index and then call detach, which clones the list while another
 * space still holds it. Read methods go straight to the shared list, and the whole-space
 * operations detach once and then change each dimension in turn.
 */
#include "ZebCoordSpace.h"

#include "ZebBox.h"
#include "ZebError.h"

ZebCoordSpace::ZebCoordSpace() : m_list(new ZebDimensionList) {}

ZebCoordSpace::ZebCoordSpace(const ZebCoordSpace& other)
    : VxcRefCount<VxcMutex>(other), m_list(other.m_list) {}

ZebCoordSpace::~ZebCoordSpace() = default;

// Valid indexes run from 0 to numDimensions() - 1, so an empty space refuses every index with
// error 7. Editing methods run this before detach, so a bad index costs no clone of the list.
void ZebCoordSpace::checkDimensionIndex(size_t index) const {
    if (index >= numDimensions()) {
        ZEB_THROW(7, "request for information about dimension " + std::to_string(index) +
                         " of an ZebCoordSpace with only " + std::to_string(numDimensions()) +
                         " dimensions");
    }
}

const ZebDimension& ZebCoordSpace::dimension(size_t index) const {
    checkDimensionIndex(index);
    return *m_list->dimensions[index];
}

ZebDimension& ZebCoordSpace::mutableDimension(size_t index) {
    checkDimensionIndex(index);
    // Detach before taking the reference, otherwise a write through it would also change the other
    // spaces that hold this list.
    detach();
    return *m_list->dimensions[index];
}

// Searches from index 0, so with duplicate names the lowest index wins. An unknown name throws 404
// and does not return a marker value.
size_t ZebCoordSpace::findDimension(const std::string& name) const {
    for (size_t i = 0; i < numDimensions(); ++i) {
        if (m_list->dimensions[i]->name() == name)
            return i;
    }
    ZEB_THROW(404, "Could not locate dimension named \"" + name + "\" in coordinate space");
}

void ZebCoordSpace::detach() {
    if (m_list.holders() <= 1)
        return;
    // The list's copy constructor clones each dimension, so the new list is independent, and the
    // old one stays with its other holders.
    m_list = new ZebDimensionList(*m_list);
}

void ZebCoordSpace::appendDimension(std::unique_ptr<ZebDimension> dimension) {
    if (!dimension)
        ZEB_THROW(4, "NULL dimension pointer passed to coord space");
    detach();
    m_list->dimensions.push_back(std::move(dimension));
}

void ZebCoordSpace::insertDimension(std::unique_ptr<ZebDimension> dimension, size_t index) {
    // The dimension is owned from here on: any failure below, including a
    // failed growth of the list, destroys it.
    checkDimensionIndex(index);
    if (!dimension)
        ZEB_THROW(4, "NULL dimension pointer passed to coord space");
    detach();
    auto& dimensions = m_list->dimensions;
    // Dimensions from index on move up by one. The index check refuses index == numDimensions(),
    // so adding at the end needs appendDimension.
    dimensions.insert(dimensions.begin() + static_cast<std::ptrdiff_t>(index),
                      std::move(dimension));
}

void ZebCoordSpace::removeDimension(size_t index) {
    checkDimensionIndex(index);
    detach();
    auto& dimensions = m_list->dimensions;
    dimensions.erase(dimensions.begin() + static_cast<std::ptrdiff_t>(index));
}

void ZebCoordSpace::swapDimensions(size_t a, size_t b) {
    checkDimensionIndex(a);
    checkDimensionIndex(b);
    detach();
    std::swap(m_list->dimensions[a], m_list->dimensions[b]);
}

std::unique_ptr<ZebDimension>
ZebCoordSpace::exchangeDimension(size_t index, std::unique_ptr<ZebDimension> dimension) noexcept {
    // The swap leaves the former dimension in the parameter, so the caller becomes its owner.
    std::swap(m_list->dimensions[index], dimension);
    return dimension;
}

void ZebCoordSpace::convertDimension(size_t index, int32_t unit) {
    mutableDimension(index).convert(unit);
}

void ZebCoordSpace::convert(int32_t unit) {
    detach();
    for (auto& dimension : m_list->dimensions)
        dimension->convert(unit);
}

void ZebCoordSpace::scaleDimension(size_t index, double factor) {
    mutableDimension(index).scale(factor);
}

void ZebCoordSpace::scale(double factor) {
    detach();
    for (auto& dimension : m_list->dimensions)
        dimension->scale(factor);
}

void ZebCoordSpace::translateDimension(size_t index, const ZebValue& delta) {
    mutableDimension(index).translate(delta);
}

void ZebCoordSpace::setDimension(size_t index, const ZebDimension& dimension) {
    checkDimensionIndex(index);
    detach();
    // Inserting at index pushes the old dimension to index + 1, where it is then removed.
    // Replacing 1 in a space of three makes four for a moment, with the old one at 2.
    insertDimension(dimension.clone(), index);
    removeDimension(index + 1);
}

void ZebCoordSpace::setDimension(const ZebDimension& dimension) {
    setDimension(findDimension(dimension.name()), dimension);
}

void ZebCoordSpace::setExtentsBox(const ZebBox& box) {
    // Sides and dimensions are paired by index, so the counts must match before anything is
    // changed.
    if (box.sideCount() != numDimensions()) {
        ZEB_THROW(400, std::to_string(box.sideCount()) +
                           "-dimensional box passed to setExtentsBox( ) on " +
                           std::to_string(numDimensions()) + "-dimensional coord space");
    }
    detach();
    for (size_t i = 0; i < numDimensions(); ++i)
        m_list->dimensions[i]->setExtent(box.side(i));
}
