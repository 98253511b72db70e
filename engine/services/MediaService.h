#pragma once
// What the engine needs of the media import and export subsystem.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

/// File type ids of the import module registry.
constexpr int32_t kFileTypeUnknown = 0;
constexpr int32_t kFileTypeWave = 40;
constexpr int32_t kFileTypeQuickTime = 43;
constexpr int32_t kFileTypeMedia = 45;
constexpr int32_t kFileTypeMidi = 48;
constexpr int32_t kFileTypePicture = 51;
constexpr int32_t kFileTypeSlideshow = 100;
constexpr int32_t kFileTypeHDProjekt = 101;
constexpr int32_t kFileTypeRAMProjekt = 102;
constexpr int32_t kFileTypeTake = 103;
constexpr int32_t kFileTypeVideoEffectPlugIn = 104;
constexpr int32_t kFileTypeCompressedAudio = 105;
constexpr int32_t kFileTypeTitle = 111;
constexpr int32_t kFileTypeCdTrack = 117;
constexpr int32_t kFileTypeAudioPreset = 200;
constexpr int32_t kFileTypeVideoPreset = 201;
constexpr int32_t kFileTypeTitlePreset = 202;
constexpr int32_t kFileTypeOldEffectPreset = 203;
constexpr int32_t kFileTypeTransition = 204;

/// The probe of the program's own RIFF "PRDL" files: the file type id of
/// the form's first known header chunk (a RIFF "AUFX" form gives 200), or 0.
/// Reads from the start of the opened `file` and leaves its position
/// anywhere.
int32_t ProbePrdlFile(win::HMMIO file);

/// What an importer of the media subsystem is given.
struct MediaImportRequest {
    std::string path;
    ProjektInfo* slideshow = nullptr; ///< the slideshow the source goes into, or null
    double tempo = 120.0; ///< that slideshow's tempo
    int32_t option = 0; ///< the caller's audio option
};

/// What the engine needs of the media import and export subsystem.
///
/// Until that subsystem registers its own, the default holds the least
/// import module registry the engine needs: the program's own files are
/// recognised by their contents (a RIFF "WAVE" form through the wave probe,
/// which fills the probed file record; a RIFF "PRDL" form by its first
/// header chunk), every other kind by its file extension alone. The default
/// has no importers: every import call gives null, so that the caller
/// reports the file as unreadable.
/// Thread: the user-interface thread.
class MediaService {
public:
    virtual ~MediaService() = default;

    /// The registry's type id of the file at `path`, or 0. With
    /// `byExtension` the first module whose extension list names the file's
    /// extension decides (its probe runs only when it has one and the file
    /// exists; otherwise 45); without it the modules probe the file in turn
    /// and the first that recognises it decides.
    virtual int32_t FindModuleForFile(const std::string& path, bool byExtension);

    /// Imports a file of type 43 (QuickTime movie: its sound is written as an
    /// AIFF file beside it and no project results), 48 (MIDI), 104 (video
    /// effect plug-in), 105 (compressed audio: `length` receives the sample
    /// frames and `channels` the channel count), 111 or 202 (title, title
    /// preset) or 117 (audio CD track). Gives the new source project, or
    /// null when nothing was imported.
    virtual ProjektInfo* ImportMediaFile(
        int32_t typeId, const MediaImportRequest& request, int32_t* length, int32_t* channels);

    /// The sound of the video project `video` (the file at `path`, just
    /// placed into a slideshow) as a new wave project; null when it has none
    /// or it cannot be read. The default imports nothing.
    virtual ProjektInfo* ImportVideoSound(const std::string& path, ProjektInfo* video);

    /// Carries out the export command `commandId` (a menu command of the
    /// "Export slideshow" menu) on `project`: the export asks for the file
    /// and shows its own progress and messages. The export's result (0
    /// exported, 1 cancelled, else a failure). The default, which engine-only
    /// code runs on, has no writers: it gives E_FAIL (0x80004005).
    virtual int32_t RunExportCommand(ProjektInfo* project, uint32_t commandId);

    /// Asks which connection the slideshow `project`, sent by e-mail, is
    /// meant for: the bandwidth code of the choice (1, 4 or 16 for sound
    /// only; 2, 8 or 32 with pictures: modem 28.8, modem 56, DSL), 0 when
    /// cancelled. The default has no dialog and answers 0.
    virtual int32_t ChooseEmailBandwidth(ProjektInfo* project);

    /// Exports the slideshow `project` as the e-mail clip for bandwidth
    /// `code` (a Windows Media file with the stream set of the code) into
    /// `path`, showing its progress and its own messages. 0 when the file
    /// was written. The default has no writer and gives E_FAIL.
    virtual int32_t ExportForEmail(ProjektInfo* project, int32_t code, const std::string& path);

    /// Writes the MIDI project as a Standard MIDI File at `tempo` (an empty
    /// path asks for one; with `ask` an existing file is overwritten only
    /// after the question). 1 when written. The default has no writer and
    /// gives 0.
    virtual int32_t WriteMidiFile(const std::string& path, ProjektInfo* project, double tempo, bool ask);

    /// The per-object step of the MIDI commands 33136 (transpose by `value`
    /// semitones) and 33138 (adapt to the tempo of the slideshow `project`)
    /// for the MIDI object `object`. The default has no MIDI player and does
    /// nothing.
    virtual void HandleMidiObjectCommand(PlayListEntry* object, ProjektInfo* project, uint32_t command, float value);

    /// A new MIDI project holding a copy of the MIDI project `source`'s
    /// events, for a copied MIDI object; null when it cannot be made. The
    /// default has no MIDI support and gives null.
    virtual ProjektInfo* CopyMidiProject(const ProjektInfo* source);

    /// The preview of the MIDI file `path` at `tempo`: rendered into the
    /// wave file `wavePath`, which the caller plays. The length in samples at
    /// 44100 Hz; 0 when nothing can play. The default has no MIDI player and
    /// gives 0.
    virtual int64_t PlayMidiFile(const std::string& path, double tempo, const std::string& wavePath);
    /// True while the preview of `path` plays. The default: false.
    virtual bool IsMidiFilePlaying(const std::string& path);

    /// The command "CD-ROM configuration...": the list of CD drives, from
    /// which the tracks of a disc are played and copied into `slideshow`.
    /// The default has no CD support and says so.
    virtual void ShowCdDriveConfiguration(ProjektInfo* slideshow);
    /// The preview of the audio-CD track file `path`: stops the track when
    /// its drive plays it, else plays it on its drive or reads its beginning
    /// into the wave file `wavePath`. 0 nothing plays, 1 the drive plays, 2
    /// `wavePath` is written for the caller to play, 3 stopped. The default
    /// has no CD support and gives 0.
    virtual int32_t ToggleCdTrack(const std::string& path, const std::string& wavePath);
    /// Stops a CD track that its drive plays. The default has none.
    virtual void StopCDAudio();
    /// Plays the whole audio-CD track of the track file `path` (empty: the
    /// one played or remembered last): on its drive (1), or, when the drive
    /// cannot play it and `wavePath` is given, read into that wave file and
    /// played through playback unit 0 (2); 0 when nothing plays. The default
    /// has no CD support and gives 0.
    virtual int32_t PlayCdTrack(const std::string& path, const std::string& wavePath);
    /// Makes `path` the track that PlayCdTrack plays when given none. The
    /// default does nothing.
    virtual void RememberCdTrack(const std::string& path);

    /// Runs the properties dialog of the video project `video` (its name,
    /// stream information and reading options): the dialog's result, 0
    /// without a project. The default has no dialog and answers 0.
    virtual int32_t OpenVideoObjectProperties(ProjektInfo* video);
};

/// Bit of the engine's recording word: the next recording plays the
/// remembered audio-CD track along (set when such a track is dropped on a
/// slideshow).
constexpr int32_t kRecordingPlayCdAlong = 0x1;

/// The registered service, or the default.
MediaService& Media();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterMediaService(MediaService* service);

} // namespace vistrel
