// An image file of any bytes: the loader refuses it with a reason or gives
// an image whose samples match its size, within the decoded-size limit;
// the header check passes every image the loader reads.
#include "FuzzTarget.h"
#include "HostImage.h"

#include <sys/mman.h>
#include <unistd.h>

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The loader reads a path: an in-memory file keeps the disk out of it.
    int fd = memfd_create("host-image", 0);
    FuzzCheck(fd >= 0);
    FuzzCheck(write(fd, data, size) == static_cast<ssize_t>(size));
    HostImage image;
    std::string error;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    bool loaded = LoadHostImage(path, image, error);
    std::string headerError;
    bool headerPassed = CheckHostImageHeader(path, headerError);
    close(fd);
    FuzzCheck(headerPassed || !headerError.empty());
    if (!loaded) {
        FuzzCheck(!error.empty());
        FuzzCheck(image.sampleCount() == 0);
        return 0;
    }
    FuzzCheck(headerPassed);
    FuzzCheck(image.width > 0 && image.height > 0);
    FuzzCheck(image.channels == 1 || image.channels == 3);
    FuzzCheck(image.bits == 8 || image.bits == 16);
    FuzzCheck(image.sampleCount() ==
              static_cast<size_t>(image.width) * image.height * image.channels);
    FuzzCheck(image.bits == 8 ? image.samples16.empty() : image.samples8.empty());
    FuzzCheck(image.sampleCount() * (image.bits / 8) <= kHostImageMaxDecodedBytes);
    return 0;
}
