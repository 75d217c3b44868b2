/*
 * Hands out one input and one output image point, shared by the whole process and built together
 * on the first call to either accessor.
 */
#include "ZebAliasDummyPoints.h"

#include "ZebImageInputCP.h"
#include "ZebImageOutputCP.h"

namespace {

struct DummyPoints {
    ZebImageInputCPPtr input{new ZebImageInputCP("alias dummy")};
    ZebImageOutputCPPtr output{new ZebImageOutputCP("alias dummy")};
};

DummyPoints& dummies() {
    static DummyPoints points;
    return points;
}

} // namespace

ZebImageInputCP& ZebAliasDummyPoints::input() {
    return *dummies().input;
}

ZebImageOutputCP& ZebAliasDummyPoints::output() {
    return *dummies().output;
}
