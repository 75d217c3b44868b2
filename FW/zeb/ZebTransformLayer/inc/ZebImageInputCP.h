// The input matching ZebImageOutputCP: it sees the upstream output's image
// stream data and answers image questions for its transform.
#pragma once

#include "ZebInputConnectionPoint.h"

#include "ZebDataOrg.h"
#include "ZebDataType.h"
#include "ZebXyCoordSpace.h"
#include "ZebXyRegion.h"

#include "VxcSmartPtr.h"

#include <string>

class ZebImageOutputCP;
class ZebImageStreamData;

// Each reader first asks isStatusOK and throws the input's status error when
// it is false (an unconnected input: 67), then requires image stream data
// (the guard error, 4) and forwards to it.
class ZebImageInputCP : public ZebInputConnectionPoint {
public:
    explicit ZebImageInputCP(const std::string& name);
    ~ZebImageInputCP() override;

    const std::type_info& streamDataType() const override;
    ZebInputConnectionPoint* clone() const override;
    ZebInputConnectionPoint* create(const std::string& name) const override;
    ZebInputConnectionPoint* createAlias(const std::string& name) const override;
    // Also keeps the typed view (null for data of another kind).
    void setStreamData(ZebStreamData* data) override;

    VxcSmartPtr<ZebXyCoordSpace> getCoordSpace();
    ZebDataOrgPtr getDataOrg(const ZebXyRegion& region);
    int32_t numBands();
    ZebDataType commonPrecision();

    // getUpstreamCP as an image output (null when unconnected or another kind).
    ZebImageOutputCP* getUpstreamImageOutputCP(bool followAliases) const;
    ZebImageStreamData* upstreamImageData() const { return m_upstreamImageData; }

protected:
    ZebImageStreamData& checkedData(const char* function);

    ZebImageStreamData* m_upstreamImageData = nullptr;
};

using ZebImageInputCPPtr = VxcSmartPtr<ZebImageInputCP>;
