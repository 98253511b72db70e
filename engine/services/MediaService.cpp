/*
 * Recognises file types and answers for the media importers and exporters until a service is
 * registered. FindModuleForFile looks the extension up in kExtensions and, depending on its mode,
 * lets the name or the contents decide; RunProbe opens the file and hands it to the wave or the
 * "PRDL" probe. Type id 0 means unrecognised throughout, which lets the probes be chained by a
 * plain truth test. Probing also leaves a trace: the length of a take is recorded on the way.
 * Title and video effect plug-in imports go on to Video(), and the other imports give null.
 */
#include "engine/services/MediaService.h"
#include "engine/services/VideoService.h"

#include "engine/projectfile/ObjectFiles.h"

#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/wave/WaveFile.h"
#include "platform/win/Mmio.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace vistrel {

namespace {

    enum class Probe { None, Wave, ProjektForm };

    // One module of the least registry: an extension, the type it stands
    // for, and the probe that must confirm it.
    struct ExtensionEntry {
        // Lower case with its leading dot, because it is compared exactly with the result of
        // LowerExtension. An entry in upper case could not match.
        std::string_view extension;
        // Returned only for rows with Probe::None. For the other rows the id comes from the probe:
        // a ".tak" file whose first known header is "SHDP" gives 101, not 103.
        int32_t typeId;
        Probe probe;
    };

    // Each extension has one row. The lookup does not stop at a match, so a second row for the
    // same extension would override the first.
    constexpr ExtensionEntry kExtensions[] = {
        { ".wav", kFileTypeWave, Probe::Wave },
        { ".dsq", kFileTypeSlideshow, Probe::ProjektForm },
        { ".hdp", kFileTypeHDProjekt, Probe::ProjektForm },
        { ".rap", kFileTypeRAMProjekt, Probe::ProjektForm },
        { ".tak", kFileTypeTake, Probe::ProjektForm },
        { ".afx", kFileTypeAudioPreset, Probe::ProjektForm },
        { ".ifx", kFileTypeVideoPreset, Probe::ProjektForm },
        { ".tfx", kFileTypeTitlePreset, Probe::ProjektForm },
        { ".trp", kFileTypeTransition, Probe::ProjektForm },
        { ".mov", kFileTypeQuickTime, Probe::None },
        { ".mid", kFileTypeMidi, Probe::None },
        { ".midi", kFileTypeMidi, Probe::None },
        { ".avi", kFileTypeMedia, Probe::None },
        { ".mpg", kFileTypeMedia, Probe::None },
        { ".mpeg", kFileTypeMedia, Probe::None },
        { ".m1v", kFileTypeMedia, Probe::None },
        { ".m2v", kFileTypeMedia, Probe::None },
        { ".vob", kFileTypeMedia, Probe::None },
        { ".ts", kFileTypeMedia, Probe::None },
        { ".mp4", kFileTypeMedia, Probe::None },
        { ".wmv", kFileTypeMedia, Probe::None },
        { ".mkv", kFileTypeMedia, Probe::None },
        { ".webm", kFileTypeMedia, Probe::None },
        { ".jpg", kFileTypePicture, Probe::None },
        { ".jpeg", kFileTypePicture, Probe::None },
        { ".png", kFileTypePicture, Probe::None },
        { ".bmp", kFileTypePicture, Probe::None },
        { ".gif", kFileTypePicture, Probe::None },
        { ".tif", kFileTypePicture, Probe::None },
        { ".tiff", kFileTypePicture, Probe::None },
        { ".mp3", kFileTypeCompressedAudio, Probe::None },
        { ".ogg", kFileTypeCompressedAudio, Probe::None },
        { ".wma", kFileTypeCompressedAudio, Probe::None },
        { ".flac", kFileTypeCompressedAudio, Probe::None },
        { ".aif", kFileTypeCompressedAudio, Probe::None },
        { ".aiff", kFileTypeCompressedAudio, Probe::None },
    };

    // The header chunks of the program's own "PRDL" form; the first met
    // decides.
    struct FormEntry {
        win::FOURCC id;
        int32_t typeId;
    };

    // The order of the rows does not matter, since the order of the chunks in the file decides:
    // "SVIP" ahead of "MAFX" gives 100. The codes are case-sensitive.
    constexpr FormEntry kFormHeaders[] = {
        { win::MakeFourCC('S', 'O', 'B', 'J'), kFileTypeTake },
        { win::MakeFourCC('S', 'R', 'A', 'P'), kFileTypeRAMProjekt },
        { win::MakeFourCC('S', 'H', 'D', 'P'), kFileTypeHDProjekt },
        { win::MakeFourCC('S', 'V', 'I', 'P'), kFileTypeSlideshow },
        { win::MakeFourCC('S', '3', 'F', 'X'), kFileTypeOldEffectPreset },
        { win::MakeFourCC('M', 'A', 'F', 'X'), kFileTypeAudioPreset },
        { win::MakeFourCC('S', 'A', 'F', 'X'), kFileTypeAudioPreset },
        { win::MakeFourCC('S', 'I', 'F', 'X'), kFileTypeVideoPreset },
        { win::MakeFourCC('S', 'T', 'F', 'X'), kFileTypeTitlePreset },
        { win::MakeFourCC('t', 'r', 'n', 's'), kFileTypeTransition },
    };

    std::string LowerExtension(const std::string& path)
    {
        std::string extension = SplitPath(path).extension;
        // The lambda takes an unsigned char because tolower is undefined for negative values,
        // which bytes above 127 would be where char is signed.
        std::transform(extension.begin(), extension.end(), extension.begin(),
            [](unsigned char c) { return char(std::tolower(c)); });
        return extension;
    }

} // namespace

int32_t ProbePrdlFile(win::HMMIO file)
{
    win::MMCKINFO form;
    form.fccType = win::MakeFourCC('P', 'R', 'D', 'L');
    if (win::mmioDescend(file, &form, nullptr, win::MMIO_FINDRIFF) == 0) {
        win::MMCKINFO chunk;
        // With flags 0 each call enters the next chunk inside the form. It fails at the form's
        // end, which ends the loop with no header recognised.
        while (win::mmioDescend(file, &chunk, &form, 0) == 0) {
            for (const FormEntry& entry : kFormHeaders)
                if (entry.id == chunk.ckid) {
                    // A take's length is what dropping it lays down.
                    if (entry.typeId == kFileTypeTake) {
                        // Starts at 0, which is the length recorded when GetTakeLengthOpen stores
                        // nothing.
                        int32_t length = 0;
                        GetTakeLengthOpen(file, "take", length);
                        SetProbedFileLength(length);
                    }
                    return entry.typeId;
                }
            // Skips the rest of the unknown chunk. Without this the next descend would take the
            // chunk's own data for a chunk header.
            if (win::mmioAscend(file, &chunk, 0) != 0)
                break;
        }
    }
    // The search above has moved the position, so the second one has to start over. A "PRDL" form
    // without a known header comes here too.
    win::mmioSeek(file, 0, win::MMIO_SEEK_SET);
    win::MMCKINFO older;
    older.fccType = win::MakeFourCC('A', 'U', 'F', 'X');
    if (win::mmioDescend(file, &older, nullptr, win::MMIO_FINDRIFF) == 0)
        return kFileTypeAudioPreset;
    return kFileTypeUnknown;
}

namespace {

    int32_t RunProbe(Probe probe, const std::string& path)
    {
        // Opened without a report: a file that cannot be opened counts as unrecognised, and
        // telling the user is left to the caller.
        win::HMMIO file = MioOpenCopy(path, win::MMIO_READ, false);
        if (!file)
            return kFileTypeUnknown;
        int32_t typeId = kFileTypeUnknown;
        if (probe == Probe::Wave)
            typeId = ProbeWaveFile(file);
        else if (probe == Probe::ProjektForm)
            typeId = ProbePrdlFile(file);
        // The single way out once the file is open, so the handle is closed whatever the probe
        // found.
        MioClose(file);
        return typeId;
    }

    bool FileExists(const std::string& path)
    {
        // With MMIO_EXIST the result only says whether the file is there. No file is opened, so
        // there is no handle to close.
        win::HMMIO marker = win::mmioOpen(path.c_str(), win::MMIO_READ | win::MMIO_EXIST);
        return marker != nullptr;
    }

    MediaService s_defaultMedia;
    MediaService* s_mediaService = nullptr;

} // namespace

int32_t MediaService::FindModuleForFile(const std::string& path, bool byExtension)
{
    std::string const extension = LowerExtension(path);
    const ExtensionEntry* named = nullptr;
    for (const ExtensionEntry& entry : kExtensions)
        if (entry.extension == extension)
            named = &entry;
    if (byExtension) {
        if (!named)
            return kFileTypeUnknown;
        // A row without a probe gives 45 whatever its own id, as does a probed extension whose
        // file does not exist: "photo.jpg" gives 45 here but 51 in the other mode if no probe
        // claims it.
        if (named->probe == Probe::None || !FileExists(path))
            return kFileTypeMedia;
        return RunProbe(named->probe, path);
    }
    // The probing modules first, in the order they are registered: a file's
    // contents outweigh its name.
    if (int32_t typeId = RunProbe(Probe::ProjektForm, path))
        return typeId;
    // Runs on a newly opened file, so it does not depend on where the first probe stopped reading.
    if (int32_t typeId = RunProbe(Probe::Wave, path))
        return typeId;
    // The name counts only where no probe could have confirmed it: an ".mp3" that neither probe
    // claims gives 105, a ".wav" in the same case gives 0.
    return named && named->probe == Probe::None ? named->typeId : kFileTypeUnknown;
}

// The two output pointers are never written here, so the caller must give its length and channel
// variables a value beforehand.
ProjektInfo* MediaService::ImportMediaFile(int32_t typeId, const MediaImportRequest& request, int32_t*, int32_t*)
{
    // A plug-in file becomes its source project through the video
    // subsystem, which owns the plug-in interface.
    if (typeId == kFileTypeVideoEffectPlugIn)
        return Video().LoadVideoEffectPlugIn(request.path, request.slideshow);
    // So does a title or title preset file: it becomes a title project.
    if (typeId == kFileTypeTitle || typeId == kFileTypeTitlePreset)
        return Video().CreateTitleProject(request.path, request.slideshow);
    return nullptr;
}

ProjektInfo* MediaService::ImportVideoSound(const std::string&, ProjektInfo*) { return nullptr; }

// E_FAIL turns negative as a signed value (-2147467259), so it cannot be mistaken for 0 (exported)
// or 1 (cancelled).
int32_t MediaService::RunExportCommand(ProjektInfo*, uint32_t) { return int32_t(0x80004005u); }

int32_t MediaService::ChooseEmailBandwidth(ProjektInfo*) { return 0; }

// Here 0 means that nothing was written, whereas 0 from ExportForEmail means success; the two
// results must not be tested alike.
int32_t MediaService::WriteMidiFile(const std::string&, ProjektInfo*, double, bool) { return 0; }

void MediaService::HandleMidiObjectCommand(PlayListEntry*, ProjektInfo*, uint32_t, float) { }

ProjektInfo* MediaService::CopyMidiProject(const ProjektInfo*) { return nullptr; }

int64_t MediaService::PlayMidiFile(const std::string&, double, const std::string&) { return 0; }

bool MediaService::IsMidiFilePlaying(const std::string&) { return false; }

// No wave file is written either, so after a 0 the caller must not try to play the path it passed.
int32_t MediaService::ToggleCdTrack(const std::string&, const std::string&) { return 0; }

void MediaService::StopCDAudio() { }

int32_t MediaService::PlayCdTrack(const std::string&, const std::string&) { return 0; }

void MediaService::RememberCdTrack(const std::string&) { }

void MediaService::ShowCdDriveConfiguration(ProjektInfo*)
{
    MessageBoxText("Audio CDs cannot be read: there is no CD support.");
}

int32_t MediaService::ExportForEmail(ProjektInfo*, int32_t, const std::string&) { return int32_t(0x80004005u); }

int32_t MediaService::OpenVideoObjectProperties(ProjektInfo*) { return 0; }

MediaService& Media() { return s_mediaService ? *s_mediaService : s_defaultMedia; }

// A plain pointer store without a lock, so registration belongs on the user-interface thread that
// the class is bound to.
void RegisterMediaService(MediaService* service) { s_mediaService = service; }

} // namespace vistrel
