/*
 * Answers whether a project file holds the soundtrack of a video that still exists by walking the
 * file's top-level RIFF chunks in order. Two chunks set the conditions, and the first "HOVN" chunk
 * settles the answer. ReadHDProjektHeader owns the file handle; the walk only borrows it.
 */
#include "engine/wave/HDProjektHeader.h"

#include "engine/core/FileIO.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ProjektInfo.h"

#include <algorithm>
#include <cstdint>

namespace vistrel {

namespace {

    constexpr win::FOURCC kPrdlForm = win::MakeFourCC('P', 'R', 'D', 'L');
    constexpr int32_t kProjektFlagsOffset = 188; // in the "PROI" record

    // Reads min(chunk size, `size`) bytes of the chunk over `record`; false
    // on a short read.
    bool ReadOver(
        win::HMMIO file, const win::MMCKINFO& ck, uint8_t* record, size_t size, const std::string& path)
    {
        // A longer chunk is read only up to the record's size. A shorter one leaves the rest of
        // the record as the caller set it, which is zero here: a "PROI" chunk of 100 bytes yields
        // flags of 0, hence no soundtrack.
        int64_t const bytes = std::min<int64_t>(ck.cksize, int64_t(size));
        return bytes == 0 || MioRead(file, record, bytes, path.c_str(), false) == bytes;
    }

    // Walks the top-level chunks of the open project file: the soundtrack
    // path of "HOVN" counts only after the header and the project record
    // that flags a soundtrack.
    int HDProjektHasVideoFile(const std::string& path, win::HMMIO file)
    {
        MioSeek(file, 0, 1);
        win::MMCKINFO form {};
        form.fccType = kPrdlForm;
        if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) != 0)
            return 0;
        bool headerRead = false;
        bool recordRead = false;
        int32_t flags = 0;
        for (;;) {
            win::MMCKINFO ck {};
            // Passing the form as parent keeps the search inside it, so the loop ends when no
            // chunk is left.
            if (win::mmioDescend(file, &ck, &form, 0) != 0)
                break;
            if (ck.ckid == win::MakeFourCC('S', 'H', 'D', 'P')) {
                uint8_t header[kWaveHeaderBytes] = {};
                if (!ReadOver(file, ck, header, sizeof header, path))
                    return 0;
                headerRead = true;
            } else if (ck.ckid == win::MakeFourCC('P', 'R', 'O', 'I')) {
                uint8_t record[kProjektRecordBytes] = {};
                if (!ReadOver(file, ck, record, sizeof record, path))
                    return 0;
                recordRead = true;
                flags = GetI32(record, kProjektFlagsOffset);
            } else if (ck.ckid == win::MakeFourCC('H', 'O', 'V', 'N')) {
                // Order matters: a path chunk that comes before either record ends the walk with
                // 0, even if the records follow.
                if (!headerRead || !recordRead || !(flags & kProjektHoldsSoundtrack))
                    return 0;
                // The extra byte stays zero, so the text is terminated even when the path fills
                // the whole field.
                uint8_t text[kSoundtrackPathBytes + 1] = {};
                if (!ReadOver(file, ck, text, kSoundtrackPathBytes, path))
                    return 0;
                std::string video = GetText(text, 0, kSoundtrackPathBytes);
                if (video.empty())
                    return 0;
                // Only tests for existence; the result serves as a yes or no and is not closed.
                win::HMMIO exists = MioOpen(video, win::MMIO_EXIST, false);
                return exists ? 1 : 0;
            }
            // Ascending moves to the end of the chunk however much of it was read, which also
            // skips unknown chunks.
            if (win::UINT error = win::mmioAscend(file, &ck, 0)) {
                ShowMMIOError(error);
                return 0;
            }
        }
        if (win::UINT error = win::mmioAscend(file, &form, 0))
            ShowMMIOError(error);
        return 0;
    }

} // namespace

int ReadHDProjektHeader(const std::string& path)
{
    if (path.empty())
        return 0;
    win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
    if (!file)
        return 0;
    // The result is held so that the file is closed whichever way the walk ended.
    int const result = HDProjektHasVideoFile(path, file);
    MioClose(file);
    return result;
}

} // namespace vistrel
