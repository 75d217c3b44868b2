// An image file of any bytes: the loader refuses it with a reason or gives
// an image whose samples match its size, within the decoded-size limit.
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
    bool loaded = LoadHostImage("/proc/self/fd/" + std::to_string(fd), image, error);
    close(fd);
    if (!loaded) {
        FuzzCheck(!error.empty());
        return 0;
    }
    FuzzCheck(image.width > 0 && image.height > 0);
    FuzzCheck(image.channels == 1 || image.channels == 3);
    FuzzCheck(image.bits == 8 || image.bits == 16);
    FuzzCheck(image.samples.size() ==
              static_cast<size_t>(image.width) * image.height * image.channels);
    FuzzCheck(image.samples.size() * (image.bits / 8) <= kHostImageMaxDecodedBytes);
    if (image.bits == 8)
        for (uint16_t sample : image.samples)
            FuzzCheck(sample <= 255);
    return 0;
}
