// The mark of a transform that contains other transforms and exposes their
// points through alias points. Nothing in this system builds one; the
// connection rules ask a transform for the aggregate that contains it.
#pragma once

#include "ZebTransform.h"

class ZebTransformAggregate : public virtual ZebTransform {
public:
    ZebTransformAggregate() = default;
    ~ZebTransformAggregate() override;
};
