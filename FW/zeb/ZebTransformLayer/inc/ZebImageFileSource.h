// The framework's transform that reads an image file. A sink whose file is
// the file of such a source upstream of it writes to a temporary file for the
// length of the render (ZebSink::prepareOutputFile), and before the
// temporary file replaces the target the source is told to let go of it.
#pragma once

#include "ZebFilenameAttribute.h"
#include "ZebTransform.h"

class ZebImageFileSource : public virtual ZebTransform, public ZebFilenameAttribute {
public:
    ZebImageFileSource() = default;
    ZebImageFileSource(const ZebImageFileSource& other);
    ~ZebImageFileSource() override;

    // Closes whatever the source holds open of its file, before the file is
    // replaced; nothing by default.
    virtual void releaseFile();
};
