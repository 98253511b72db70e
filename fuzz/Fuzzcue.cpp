// The disc images of the CD drive list (".cue" sheets): the input opened as
// the sheet of a drive, with a small BIN file "disc.bin" beside it, and
// every track of its table of contents asked for.

#include "fuzz/FuzzSupport.h"
#include "platform/cd/CdDrive.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const path = vistrel::fuzz::WriteInput("disc.cue", data, size);
    {
        // Two seconds of silence, whole sectors.
        std::vector<char> const silence(size_t(2 * vistrel::cd::kFramesPerSecond * vistrel::cd::kSectorBytes));
        std::ofstream((vistrel::fuzz::Folder() / "input" / "disc.bin"), std::ios::binary)
            .write(silence.data(), std::streamsize(silence.size()));
    }
    std::string error;
    std::unique_ptr<vistrel::cd::Disc> disc = vistrel::cd::Disc::Open(path, &error);
    if (!disc)
        return 0;
    disc->Present();
    int32_t const count = disc->TrackCount();
    for (int32_t number = 0; number <= count + 1; ++number) {
        vistrel::cd::TrackInfo track;
        disc->Track(number, &track);
    }
    return 0;
}
