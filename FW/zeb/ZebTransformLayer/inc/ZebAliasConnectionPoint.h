// The mark of an alias point: a point that is both an input and an output
// and exposes a point of a transform inside an aggregate. Walks that follow
// aliases look through every point that derives from it.
#pragma once

class ZebAliasConnectionPoint {
public:
    ZebAliasConnectionPoint() = default;
    ZebAliasConnectionPoint(const ZebAliasConnectionPoint&) = delete;
    ZebAliasConnectionPoint& operator=(const ZebAliasConnectionPoint&) = delete;
    virtual ~ZebAliasConnectionPoint();
};
