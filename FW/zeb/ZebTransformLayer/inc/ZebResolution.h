// One sampling rate of an axis: dots per unit of measure, a pixel count, or
// both. Arbitrary when both are 0 (any resolution is acceptable).
#pragma once

#include <cstdint>

class ZebResolution {
public:
    // The arbitrary resolution: all fields zero.
    ZebResolution() = default;
    // A rate without samples; validates the unit (300, 301) and throws 402
    // for a negative rate.
    ZebResolution(double dotsPerUnit, int32_t unit);
    // A rate (0 for none) with a sample count.
    ZebResolution(double dotsPerUnit, int32_t unit, uint32_t samples);

    // The rate expressed in `unit`; 403 for an arbitrary resolution, 402 for
    // one with samples only, 306 across base units.
    double dotsPerUnit(int32_t unit) const;

    double dpu() const { return m_dpu; }
    int32_t unit() const { return m_unit; }
    uint32_t samples() const { return m_samples; }
    void setSamples(uint32_t samples) { m_samples = samples; }
    // Clears the rate: rate 0 in unit 0.
    void clearRate() {
        m_dpu = 0.0;
        m_unit = 0;
    }

    bool isArbitrary() const { return m_dpu == 0.0 && m_samples == 0; }
    bool hasRate() const { return m_dpu != 0.0; }
    bool isComplete() const { return m_dpu != 0.0 && m_samples != 0; }

private:
    double m_dpu = 0.0;
    int32_t m_unit = 0;
    uint32_t m_samples = 0;
};
