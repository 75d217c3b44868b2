// The four Catmull-Rom weights (cubic convolution with a = -0.5) of the taps
// floor(x) - 1 ... floor(x) + 2 at the fraction t = x - floor(x), t in [0, 1).
// They sum to 1; t = 0 gives (0, 1, 0, 0), t = 0.5 (-0.0625, 0.5625, 0.5625,
// -0.0625). Evaluated in double exactly as written, products grouped from the
// left, so that every op family gets the same bits.
#pragma once

// ((2 - t) * t * t - t) * 0.5
double ZebCubicWeight0(double t);
// (3 * t * t * t - 5 * t * t) * 0.5 + 1
double ZebCubicWeight1(double t);
// (((4 - 3 * t) * t + 1) * t) * 0.5
double ZebCubicWeight2(double t);
// (t * t * t - t * t) * 0.5
double ZebCubicWeight3(double t);
