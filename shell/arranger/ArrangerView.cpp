/*
 * Shows one project as stacked track views or a storyboard inside a skinned frame, and routes the
 * window's messages and commands. CutArrangerSkin fills the pictures, OnInitialUpdate builds the
 * header from them, and from then on size and paint messages run LayoutTrackViews, which writes
 * the view records of the visible tracks before the painting service gets the project. WindowProc
 * takes messages and OnCmdMsg takes commands; what they leave goes to the base class and on to the
 * document. The project is looked up through the document instead of being stored, while
 * project->view points back to this window and is cleared on destruction.
 */
#include "shell/arranger/ArrangerView.h"

#include "audio/MixerTips.h"
#include "audio/Play.h"
#include "controls/SkinFiles.h"
#include "editing/ObjectMouse.h"
#include "editing/RangeEditing.h"
#include "editing/RangesTrackViews.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/services/VideoService.h"
#include "platform/gdi/GdiObjects.h"
#include "shell/arranger/ArrangerMenus.h"
#include "shell/arranger/ArrangerViewCommands.h"
#include "shell/arranger/ArrangerViewServices.h"
#include "shell/arranger/CurveDrawing.h"
#include "shell/arranger/StoryboardLayoutAdapter.h"
#include "shell/mainframe/InterfaceMode.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/mainframe/ToolTip.h"


#include <algorithm>

namespace shell {

using namespace vistrel;

namespace {

    constexpr const char* kSection = "ARRANGER";
    // Display-type flag bit of the storyboard display.
    constexpr int32_t kViewDisplayStoryboard = 0x100;
    // Program option bits: tool tips, and the simple interface.
    constexpr int32_t kFlags2ToolTips = 0x8;
    constexpr long kActiveSlideshowText = 2109;
    // The skin's text colour on its dark frame (0x00BBGGRR).
    constexpr win::COLORREF kCaptionColour = 0xEBE9E8;
    constexpr int kTitleId = 1203;
    constexpr int kExpertId = 33799;
    // The fixed header areas of the disc-authoring workspace.
    constexpr win::RECT kDiscArea { 0, 0, 1020, 312 };
    constexpr win::RECT kDiscAreaSmall { 0, 0, 796, 243 };

    bool StoryboardShown(const ProjektInfo* project)
    {
        // The display type indexes a table, so it is held to 0 to 2; a stored value of 5 reads
        // entry 2.
        const int type = std::clamp(project->displayType, 0, 2);
        return (Settings().DisplayFlagTable[type] & kViewDisplayStoryboard) != 0;
    }

    // Walks the linked list from its head, so the cost grows with the index. An index past the end
    // gives null, and an index of 0 or less gives the first track. The cast needs the list node to
    // be the first member of SampleInfo.
    SampleInfo* TrackAt(ProjektInfo* project, int index)
    {
        ListNode* node = FirstNode(&project->tracks);
        for (int i = 0; node && i < index; ++i)
            node = NextNode(node);
        return reinterpret_cast<SampleInfo*>(node);
    }

    // The rectangle is looked up first; when the skin lacks the key, the extraction does not run
    // and the piece keeps what it had.
    bool CutFrom(const SkinPicture& source, const char* key, SkinPicture& piece)
    {
        win::RECT r;
        return GetSkinRect(kSection, key, r, 1, 0)
            && ExtractDibRect(&piece, &source, r.left, r.top, r.right, r.bottom);
    }

    bool LoadBackground(const char* name, std::shared_ptr<const SkinPicture>& picture)
    {
        picture = LoadSharedBitmapFile(std::string("Bitmaps/") + name + ".bmp", true);
        return picture != nullptr;
    }

    // The stretching draw of a skin piece; a source beyond the picture is
    // cut to it, as skins draw their pieces at other sizes.
    void DrawPiece(gdi::DeviceContext& dc, const SkinPicture& piece, int x, int y, int w, int h, int sx, int sy,
        int sw, int sh)
    {
        if (piece.IsEmpty() || w <= 0 || h <= 0)
            return;
        // The origin is limited before the size, because the room left depends on it: with a piece
        // 14 wide, sx 2 and sw 14 leave a source width of 12. The target size stays as asked, so
        // the shorter source is stretched a little more.
        sx = std::clamp(sx, 0, piece.GetWidth());
        sy = std::clamp(sy, 0, piece.GetHeight());
        sw = std::clamp(sw, 0, piece.GetWidth() - sx);
        sh = std::clamp(sh, 0, piece.GetHeight() - sy);
        // The callers count sy from the top, while the draw call gets the offset from the bottom:
        // a piece 37 high with sy 2 and sh 35 gives 37 - 2 - 35 = 0.
        if (sw > 0 && sh > 0)
            piece.StretchDraw(dc, x, y, w, h, sx, piece.GetHeight() - sy - sh, sw, sh);
    }

} // namespace

bool CutArrangerSkin(ArrangerSkin& skin)
{
    std::shared_ptr<const SkinPicture> base, up, pressed, hover;
    // All four state pictures must load before anything is cut, so a failure here leaves the skin
    // untouched.
    if (!LoadBackground("MainFrameBkg", base) || !LoadBackground("MainFrameBkgU", up)
        || !LoadBackground("MainFrameBkgS", pressed) || !LoadBackground("MainFrameBkgH", hover))
        return false;
    // The chain stops at the first piece that fails. Pieces before it are already in the skin,
    // those after it are not tried.
    bool ok = CutFrom(*base, "LEFTTOPEDGE", skin.leftTop) && CutFrom(*base, "RIGHTTOPEDGE", skin.rightTop)
        && CutFrom(*base, "RIGHTBOTTOMEDGE", skin.rightBottom) && CutFrom(*base, "LEFTBOTTOMEDGE", skin.leftBottom)
        && CutFrom(*base, "TOPEDGE", skin.topEdge) && CutFrom(*base, "RIGHTEDGE", skin.rightEdge)
        && CutFrom(*base, "BOTTOMEDGE", skin.bottomEdge) && CutFrom(*base, "LEFTEDGE", skin.leftEdge)
        && CutFrom(*up, "TOPEDGE_CONTROLS_BKG", skin.headerU) && CutFrom(*pressed, "TOPEDGE_CONTROLS_BKG", skin.headerS)
        && CutFrom(*hover, "TOPEDGE_CONTROLS_BKG", skin.headerH) && CutFrom(*base, "LIGHTTRACKS", skin.lightTracks)
        && CutFrom(*base, "DARKTRACKS", skin.darkTracks);
    // Each control has two pictures: slot 0 comes from the normal background and slot 1 from the
    // pressed one, both cut with the same key.
    const std::pair<const char*, std::array<SkinPicture, 2>*> buttons[] = { { "SCROLL_LEFT", &skin.scrollLeft },
        { "SCROLL_RIGHT", &skin.scrollRight }, { "HORIZONTAL_ZOOMIN", &skin.zoomIn },
        { "HORIZONTAL_ZOOMOUT", &skin.zoomOut }, { "HORIZONTAL_SCROLLBAR", &skin.scrollBar } };
    for (const auto& [key, pictures] : buttons)
        ok = ok && CutFrom(*up, key, (*pictures)[0]) && CutFrom(*pressed, key, (*pictures)[1]);
    std::unique_ptr<SkinPicture> object;
    // The object picture does not affect the result. Without it skin.object stays as it was, and
    // CutHandlePictures does nothing while that is empty.
    if (LoadBitmapFile("bitmaps\\object.bmp", object, true) && object)
        skin.object = *object;
    return ok;
}

CRud4View::CRud4View(CRud4Doc* document, const ArrangerSkin* skin, QWidget* parent)
    : m_document(document)
    , m_skin(skin)
{
    RegisterArrangerStoryboardLayout();
    RegisterArrangerCurveDrawing();
    RegisterArrangerMenus();
    if (parent)
        setParent(parent);
    // The header controls are members and also Qt children of this view. Members are destroyed
    // before the QWidget base, so each one leaves its parent before Qt would delete the remaining
    // children.
    m_expert.setParent(this);
    m_title.setParent(this);
    // A click or the project window's activation gives the view the
    // keyboard.
    setFocusPolicy(Qt::StrongFocus);
    m_expert.hide();
    m_title.hide();
    for (auto& button : m_buttons) {
        button.setParent(this);
        button.hide();
    }
}

// Clears the back pointer only while it still names this window, so a view that has taken the
// project over keeps its registration. The document is read here, so it must still exist.
CRud4View::~CRud4View()
{
    if (ProjektInfo* project = Projekt(); project && project->view == this)
        project->view = nullptr;
}

ProjektInfo* CRud4View::Projekt() const { return m_document ? m_document->Projekt() : nullptr; }

// Finds the widget for a control id. The expert button and the title have members of their own;
// the others take m_buttons slots in table order, and the two special entries use no slot. The
// table may therefore hold at most 12 other controls. An unknown id gives null.
QWidget* CRud4View::HeaderControl(int id)
{
    if (id == kExpertId)
        return &m_expert;
    if (id == kTitleId)
        return &m_title;
    const auto& controls = HeaderControls();
    int button = 0;
    for (const auto& control : controls) {
        if (control.id == kExpertId || control.id == kTitleId)
            continue;
        if (control.id == id)
            return &m_buttons[size_t(button)];
        ++button;
    }
    return nullptr;
}

// Creates the controls in table order. A missing skin rectangle ends the work with false; the
// controls made before it stay visible and are counted in m_headerMade.
bool CRud4View::CreateHeader()
{
    const bool small = ArrangerServices().GetScreenScale() < 1.0;
    std::vector<win::RECT> placed;
    const auto& controls = HeaderControls();
    for (int i = 0; i < kHeaderControlCount; ++i) {
        const auto& control = controls[size_t(i)];
        win::RECT r;
        if (!GetSkinRect(kSection, control.key, r, 1, 1))
            return false;
        QWidget* widget = HeaderControl(control.id);
        // Two rectangles are at work: r holds skin coordinates and selects the part of the header
        // pictures that belongs to the control, while the place computed below is where the
        // control finally sits.
        widget->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        if (control.id == kTitleId) {
            QV_StaticParams params;
            params.notificationId = kTitleId;
            params.fontHeight = 12;
            // The skin's text colour: black would not read on the dark field.
            params.textColor = kCaptionColour;
            params.skin = &m_skin->headerU;
            params.skinLeft = r.left;
            params.skinTop = r.top;
            params.skinRight = r.right;
            params.skinBottom = r.bottom;
            params.notifyWindow = this;
            m_title.Create(params);
        } else {
            auto* button = static_cast<QV_UniButton*>(widget);
            // A caption id of 0 means a button without text, which then needs no text colour
            // either.
            const QString caption
                = control.captionId ? QString::fromStdString(TableText(control.captionId)) : QString();
            button->Create(control.id, &m_skin->headerU, &m_skin->headerS, caption, control.flags, nullptr, nullptr,
                nullptr, r.left, r.top, r.right, r.bottom);
            button->SetHoverBitmap(&m_skin->headerH, r.left, r.top, r.right, r.bottom);
            if (!caption.isEmpty())
                button->SetTextColor(kCaptionColour);
        }
        // Each placement is given the rectangles already placed, so the order of the table matters
        // and the new place must be added before the next control is handled.
        const win::RECT place = PlaceHeaderControl(i, r, placed, small);
        placed.push_back(place);
        widget->setGeometry(place.left, place.top, place.right - place.left, place.bottom - place.top);
        widget->show();
        ++m_headerMade;
    }
    return true;
}

void CRud4View::OnInitialUpdate()
{
    if (Settings().Flags2 & kFlags2ToolTips)
        setAttribute(Qt::WA_AlwaysShowToolTips, true);
    ArrangerViewServices& services = ArrangerServices();
    services.ArrangeChildWindows(1, 0, 0);
    // A view without complete header pictures skips the header and the interface mode but still
    // runs OnUpdate. Once CreateHeader has been tried and fails, the function ends before
    // project->view is set.
    if (m_skin && !m_skin->headerU.IsEmpty() && !m_skin->headerS.IsEmpty() && !m_skin->headerH.IsEmpty()) {
        if (!CreateHeader())
            return;
        if (ProjektInfo* project = Projekt()) {
            // In workspace 1 the first rectangles come from a fixed area instead of the client
            // area. They hold until the next LayoutTrackViews, which computes them again from the
            // window's real size.
            if (services.GetMainWorkspace() == 1) {
                const bool small = services.GetScreenScale() < 1.0;
                const CornerSizes corners { m_skin->leftTop.GetHeight(), m_skin->rightBottom.GetWidth(),
                    m_skin->rightBottom.GetHeight() };
                m_viewRects = CalcViewRects(project->viewCount, small ? kDiscAreaSmall : kDiscArea, corners);
            }
            project->view = this;
        }
        services.ApplyInterfaceMode(*this, (Settings().Flags2 & kFlags2SimpleInterface) != 0);
    }
    OnUpdate();
}

void CRud4View::OnUpdate()
{
    ProjektInfo* project = Projekt();
    if (project) {
        ArrangerServices().ShowCursorPosition(project, project->markedRange.start);
        UpdateProjektCaption(project);
    }
    Invalidate();
}

// Writes one record for each shown view. The top of a track is read from the record of the track
// before it, so tracks must be passed in list order, from the first visible one down.
void CRud4View::SetTrackViewRects(ProjektInfo* project, SampleInfo* track, int height)
{
    const int views = std::clamp(project->viewCount, 1, kProjektViewCount);
    const auto* previous = reinterpret_cast<const SampleInfo*>(PrevNode(&track->node));
    for (int v = 0; v < views; ++v) {
        TrackView& record = track->views[v];
        const win::RECT& rect = m_viewRects[size_t(v)];
        record[kViewLeft] = rect.left;
        record[kViewTop] = rect.top;
        record[kViewWidth] = rect.right - rect.left;
        record[kViewHeight] = height;
        // The first visible track keeps the top of the view; each later one starts where its
        // predecessor ends. With a view top of 51 and a first row 100 high, the second row starts
        // at 151.
        if (track->trackNumber > project->firstVisibleTrack[v] && previous)
            record[kViewTop] = previous->views[v][kViewTop] + previous->views[v][kViewHeight];
        ArrangerServices().FinishTrackViewRecord(project, track, v);
    }
}

// Recomputes everything from the project and the client area, in a fixed order: view rectangles,
// row heights, track records, then the controls and handles that go with them. Without a project
// or tracks it changes nothing.
void CRud4View::LayoutTrackViews()
{
    ProjektInfo* project = Projekt();
    if (!project || project->trackCount <= 0)
        return;
    ArrangerViewServices& services = ArrangerServices();
    const CornerSizes corners = m_skin
        ? CornerSizes { m_skin->leftTop.GetHeight(), m_skin->rightBottom.GetWidth(), m_skin->rightBottom.GetHeight() }
        : CornerSizes {};
    m_viewRects = CalcViewRects(project->viewCount, GetClientRect(), corners);

    TrackRowsLayout layout;
    layout.viewHeight = m_viewRects[0].bottom - m_viewRects[0].top;
    layout.firstTrack = project->firstVisibleTrack[0];
    // trackSpan acts as an end index, not as a count, and is capped by the number of tracks: a
    // span of 8, 5 tracks and a first track of 2 give 3 rows.
    layout.rowCount = std::min(project->trackSpan[0], project->trackCount) - layout.firstTrack;
    // With no visible row the view rectangles are already new, but track records, controls and
    // handles keep their last state.
    if (layout.rowCount <= 0)
        return;
    layout.arrangerMode = project->arrangerMode != 0;
    layout.storyboard = StoryboardShown(project);
    // The first row the service accepts becomes the storyboard row; when none is accepted, the
    // layout keeps its default for storyboardRow.
    for (int row = 0; row < layout.rowCount; ++row)
        if (services.IsStoryboardRow(project, TrackAt(project, layout.firstTrack + row), row)) {
            layout.storyboardRow = row;
            break;
        }
    m_minimumTrackHeight = 1;
    m_trackHeight = TrackHeightOf(layout);
    const std::vector<int> heights = TrackRowHeights(layout);
    for (int row = 0; row < layout.rowCount; ++row) {
        SampleInfo* track = TrackAt(project, layout.firstTrack + row);
        // The list can end before the row count does, so a missing track ends the loop instead of
        // being written to.
        if (!track)
            break;
        services.CalcTrackCrossfades(project, track);
        SetTrackViewRects(project, track, heights[size_t(row)]);
        // The tip window is made once, during the first layout that reaches a track. If its
        // creation fails, the pointer is reset so that a later layout tries again, and the present
        // layout ends here.
        if (!m_toolTip) {
            m_toolTip = std::make_unique<CToolTip>();
            if (!m_toolTip->Create(this)) {
                m_toolTip.reset();
                return;
            }
            // The arranger has no tips of its own; the mixer has one for
            // the control under the mouse.
            m_toolTip->SetTextSource([](int kind, QPoint point, CToolTip* tip) {
                std::string text;
                // A null tip only asks whether there is a tip at the point, so no text is
                // requested. Kind 0 is refused before the mixer is asked.
                if (kind == 0 || !GetMixerTipText(point.x(), point.y(), tip ? &text : nullptr, kind))
                    return false;
                if (tip)
                    tip->sendMessage(ui::WM_SETTEXT, 0, ui::LPARAM(text.c_str()));
                return true;
            });
        }
    }
    UpdateViewEnds(project, false);

    ViewControlSizes sizes;
    // Without a skin the sizes keep their defaults, and the controls are still placed with them.
    if (m_skin) {
        sizes.scrollBarHeight = m_skin->scrollBar[0].GetHeight();
        sizes.scrollLeftWidth = m_skin->scrollLeft[0].GetWidth();
        sizes.scrollLeftHeight = m_skin->scrollLeft[0].GetHeight();
        sizes.scrollRightWidth = m_skin->scrollRight[0].GetWidth();
        sizes.scrollRightHeight = m_skin->scrollRight[0].GetHeight();
        sizes.zoomInWidth = m_skin->zoomIn[0].GetWidth();
        sizes.zoomInHeight = m_skin->zoomIn[0].GetHeight();
        sizes.zoomOutWidth = m_skin->zoomOut[0].GetWidth();
        sizes.zoomOutHeight = m_skin->zoomOut[0].GetHeight();
    }
    const int views = std::clamp(project->viewCount, 1, kProjektViewCount);
    for (int v = 0; v < views; ++v)
        services.PlaceViewControls(project, v, PlaceViewControls(m_viewRects[size_t(v)], sizes, layout.storyboard));
    CutHandlePictures(project);
    // Fills the setting only while it is unset, so an existing value is kept. A view 400 high
    // gives 400 / 4 - 12 = 88.
    if (Settings().DefaultTrackHeightSetting == kSettingUnset)
        Settings().DefaultTrackHeightSetting = layout.viewHeight / 4 - 12;
}

// Cuts three handles, each 12 wide and 8 high, from rows h - 8 to h of the object picture: left
// end, right end and middle. For a width of 100 they start at 0, 88 and 45. The service receives a
// pointer to the view's own array, so the pictures live no longer than the view.
void CRud4View::CutHandlePictures(ProjektInfo* project)
{
    if (!m_skin || m_skin->object.IsEmpty())
        return;
    const SkinPicture& object = m_skin->object;
    const int w = object.GetWidth();
    const int h = object.GetHeight();
    const int lefts[3] = { 0, w - 12, w / 2 - 5 };
    for (int i = 0; i < 3; ++i)
        ExtractDibRect(&m_handles[size_t(i)], &object, lefts[i], h - 8, lefts[i] + 12, h);
    ArrangerServices().SetHandlePictures(project, m_handles.data());
}

void CRud4View::OnEraseBkgnd(gdi::DeviceContext& dc)
{
    const ProjektInfo* project = Projekt();
    if (!project || !m_skin)
        return;
    const win::RECT c = GetClientRect();
    const int L = c.left, T = c.top, R = c.right, B = c.bottom;
    // The stretch mode belongs to the caller's device context, so the old one is kept and put back
    // after the frame is drawn.
    const int oldMode = dc.SetStretchBltMode(gdi::HALFTONE);
    const ArrangerSkin& s = *m_skin;
    // The left pieces leave out their first two columns, the right corners their last two, and the
    // bottom pieces their first two rows.
    DrawPiece(dc, s.leftTop, L, T, 14, 51, 2, 0, s.leftTop.GetWidth() - 2, s.leftTop.GetHeight());
    DrawPiece(dc, s.rightTop, R - 15, T, 15, 51, 0, 0, s.rightTop.GetWidth() - 2, s.rightTop.GetHeight());
    DrawPiece(dc, s.rightBottom, R - 15, B - 35, 15, 35, 0, 2, s.rightBottom.GetWidth() - 2,
        s.rightBottom.GetHeight() - 2);
    DrawPiece(dc, s.leftBottom, L, B - 35, 14, 35, 2, 2, s.leftBottom.GetWidth() - 2, s.leftBottom.GetHeight() - 2);
    // The edges fill what the corners leave: 14 + 15 = 29 off the width and 51 + 35 = 86 off the
    // height. A client area of 1020 by 312 gives 991 and 226, the source lengths used here, so the
    // edges then keep their length; other sizes stretch them.
    DrawPiece(dc, s.topEdge, 14, T, R - L - 29, 51, 0, 0, 991, 51);
    DrawPiece(dc, s.rightEdge, R - 15, 51, 15, B - T - 86, 0, 0, 15, 226);
    DrawPiece(dc, s.bottomEdge, 14, B - 35, R - L - 29, 35, 0, 2, 991, 35);
    DrawPiece(dc, s.leftEdge, L, 51, 14, B - T - 86, 2, 0, 14, 226);
    dc.SetStretchBltMode(oldMode);

    const bool small = ArrangerServices().GetScreenScale() < 1.0;
    win::RECT r;
    // The caption is drawn only when the skin has a rectangle for it at the current scale.
    if (GetSkinRect(kSection, small ? "EDIT_MOVIE_TEXT_800x600" : "EDIT_MOVIE_TEXT", r, 1, 1)) {
        gdi::LogFont font;
        font.faceName = "Arial";
        // A negative font height asks for the character height, without the internal leading.
        font.height = -(small ? 14 : 16);
        font.weight = gdi::FW_MEDIUM;
        dc.SelectFont(gdi::MakeFont(font));
        dc.SetBkMode(gdi::TRANSPARENT);
        dc.SetTextColor(kCaptionColour);
        const std::string text = TableText(kActiveSlideshowText);
        // The text stands on the bottom of the rectangle: with a bottom of 40 and a text height of
        // 18 it starts at 22.
        dc.TextOut(r.left, r.bottom - dc.GetTextExtent(text).cy, text);
    }
}

void CRud4View::OnDraw(gdi::DeviceContext& dc)
{
    ProjektInfo* project = Projekt();
    if (!project)
        return;
    ArrangerViewServices& services = ArrangerServices();
    // While recording runs, nothing is laid out or painted; only bit 0x2 of projektFlags is set.
    if (services.RecordingActive()) {
        project->projektFlags |= 0x2;
        return;
    }
    project->view = this;
    // The layout must come before the painting, which works from the project whose records it has
    // just written. The drag feedback follows so that it lies on top.
    LayoutTrackViews();
    services.PaintProjektViews(project, dc, 1);
    DrawStoryboardDragFeedback(dc, project);
    services.UpdateDocumentTitle(project, 1);
    // Asked a second time, so that a recording begun during the painting also sets the bit.
    if (services.RecordingActive())
        project->projektFlags |= 0x2;
}

void CRud4View::OnActivated(bool focus)
{
    ProjektInfo* project = Projekt();
    if (!project)
        return;
    // This applies with or without the keyboard focus, unlike the change of CurrentProjekt below.
    if (project->kind == kProjektWave && Engine())
        Engine()->activeSourceProjekt = project;
    if (focus) {
        // The project whose view has the keyboard is the one the user works
        // on (the monitor's Space plays it).
        CurrentProjekt = project;
        ArrangerServices().UpdateDocumentTitle(project, 0);
    }
    ArrangerServices().ViewActivated(project, focus);
}

void CRud4View::RunStoryboardChoice(ProjektInfo* project, int x, int y)
{
    uint32_t menu = 0;
    PlayListEntry* object = nullptr;
    // A choice without an object is dropped in the same way as no choice.
    StoryboardChoice const choice = TakeStoryboardChoice(menu, object);
    if (choice == StoryboardChoice::None || !object)
        return;
    // The menu or dialog takes the mouse: the press ends here.
    m_objectPress = false;
    ReleaseCapture();
    ArrangerViewServices& services = ArrangerServices();
    switch (choice) {
    case StoryboardChoice::Menu:
        // The menu opens 10 pixels right of and below the press, in screen coordinates: a press at
        // (100, 50) gives the view point (110, 60) before mapping.
        services.ShowObjectMenu(project, menu, object, mapToGlobal(QPoint(x + 10, y + 10)));
        break;
    case StoryboardChoice::Duration:
        services.EditPictureDuration(project, object);
        break;
    case StoryboardChoice::Title:
        services.EditSlideTitle(project, object);
        break;
    case StoryboardChoice::None:
        break;
    }
}

// Tries the view's own commands in turn and returns true at the first that takes the id. The
// expert button and the playback settings need a project; ArrangerViewCommand also accepts null.
// The rest goes to the base class.
bool CRud4View::OnCmdMsg(win::UINT id, int code)
{
    if (code == QVN_CLICKED && id == kExpertId && Projekt()) {
        ToggleInterfaceMode();
        return true;
    }
    // The notification code is not tested here, so the command works from any source that sends
    // this id.
    if (ProjektInfo* project = Projekt(); project && id == kCmdPlaybackSettings) {
        TogglePlaySettings(
            project,
            [](int32_t command) {
                // The cast yields null when the main window is not a CMainFrame, and the command
                // is then dropped.
                if (auto* frame = dynamic_cast<CMainFrame*>(GetMainWindowHandle()))
                    RouteMainCommand(*frame, uint32_t(command), 0);
            },
            GetMainWindowHandle());
        return true;
    }
    if (code == QVN_CLICKED && ArrangerViewCommand(Projekt(), id))
        return true;
    return MessageWindow::OnCmdMsg(id, code);
}

ui::CommandTarget* CRud4View::NextCommandTarget() const { return m_document; }

ui::LRESULT CRud4View::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_SIZE: {
        // The base class handles the new size first, so the layout after it works with the updated
        // window.
        const ui::LRESULT result = MessageWindow::WindowProc(message, wParam, lParam);
        if (ProjektInfo* project = Projekt()) {
            project->view = this;
            LayoutTrackViews();
        }
        return result;
    }
    case ui::WM_ERASEBKGND:
        // In this window system wParam carries a pointer to a DeviceContext. A null pointer draws
        // nothing, and the message still counts as handled.
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            OnEraseBkgnd(*dc);
        return 1;
    case ui::WM_PAINT:
        if (auto* dc = reinterpret_cast<gdi::DeviceContext*>(wParam))
            OnDraw(*dc);
        return 0;
    case ui::WM_SETFOCUS: {
        const ui::LRESULT result = MessageWindow::WindowProc(message, wParam, lParam);
        OnActivated(true);
        return result;
    }
    case ui::WM_NCACTIVATE:
        return 1;
    case ui::WM_KEYDOWN:
        // The high word of lParam holds the key flags, among them the repeat bit 0x4000. A key the
        // view does not take goes on to the base class.
        if (OnKeyDown(int(wParam), uint32_t(ui::HIWORD(uintptr_t(lParam)))))
            return 0;
        break;
    case ui::WM_KEYUP:
        OnKeyUp(int(wParam));
        break;
    case ui::WM_MOUSEWHEEL:
        // The wheel delta is signed and needs the 16-bit cast: a high word of 0xFF88 is -120, not
        // 65416.
        OnMouseWheel(ui::LOWORD(wParam), int16_t(ui::HIWORD(wParam)));
        return 0;
    case ui::WM_LBUTTONDOWN:
        OnLButtonDown(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam), int(wParam));
        return 0;
    case ui::WM_MOUSEMOVE:
        // Unlike the left button messages, a move and a key release also reach the base class.
        OnMouseMove(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam), int(wParam));
        break;
    case ui::WM_LBUTTONDBLCLK:
        OnLButtonDblClk(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam));
        return 0;
    case ui::WM_RBUTTONDOWN:
        OnRButtonDown(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam), int(wParam));
        return 0;
    case ui::WM_RBUTTONUP:
        ReleaseCapture();
        return 0;
    case ui::WM_LBUTTONUP:
        OnLButtonUp(ui::GET_X_LPARAM(lParam), ui::GET_Y_LPARAM(lParam), int(wParam));
        return 0;
    default:
        break;
    }
    return MessageWindow::WindowProc(message, wParam, lParam);
}

} // namespace shell
