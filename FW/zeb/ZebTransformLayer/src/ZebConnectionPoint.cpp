#include "ZebConnectionPoint.h"

#include "ZebBaseLayerSettings.h"

ZebConnectionPoint::ZebConnectionPoint(const std::string& name)
    : m_holdData(ZebBaseLayerSettings::holdAllTiles), m_name(name) {}

ZebConnectionPoint::~ZebConnectionPoint() = default;

void ZebConnectionPoint::setHoldData(bool hold) {
    m_holdData = hold;
}
