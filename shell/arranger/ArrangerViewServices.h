#pragma once
// What the arranger view needs of its neighbours: the arrangement drawing
// (track views, rulers, overview bars, handle pictures, the document title)
// and the main window (child-window layout, workspace, position display,
// activation bookkeeping of playback and mixer, the menus and dialogs of
// a storyboard slide's buttons).
//
// The drawing code and the main window register one implementation at
// start-up (RegisterArrangerViewServices). Until they do, the default
// draws nothing inside the frame, treats row 0 as the storyboard row, lays
// out no other windows, shows no position and opens no menu or dialog.
//
// Thread: the user-interface thread.

#include "shell/arranger/ArrangerLayout.h"

#include <cstdint>

class QPoint;

namespace gdi {
class DeviceContext;
}
namespace vistrel {
class SkinPicture;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;
}

namespace shell {

class CRud4View;

class ArrangerViewServices {
public:
    virtual ~ArrangerViewServices() = default;

    // The arrangement drawing.

    /// Computes the crossfade and effective-end fields of the track's
    /// objects before the track is laid out.
    virtual void CalcTrackCrossfades(vistrel::ProjektInfo* project, vistrel::SampleInfo* track);
    /// True for the visible row that shows the storyboard (row 0 by default).
    virtual bool IsStoryboardRow(const vistrel::ProjektInfo* project, const vistrel::SampleInfo* track, int row);
    /// After the view has set left, top, width and height of the track's
    /// view record `view`: recomputes the record's storyboard scroll offset
    /// and sets both of its update flags (the drawing owns those words).
    virtual void FinishTrackViewRecord(vistrel::ProjektInfo* project, vistrel::SampleInfo* track, int view);
    /// Stores the places of view `view`'s overview bar and its scroll-left,
    /// scroll-right, zoom-in and zoom-out ruler buttons (groups 4, 5, 2, 3)
    /// with their normal and pressed pictures from the arranger skin.
    virtual void PlaceViewControls(vistrel::ProjektInfo* project, int view, const ViewControlPlaces& places);
    /// Takes the project's three new 12 x 8 handle pictures.
    virtual void SetHandlePictures(vistrel::ProjektInfo* project, const vistrel::SkinPicture* pictures);
    /// Paints every visible track view, the rulers and the markers of the
    /// project into `dc` (mode 1 from the view's paint).
    virtual void PaintProjektViews(vistrel::ProjektInfo* project, gdi::DeviceContext& dc, int mode);
    /// Updates the title of the project's window (mode 1 from a paint, 0 on
    /// focus).
    virtual void UpdateDocumentTitle(vistrel::ProjektInfo* project, int mode);

    // The main window and the application.

    /// Lays out the main window's child windows again.
    virtual void ArrangeChildWindows(int a, int b, int c);
    /// 0 slideshow editing, 1 disc authoring.
    virtual int GetMainWorkspace();
    /// The skin's screen scale (at most 1.0); below 1.0 is a small screen.
    virtual double GetScreenScale();
    /// Shows the project's position in the main window and the transport.
    virtual void ShowCursorPosition(vistrel::ProjektInfo* project, int32_t position);
    /// True while audio recording runs: the view paints nothing then.
    virtual bool RecordingActive();
    /// The view of `project` got the focus (`focus`) or was activated by the
    /// mouse: the playback, mixer and transport bookkeeping of the project.
    virtual void ViewActivated(vistrel::ProjektInfo* project, bool focus);
    /// Applies the simple (`simple`) or expert interface to the view's
    /// header buttons.
    virtual void ApplyInterfaceMode(CRud4View& view, bool simple);

    // The storyboard's slide buttons and marks.

    /// Shows popup menu `menuId` of `object` at `screenPoint` and carries
    /// out the chosen command.
    virtual void ShowObjectMenu(vistrel::ProjektInfo* project, uint32_t menuId, vistrel::PlayListEntry* object,
        const QPoint& screenPoint);
    /// The "Set picture duration" dialog on `object`.
    virtual void EditPictureDuration(vistrel::ProjektInfo* project, vistrel::PlayListEntry* object);
    /// The title command of a slide: the title starting under `object` in
    /// the title editor, or a new title at its start.
    virtual void EditSlideTitle(vistrel::ProjektInfo* project, vistrel::PlayListEntry* object);
};

/// The registered services, or the default.
ArrangerViewServices& ArrangerServices();
/// Registers `services` (not owned; it must outlive its registration). Null
/// restores the default.
void RegisterArrangerViewServices(ArrangerViewServices* services);

} // namespace shell
