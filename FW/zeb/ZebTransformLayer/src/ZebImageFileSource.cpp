/*
 * A copied file source starts with its own reference count; releaseFile does nothing here.
 */
#include "ZebImageFileSource.h"

ZebImageFileSource::ZebImageFileSource(const ZebImageFileSource& other)
    : VxcRefCount<VxcMutex>(), ZebTransform(other), ZebFilenameAttribute(other) {}

ZebImageFileSource::~ZebImageFileSource() = default;

void ZebImageFileSource::releaseFile() {}
