/*
 * Tells the import modules whether a file is theirs, from its name, its first bytes or its RIFF
 * structure. The checks that read an open handle directly rewind it first, so they don't depend on
 * where an earlier probe left the position. Checks by name share one extension matcher that
 * ignores case. The CD track probe goes further and asks the drive's track list when no file can
 * be opened.
 */
#include "media/registry/InternalProbes.h"

#include "platform/elf/DynamicSymbols.h"

#include "engine/core/FileIO.h"
#include "engine/services/MediaService.h"
#include "engine/wave/WaveFile.h"
#include "media/cd/CdTrackFiles.h"
#include "media/decoding/MediaDecoder.h"
#include "media/helpers/MediaHelpers.h"
#include "platform/win/Library.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <strings.h>
#include <string>
#include <string_view>

namespace vistrel {

namespace {

    // `wanted` must be lower case and include its dot, because only the characters of `name` are
    // lowered: "A.CDA" matches ".cda".
    bool ExtensionIs(const char* name, std::string_view wanted)
    {
        if (!name)
            return false;
        std::string_view const n(name);
        size_t const dot = n.find_last_of('.');
        size_t const slash = n.find_last_of('/');
        // A dot before the last slash belongs to a folder: in "/a.b/c" the dot is at 2 and the
        // slash at 4, so the file has no extension.
        if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
            return false;
        std::string_view const extension = n.substr(dot);
        // The sizes must agree first, as `std::equal` takes its length from the first range alone.
        // The cast to uint8_t keeps `tolower` from getting a negative value.
        return extension.size() == wanted.size()
            && std::equal(extension.begin(), extension.end(), wanted.begin(),
                          [](char a, char b) { return std::tolower(uint8_t(a)) == b; });
    }

    // A file shorter than `count` bytes fails here, so callers never compare a partly filled
    // buffer.
    bool ReadStart(win::HMMIO file, uint8_t* bytes, int64_t count)
    {
        return win::mmioSeek(file, 0, win::MMIO_SEEK_SET) == 0 && win::mmioRead(file, bytes, count) == count;
    }

} // namespace

bool IsTitleFile(win::HMMIO, const char* name) { return ExtensionIs(name, ".ttl") || ExtensionIs(name, ".rtf"); }

bool IsTitlePresetFile(win::HMMIO, const char* name) { return ExtensionIs(name, ".tpt") || ExtensionIs(name, ".tfx"); }

bool IsVideoEffectPlugIn(win::HMMIO, const char* name)
{
    // Read, never loaded: loading runs the library's initialisers, and a
    // probe is asked about any file a user drops or a transition file names.
    return name && elf::FileExportsSymbol(name, "xEffect");
}

bool ProbeMidiFile(win::HMMIO file, const char*)
{
    uint8_t head[4];
    return ReadStart(file, head, 4) && std::memcmp(head, "MThd", 4) == 0;
}

bool ReadCdaHeader(win::HMMIO file, const char* name)
{
    if (!ExtensionIs(name, ".cda"))
        return false;
    win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
    win::MMCKINFO form;
    form.fccType = win::MakeFourCC('C', 'D', 'D', 'A');
    win::MMCKINFO format;
    format.ckid = win::MakeFourCC('f', 'm', 't', ' ');
    // Passing `form` as the parent confines the search for "fmt " to the CDDA form found just
    // before.
    return win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0
        && win::mmioDescend(file, &format, &form, win::MMIO_FINDCHUNK) == 0;
}

bool ProbeCdTrackFile(const char* name)
{
    if (!ExtensionIs(name, ".cda"))
        return false;
    // A file that opens is judged by its header alone; a bad header doesn't fall through to the
    // drive's list.
    if (win::HMMIO file = MioOpenCopy(name, win::MMIO_READ, false)) {
        bool const cda = ReadCdaHeader(file, name);
        MioClose(file);
        return cda;
    }
    // A track file of an audio-CD drive's folder lies on no disc: the
    // drive's disc holds the track.
    std::filesystem::path const path(name);
    std::vector<CdTrackFile> files;
    if (!ListCdTrackFiles(path.parent_path().string(), &files))
        return false;
    std::string const file = path.filename().string();
    return std::any_of(files.begin(), files.end(),
        [&](const CdTrackFile& f) { return strcasecmp(f.name.c_str(), file.c_str()) == 0; });
}

bool IsReadablePicture(win::HMMIO file, const char*)
{
    // Eight bytes cover the longest signature, PNG's. A shorter file is refused even if it starts
    // with "BM".
    uint8_t h[8] = {};
    if (!ReadStart(file, h, 8))
        return false;
    bool const bmp = h[0] == 'B' && h[1] == 'M';
    bool const jpeg = h[0] == 0xFF && h[1] == 0xD8 && h[2] == 0xFF;
    bool const gif = std::memcmp(h, "GIF8", 4) == 0;
    bool const tiff = std::memcmp(h, "II*\0", 4) == 0 || std::memcmp(h, "MM\0*", 4) == 0;
    bool const png = std::memcmp(h, "\x89PNG\r\n\x1a\n", 8) == 0;
    return bmp || jpeg || gif || tiff || png;
}

bool AiffProbe(const char* name)
{
    if (!name)
        return false;
    MediaFileFacts facts;
    return InspectMediaFile(name, false, facts) && facts.formatName == "aiff";
}

int32_t ProbeWaveFileId(win::HMMIO file) { return ProbeWaveFile(file); }

int32_t ProbePrdlFileId(win::HMMIO file, const char*) { return ProbePrdlFile(file); }

bool ProbeDirectShowImportable(const char* name) { return IsDirectShowImportable(name); }

} // namespace vistrel
