/*
 * Gets a track's number, position and length from its small track file. ReadCdaTrackSectors walks
 * the file's chunks, ReadCdaTrackSamples scales the sectors to samples, and GetCdaTrackLength
 * turns those into milliseconds, asking the drive when the file yields nothing.
 */
#include "media/cd/CdaFile.h"

#include "media/cd/CdTrackImport.h"
#include "platform/ByteOrder.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <vector>

namespace vistrel {

// Just the two characters before the last dot count: Track07.cda gives 7, Track7.cda gives 1
// because k is no digit, and Track123.cda gives 23.
int32_t TrackNumberFromCdaName(const std::string& path)
{
    std::string const name = std::filesystem::path(path).filename().string();
    size_t const dot = name.rfind('.');
    if (dot == std::string::npos || dot < 2)
        return 1;
    char const a = name[dot - 2], b = name[dot - 1];
    if (!std::isdigit(static_cast<unsigned char>(a)) || !std::isdigit(static_cast<unsigned char>(b)))
        return 1;
    return (a - '0') * 10 + (b - '0');
}

bool ReadCdaTrackSectors(const std::string& path, int64_t* start, int64_t* length)
{
    std::string extension = std::filesystem::path(path).extension().string();
    for (char& c : extension)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ".cda")
        return false;
    std::ifstream in(path, std::ios::binary);
    uint8_t head[12] = {};
    if (!in.read(reinterpret_cast<char*>(head), 12) || std::string(reinterpret_cast<char*>(head), 4) != "RIFF"
        || std::string(reinterpret_cast<char*>(head + 8), 4) != "CDDA")
        return false;
    // 64-bit offsets: a chunk size near 4 GiB must not wrap the walk back
    // onto a chunk already passed.
    uint64_t const formEnd = 8 + uint64_t(LoadLe32(head + 4));
    uint64_t at = 12;
    while (at + 8 <= formEnd) {
        uint8_t chunk[8];
        in.seekg(std::streamoff(at));
        if (!in.read(reinterpret_cast<char*>(chunk), 8))
            return false;
        uint32_t const size = LoadLe32(chunk + 4);
        if (std::string(reinterpret_cast<char*>(chunk), 4) == "fmt ") {
            uint8_t format[24];
            // Start and length lie at bytes 8 to 15 of the chunk, so 16 bytes are the least that
            // will do. The outputs stay untouched on every failure.
            if (size < 16 || !in.read(reinterpret_cast<char*>(format), std::streamsize(std::min<uint32_t>(size, 24)))
                || in.gcount() < 16)
                return false;
            *start = LoadLe32(format + 8);
            *length = LoadLe32(format + 12);
            return true;
        }
        // Chunks are padded to an even size: one of 5 bytes advances the walk by 8 + 5 + 1 = 14.
        at += 8 + uint64_t(size) + (size & 1);
    }
    return false;
}

int64_t ReadCdaTrackSamples(const std::string& path)
{
    int64_t start = 0, length = 0;
    return ReadCdaTrackSectors(path, &start, &length) ? length * kCdSamplesPerSector : -1;
}

int64_t GetCdaTrackLength(const std::string& path)
{
    // Failure is -1 because a length of 0 is a valid result. 1000 sectors are 588000 samples and
    // give 13333 ms.
    int64_t const samples = ReadCdaTrackSamples(path);
    // A track file that cannot be read (or a track of a drive's folder,
    // which is no file) is asked of its drive.
    return samples < 0 ? GetCdTrackLengthViaMci(path) : samples * 1000 / 44100;
}

} // namespace vistrel
