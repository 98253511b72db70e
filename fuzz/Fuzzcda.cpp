// The audio-CD track file reader (".cda"): the input read for the track's
// sectors and samples as the file manager and the import do.

#include "fuzz/FuzzSupport.h"
#include "media/cd/CdaFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string const path = vistrel::fuzz::WriteInput("Track07.cda", data, size);
    int64_t start = 0, length = 0;
    bool const read = vistrel::ReadCdaTrackSectors(path, &start, &length);
    int64_t const samples = vistrel::ReadCdaTrackSamples(path);
    if (read != (samples >= 0))
        __builtin_trap(); // both readers take the same files
    vistrel::TrackNumberFromCdaName(path);
    return 0;
}
