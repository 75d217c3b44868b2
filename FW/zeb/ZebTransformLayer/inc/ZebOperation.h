// The base of transforms with one primary image input and one primary image
// output: it makes the two points by name, remembers which points are
// primary, and sets its outputs up from the image that feeds the primary
// input.
#pragma once

#include "ZebTransform.h"

#include <cstdint>

class ZebImageInputCP;
class ZebImageOutputCP;
class ZebInputConnectionPoint;
class ZebOutputConnectionPoint;

// The primary fields point into the transform's own point lists, which hold
// the counts. A derived setup that wants more overrides setupTransform and
// calls this one first.
class ZebOperation : public virtual ZebTransform {
public:
    // A null name makes no point of that direction.
    ZebOperation(const char* inputName, const char* outputName);
    // After the ZebTransform part was copied by the most-derived class
    // (117 otherwise): the primaries are the copy's points of the same names.
    ZebOperation(const ZebOperation& other);
    ~ZebOperation() override;

    // Upstream first; then every image output takes the coordinate space,
    // colour space and default organisation of the image upstream of the
    // primary input, and the status is good. A failure ends as a bad status.
    void setupTransform() override;

    // Both may be null (clearing the fields). The input must be owned by the
    // operation (68) and, when it is not an image input, compatible with
    // image points (50); the same for the output. Inputs are tested first;
    // nothing changes on failure.
    void setPrimaryIO(ZebInputConnectionPoint* input, ZebOutputConnectionPoint* output);
    // Connects the primary input to `output`. ZebError 3 without one.
    void connectPrimaryInput(ZebOutputConnectionPoint* output);
    // Whether input `index` (-1: the primary image input) carries an element
    // type the run-time type switch handles. 3 for an input that is not an
    // image input; an unsupported type makes the status bad (603) and
    // answers false.
    bool isTypeswitchInput(int32_t index);

    ZebInputConnectionPoint* primaryInput() const { return m_primaryInput; }
    ZebOutputConnectionPoint* primaryOutput() const { return m_primaryOutput; }
    ZebImageInputCP* primaryImageInput() const { return m_primaryImageInput; }
    ZebImageOutputCP* primaryImageOutput() const { return m_primaryImageOutput; }

    // The references for type compatibility, both named "static test point";
    // made on first use, never connected or owned.
    static ZebImageOutputCP& staticTestOutput();
    static ZebImageInputCP& staticTestInput();

private:
    ZebInputConnectionPoint* m_primaryInput = nullptr;
    ZebOutputConnectionPoint* m_primaryOutput = nullptr;
    ZebImageInputCP* m_primaryImageInput = nullptr;
    ZebImageOutputCP* m_primaryImageOutput = nullptr;
};
