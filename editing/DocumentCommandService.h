#pragma once
// What the document's object, playback and dialog commands need of the
// subsystems the editing library does not link: the playback stop at the
// cursor, the file information box, the video performance windows, the
// length dialog, the jukebox export, the properties of a video effect
// plug-in object and the tempo a slideshow takes from its first loop.
//
// The shell registers its implementation at start-up. The default, which the
// editing library's own tests run on, opens no window or dialog: each
// operation does nothing and gives false or null where it gives a result.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct PlayListEntry;
struct ProjektInfo;

class DocumentCommandService {
public:
    virtual ~DocumentCommandService() = default;

    /// While playing: stops and leaves the start marker where playback was.
    virtual void StopPlaybackAtCursor(ProjektInfo* project);
    /// The information box for the file `path` of `source`.
    virtual void ShowFileInformation(const ProjektInfo* source, const std::string& path);
    /// The "Video Performance" window: created on first use, then shown or
    /// hidden.
    virtual void TogglePerformanceWindow();
    /// The stage timing report ("Video performance monitor"): opened or
    /// closed.
    virtual void ToggleStageTimingReport();
    /// The length dialog in picture mode on `object`; false without one.
    virtual bool EditPictureDuration(ProjektInfo* project, PlayListEntry* object);
    /// The length dialog in transition mode on `object`; false without one.
    virtual bool EditTransitionLength(ProjektInfo* project, PlayListEntry* object);
    /// True while the transition menu allows its length to be set.
    virtual bool TransitionLengthEditable();
    /// Exports the project's tracks for the jukebox.
    virtual void ExportTracksForJukebox(ProjektInfo* project);
    /// The properties dialog of the video effect plug-in of `object`; false
    /// when it has none.
    virtual bool RunObjectEffectPlugIn(PlayListEntry* object);
    /// The slideshow takes its tempo from `loop`, its first sound: guessed
    /// from the loop in the bars-and-beats display, else the loop's stored
    /// tempo. Without the arranger, the stored tempo (neither 0 nor 120).
    virtual void TakeTempoFromLoop(ProjektInfo* slideshow, const ProjektInfo* loop);
    /// The subtitle preset ("slide.tpt" in the titles folder) opened as a
    /// title source for `project`, its path in `path`; null when there is
    /// none (reported; the default has none and reports nothing).
    virtual ProjektInfo* OpenSubtitleSource(ProjektInfo* project, std::string& path);
    /// Loads the look and text of the subtitle object from its preset and
    /// gives the size of its text (its rendered width when it scrolls
    /// sideways, else its height) and the width or height of its picture.
    virtual void PrepareSubtitle(PlayListEntry& subtitle, int32_t& size, int32_t& extent);
    /// The settings, properties and information dialogs of the document's
    /// commands, by command: 33520 audio / video options, 33574 slideshow
    /// properties, 33019 slideshow information, 33057 system information,
    /// 32973 object properties, 33061 lock options, 33000 the slideshow's
    /// text.
    virtual void RunDocumentDialog(uint32_t command, ProjektInfo* project);
    /// The warning before a slideshow's sources are halved in rate: true
    /// when the user goes on. The default asks in a message box.
    virtual bool ConfirmHalveSampleRate();
};

DocumentCommandService& CommandSubsystems();
/// Installs `service` (null: the default again).
void RegisterDocumentCommandService(DocumentCommandService* service);

} // namespace vistrel
