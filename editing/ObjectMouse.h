#pragma once
// The mouse in the object area of a slideshow's arranger (timeline or
// storyboard): what a press hits on an object and which edit follows, each
// drag step (snapping, copy on Ctrl, track change, auto-scroll), and what
// the release finishes (project length, undo copy). In the storyboard the
// press goes on to the storyboard mouse tool (MouseHandler.h), which moves
// whole slides. The drag engine itself is ObjectDrag.h; the curves of the
// objects take the mouse first (CurveMouse.h).
//
// Points are the view window's client pixels; flags are the mouse flags
// (left button 0x1, right button 0x2, Shift 0x4, Ctrl 0x8). One set of
// mouse state for the whole program.
//
// Thread: the user-interface thread.

#include "editing/ObjectDrag.h"
#include "editing/StoryboardLayout.h"

#include <cstdint>
#include <vector>

namespace vistrel {

class IMouseHandler;
struct PlayListEntry;
struct ProjektInfo;

constexpr int32_t kMouseShift = 0x4;
constexpr int32_t kMouseCtrl = 0x8;
/// A Ctrl-drag makes its copy only once the mouse left this many pixels
/// around the press in x or y.
constexpr int32_t kCopyThreshold = 5;
/// Objects narrower than this (in pixels) are only moved, never trimmed.
constexpr int32_t kMinEditWidth = 12;

/// What a press on one of a storyboard slide's buttons and marks asks the
/// window to do once the press is taken: a popup menu (its resource id), the
/// picture duration dialog or the title command; the object it concerns is
/// the focus object.
enum class StoryboardChoice { None, Menu, Duration, Title };

/// The program's object mouse state.
struct ObjectMouseState {
    bool dragActive = false;
    bool moved = false;
    int32_t dragTrack = -1;
    int32_t pressTrack = -1;
    int32_t pressX = 0;
    int32_t pressY = 0;
    int32_t lastSample = 0;
    int32_t anchor = 0;
    PlayListEntry* grabbed = nullptr;
    ProjektInfo* dragProject = nullptr;
    ProjektInfo* pressProject = nullptr;
    DragEdit edit = DragEdit::Move;
    bool copied = false;
    int32_t firstSelectedTrack = 0;
    int32_t lastSelectedTrack = 0;
    IMouseHandler* storyboardTool = nullptr;
    StoryboardChoice choice = StoryboardChoice::None;
    uint32_t choiceMenu = 0;
    PlayListEntry* choiceObject = nullptr;
    /// The press fell on an object of a selection of several, without Ctrl
    /// or Shift: a release without a drag leaves that object selected alone.
    bool selectAloneOnRelease = false;
};

/// Menus a press on a storyboard slide opens: the transition between two
/// slides, the intro before the first, the end after the last, the picture
/// effects.
constexpr uint32_t kTransitionPopupMenu = 976;
constexpr uint32_t kIntroTransitionPopupMenu = 998;
constexpr uint32_t kEndTransitionPopupMenu = 999;
constexpr uint32_t kPictureEffectsPopupMenu = 1000;

/// The choice the last press made, cleared: the window runs it after the
/// press.
StoryboardChoice TakeStoryboardChoice(uint32_t& menu, PlayListEntry*& object);
ObjectMouseState& ObjectMouse();

void ObjectMouseDown(ProjektInfo* project, int32_t x, int32_t y, int32_t flags);
/// 2 for a project that is not a slideshow, else 0.
int32_t ObjectMouseMove(ProjektInfo* project, int32_t x, int32_t y, int32_t flags, bool leftDown, bool anyDown);
void ObjectMouseUp(ProjektInfo* project, int32_t x, int32_t y, int32_t flags);

/// Whether a point of the project view, taken into screen coordinates,
/// lies over the file manager's file list (its pane shown).
bool IsViewPointOverFileList(int32_t screenX, int32_t screenY);
/// The release of dragged objects over the file list: the selected objects
/// of `project` are saved as takes into the folder the list shows
/// (SaveSelectedTakes) and the list is read again. `written` receives the
/// objects whose take was written; only these may leave the slideshow.
/// False (nothing saved) without a folder.
bool SaveSelectedTakesIntoFileList(ProjektInfo* project, std::vector<PlayListEntry*>& written);

/// The double click on the timeline (not in the storyboard): on an object
/// showing a curve a point is added or removed (CurveMouse.h); on an
/// object's volume handle its volume goes back to full (ResetObjectVolume),
/// in the stretch mouse mode a sound's pitch to none (ResetObjectPitch).
/// True when the double click was used here.
bool ObjectDoubleClick(ProjektInfo* project, int32_t x, int32_t y);
/// Volume 65535, changed, an undo copy; with `redraw` the dirty tracks are
/// redrawn.
void ResetObjectVolume(ProjektInfo* project, PlayListEntry* object, bool redraw);
/// Pitch 0 semitones, changed, an undo copy; with `redraw` the dirty tracks
/// are redrawn.
void ResetObjectPitch(ProjektInfo* project, PlayListEntry* object, bool redraw);

/// The object carrying the focus flag, and setting it (the previous one
/// loses it; with `redraw` both are flagged changed).
void SetFocusObject(ProjektInfo* project, PlayListEntry* object, bool redraw);
/// Start + displayed fade-in, or the end of a transition object right
/// before it; end - fade-out, or the start of one right after it.
int32_t FadeInEdgePosition(const PlayListEntry* object);
int32_t FadeOutEdgePosition(const PlayListEntry* object);
/// The first and last track holding a selected object.
void UpdateSelectedTrackSpan(ProjektInfo* project);

} // namespace vistrel
