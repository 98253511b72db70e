#pragma once
// What the engine needs of the frame rendering, titles and preview subsystem.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vistrel {
struct PlayListEntry;
struct ProjektInfo;

/// What the engine needs of the frame rendering, titles and preview subsystem. Until that subsystem registers
/// its own, the only title data and visual-effect plug-in data are the raw
/// bytes a project file held, which the default keeps
/// (engine/ProjectFileChunksCarried.h) so that a save writes them back, and
/// a visual-effect call record is left cleared.
/// Thread: the user-interface thread.
class VideoService {
public:
    virtual ~VideoService() = default;
    /// Frees the title data of `entry` (its text buffer and its title record)
    /// and clears the entry's title link; nothing for an entry without title
    /// data.
    virtual void FreeTitleData(PlayListEntry& entry);
    /// Gives `destination` its own copy of the title data of `source`, whose
    /// link `destination` must not hold; leaves the link null when there is
    /// nothing to copy or memory runs out.
    virtual void CopyTitleData(PlayListEntry& destination, const PlayListEntry& source);
    /// Prepares a cleared 88-byte visual-effect call record for its effect
    /// (links the shared host tables). A fresh record refers to no plug-in
    /// data blob.
    virtual void InitVideoFxCall(void* block);
    /// When the call record `source` refers to a plug-in data blob, gives the
    /// record `destination` its own copy of it (the blob's size is its first
    /// four bytes, little-endian; the copy comes from the plug-in pool);
    /// nothing otherwise or when memory runs out.
    virtual void CopyVideoFxPlugInData(void* destination, const void* source);
    /// Gives the call record `block` the plug-in data blob `blob` read from a
    /// "vfx " chunk. The caller has checked the blob: its first four bytes
    /// (little-endian) give its length, at least 4 and at most its size.
    /// The default keeps the bytes raw for VideoFxPlugInDataBytes.
    virtual void ReadVideoFxPlugInData(void* block, std::span<const uint8_t> blob);
    /// The plug-in data blob of the call record `block` to write, starting
    /// with its length word; empty when it has none.
    virtual std::vector<uint8_t> VideoFxPlugInDataBytes(const void* block);
    /// Frees the plug-in data blob of the call record `block` before the
    /// record itself is freed; nothing when it has none.
    virtual void FreeVideoFxPlugInData(void* block);
    /// Tells the plug-in of a visual-effect object that the object is being
    /// deleted, before its plug-in data and call record are freed. The
    /// default has no plug-ins and does nothing.
    virtual void ReleaseVideoFxObject(PlayListEntry& entry);
    /// Loads the visual-effect plug-in file `path` as a source project for
    /// `slideshow` (or none). The default has no plug-ins and gives null.
    virtual ProjektInfo* LoadVideoEffectPlugIn(const std::string& path, ProjektInfo* slideshow);
    /// Releases what a visual-effect source project holds of its plug-in
    /// (from DeleteProjekt). The default has none.
    virtual void ReleaseVideoEffectProjekt(ProjektInfo& project);
    /// Renders the project's frame at `position` onto the current display
    /// target (after marker and range moves when nothing plays). The default
    /// has no display target and does nothing.
    virtual void RenderVideoFrame(ProjektInfo* project, int32_t position);
    /// Turns a picture or video object of `project` a quarter turn
    /// clockwise (the storyboard's rotate button): the decoded picture is
    /// dropped, the frame at the object's start rendered, the object redrawn,
    /// an undo copy taken and the change count raised. The default has no
    /// frame renderer and does nothing.
    virtual void RotatePictureObject(PlayListEntry* object, ProjektInfo* project);
    /// Shows `object` alone in the video monitor at `sourcePosition` of its
    /// source (while an edge of it is dragged). The default has no monitor
    /// and does nothing.
    virtual void ShowObjectFrameInMonitor(PlayListEntry* object, int32_t sourcePosition);
    /// The monitor's picture clipping command `index` (0 zoom 2, 1 zoom 3,
    /// 2 free, 3 fixed proportions, 4 reset) on `object` and the selected
    /// objects of `project`. The default has no monitor and does nothing.
    virtual void ApplyPictureClipping(PlayListEntry* object, ProjektInfo* project, int32_t index);
    /// "Zoom * `factor`" on `object` alone, selected or not: its movement
    /// switched off and a centred clipping of 1 / `factor` of the frame
    /// (the start of a 50 % movement). The default does nothing.
    virtual void CenterObjectClipping(PlayListEntry* object, double factor);
    /// The check mark of clipping command `index` for `object` (false by
    /// default).
    virtual bool IsPictureClippingActive(const PlayListEntry* object, int32_t index);
    /// Gives a title object its title record from the bytes of a "titl"
    /// chunk (at most 136) or its text from the bytes of a "ttxt" chunk
    /// (read after the record). The default keeps the bytes raw in the
    /// object's title link (engine/ProjectFileChunksCarried.h).
    virtual void ReadTitleRecord(PlayListEntry& entry, std::span<const uint8_t> record);
    virtual void ReadTitleText(PlayListEntry& entry, std::span<const uint8_t> text);
    /// The bytes of the object's title record (136) and of its text to
    /// write; empty when it has none.
    virtual std::vector<uint8_t> TitleRecordBytes(const PlayListEntry& entry);
    virtual std::vector<uint8_t> TitleTextBytes(const PlayListEntry& entry);
    /// The program-wide video frame rate (frames per second) and its
    /// setter. The default keeps the value, 25.0 at start.
    virtual double ProgramFrameRate();
    virtual void SetProgramFrameRate(double framesPerSecond);
    /// The program-wide SMPTE frame rate of the time display (frames per
    /// second; the grid of a new SMPTE slideshow) and its setter. The
    /// default keeps the value, 25.0 at start.
    virtual double SmpteFrameRate();
    virtual void SetSmpteFrameRate(double framesPerSecond);
    /// Applies the object's picture effects to `picture` (a 24-bit packed
    /// picture, changed in place), as the storyboard and the arranger show
    /// an object's thumbnail. The default applies none: the thumbnail is
    /// drawn as decoded.
    virtual void ApplyThumbnailEffects(PlayListEntry& object, uint8_t* picture);
    /// Applies the transition of the file `path` (file type `typeId`: 204 a
    /// transition file, 104 a visual-effect plug-in file, 45 a media file of
    /// the slide folder) to `target` of `slideshow`, as a drop on the object
    /// does: a transition file is read into the object, any other file
    /// becomes a transition of kind 7 of the object's current length. Gives
    /// the transition's length in samples, or -1 when it could not be
    /// applied. Until the transitions of that subsystem exist none can be:
    /// the default gives -1, and the drop then goes on as for any media file.
    virtual int32_t ApplyTransitionFile(ProjektInfo* slideshow, PlayListEntry* target, const std::string& path,
        int32_t typeId);
    /// The single-object preview of the monitor (command 33321) on the
    /// selected object of `project`. Until the monitor exists there is
    /// nothing to preview in: the default does nothing.
    virtual void PreviewSelectedObject(ProjektInfo* project);
    /// One tick of the timer that advances the monitor's media preview (the
    /// file list's, see ExplorerService::AdvancesMediaPreview): ends the
    /// preview when it is over or Escape was pressed, else shows its next
    /// picture. False when no preview runs. The default has no monitor and
    /// gives false.
    virtual bool AdvanceMediaPreview();
    /// A new title project for the title file `path` (its title text and
    /// look live in the objects that play it), sized for `project`: what a
    /// slideshow's title object is read back onto. Until titles exist the
    /// default makes none and gives null.
    virtual ProjektInfo* CreateTitleProject(const std::string& path, ProjektInfo* project);
    /// The title editor on the title object `object` of `project` (command
    /// 33536), removing the title afterwards when the editor discarded it.
    /// False when `object` is no title. Until titles exist the default edits
    /// none and gives false.
    virtual bool EditTitle(ProjektInfo* project, PlayListEntry* object);
    /// The picture restoration dialog on the picture or video object
    /// `object` of `project` (command 33641). Until the restoration exists
    /// the default opens nothing and gives false.
    virtual bool OpenPictureRestoration(ProjektInfo* project, PlayListEntry* object);
    /// Saves the title object `object` of `project` as a title preset,
    /// asking for the file and description (command 33642). False when
    /// `object` is no title. Until titles exist the default saves none and
    /// gives false.
    virtual bool SaveTitlePreset(ProjektInfo* project, PlayListEntry* object);
    /// The document's transition command `id` (34600 + menu index, 33870
    /// copy to all, 33871 random transitions) on `object` (the document's
    /// current object) of `slideshow`. Until the transitions exist there are
    /// none to choose: the default does nothing and gives false.
    virtual bool TransitionCommand(ProjektInfo* slideshow, PlayListEntry* object, uint32_t id);
    /// Plays the marked range of `project` on the whole screen with its
    /// sound, then gives the monitor its 360 x 288 frame back (out of its
    /// fixed-size mode). Until the renderer registers its own there is no
    /// full-screen display: the default does nothing.
    virtual void PlaySlideshowFullScreen(ProjektInfo* project);
    /// Lets the user choose the screen and display mode of full-screen
    /// playback and stores them in the program profile: 1 chosen, 0
    /// cancelled. Until that choice exists the default does nothing and
    /// gives -1: the stored mode, or 320 x 240 at 32 bits, stands.
    virtual int32_t SetupFullScreenDisplay();
};

/// The registered service, or the default.
VideoService& Video();
/// Registers `service` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterVideoService(VideoService* service);

} // namespace vistrel
