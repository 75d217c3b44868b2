#include "ZebCubicWeight.h"

// The library is compiled with -ffp-contract=off: a fused multiply-add would
// change the last bits of the weights and so the output bytes.

double ZebCubicWeight0(double t) {
    return ((2.0 - t) * t * t - t) * 0.5;
}

double ZebCubicWeight1(double t) {
    return (3.0 * t * t * t - 5.0 * t * t) * 0.5 + 1.0;
}

double ZebCubicWeight2(double t) {
    return (((4.0 - 3.0 * t) * t + 1.0) * t) * 0.5;
}

double ZebCubicWeight3(double t) {
    return (t * t * t - t * t) * 0.5;
}
