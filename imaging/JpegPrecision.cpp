#include "imaging/JpegPrecision.h"

namespace vistrel {

int32_t JpegSamplePrecision(std::span<const uint8_t> file)
{
    if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8)
        return 0;
    size_t at = 2;
    while (at + 1 < file.size()) {
        if (file[at] != 0xFF)
            return 0;
        uint8_t const marker = file[at + 1];
        if (marker == 0xFF) { // a fill byte
            ++at;
            continue;
        }
        at += 2;
        // Markers without a length: TEM, the restarts, start and end of picture.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD9)) {
            if (marker == 0xD9)
                return 0;
            continue;
        }
        if (at + 2 > file.size())
            return 0;
        size_t const length = size_t(file[at]) << 8 | file[at + 1];
        if (length < 2)
            return 0;
        bool const frameHeader = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8
            && marker != 0xCC;
        if (frameHeader)
            return at + 2 < file.size() ? file[at + 2] : 0;
        if (marker == 0xDA) // the scan starts before any frame header
            return 0;
        at += length;
    }
    return 0;
}

} // namespace vistrel
