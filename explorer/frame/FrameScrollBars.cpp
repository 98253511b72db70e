// The skinned scroll bars of an explorer frame and their page buttons: made
// from the frame's edge pictures and the skin's "INPUT_SCROLLBAR_%d" and
// "SCROLLBTN_%d" rectangles, laid out on the edges, the routing of their
// moves to the panes, and the helpers the panes follow them with
// (FrameScrollBars.h). The horizontal bar (0) and the right bar (1)
// belong to the file list, the left bar (3) to the folder tree or the
// bookmark bar in the left pane. The vertical bars count upwards: their
// maximum is the top of the pane.
//
// Thread: the user-interface thread.

#include "explorer/frame/FrameScrollBars.h"

#include "explorer/frame/InputFrameWnd.h"

#include "controls/QV_Fader.h"
#include "controls/QV_UniButton.h"
#include "controls/SkinFiles.h"
#include "explorer/frame/DirectoryView.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/list/AppListView.h"
#include "explorer/tree/AppTreeView.h"

#include <QScrollBar>

#include <algorithm>
#include <string>

namespace vistrel {

namespace {

    // Fader flags of the bars: a three-part bar thumb, smooth, notified
    // step by step, no double click.
    constexpr uint32_t kVerticalBarFlags = 8424;
    constexpr uint32_t kHorizontalBarFlags = 8425;
    // The page buttons repeat every 50 ms while held.
    constexpr int kPageRepeatMilliseconds = 50;
    // A vertical bar or button is never narrower than this.
    constexpr int kMinimumVerticalWidth = 9;

    // Each control lies on the edge of its background picture.
    struct BarSpec {
        int index;
        FrameSkinSlot background, track, thumb;
        uint32_t flags;
    };
    const BarSpec kBars[] = {
        { 0, BottomBackground, BottomTrack, BottomThumb, kHorizontalBarFlags },
        { 1, RightBackground, RightTrack, RightThumb, kVerticalBarFlags },
        { 3, LeftBackground, LeftTrack, LeftThumb, kVerticalBarFlags },
    };

    struct ButtonSpec {
        int number;
        FrameSkinSlot background, track, thumb;
    };
    const ButtonSpec kButtons[] = {
        { 0, BottomBackground, BottomTrack, BottomThumb },
        { 1, BottomBackground, BottomTrack, BottomThumb },
        { 2, RightBackground, RightTrack, RightThumb },
        { 3, RightBackground, RightTrack, RightThumb },
        { 6, LeftBackground, LeftTrack, LeftThumb },
        { 7, LeftBackground, LeftTrack, LeftThumb },
    };

    // At least 9 pixels wide: the right bar grows to the right, the left
    // bar to the left.
    void KeepVerticalWidth(win::RECT& r, FrameSkinSlot edge)
    {
        if (r.right - r.left >= kMinimumVerticalWidth)
            return;
        if (edge == RightBackground)
            r.right = r.left + kMinimumVerticalWidth;
        else if (edge == LeftBackground)
            r.left = r.right - kMinimumVerticalWidth;
    }

} // namespace

CInputFrameWnd* GetViewFrame(const QWidget* view)
{
    for (QWidget* w = view ? view->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto* frame = dynamic_cast<CInputFrameWnd*>(w))
            return frame;
    return nullptr;
}

QV_Fader* CInputFrameWnd::ScrollBar(int index) const
{
    return index >= 0 && index < 4 ? m_scrollBars[size_t(index)] : nullptr;
}

QV_UniButton* CInputFrameWnd::PageButton(int number) const
{
    return number >= 0 && number < 8 ? m_pageButtons[size_t(number)] : nullptr;
}

int FrameThumbLength(const QScrollBar& bar, int length)
{
    int const whole = bar.maximum() - bar.minimum() + bar.pageStep();
    if (whole <= 0)
        return length;
    return int(double(bar.pageStep()) / double(whole) * double(length) + 0.5);
}

void FollowFrameBar(const QWidget* pane, int index, QScrollBar& target, bool& moving)
{
    CInputFrameWnd* frame = GetViewFrame(pane);
    QV_Fader* bar = frame ? frame->ScrollBar(index) : nullptr;
    if (!bar)
        return;
    moving = true;
    int const position = index == 0 ? bar->GetPos() : bar->GetRangeMax() - bar->GetPos();
    target.setValue(target.minimum() + position);
    moving = false;
}

void ShowLeftBarControls(const CInputFrameWnd& frame, bool shown)
{
    for (QWidget* control : { static_cast<QWidget*>(frame.ScrollBar(3)), static_cast<QWidget*>(frame.PageButton(6)),
             static_cast<QWidget*>(frame.PageButton(7)) })
        if (control)
            control->setVisible(shown);
}

bool CInputFrameWnd::CreateScrollControls()
{
    // A control's place: the skin's rectangle `key` and the pictures of
    // its edge; false when a picture is missing or the rectangle is empty.
    auto place = [this](const std::string& key, FrameSkinSlot trackSlot, FrameSkinSlot thumbSlot, win::RECT& r,
                     const SkinPicture*& track, const SkinPicture*& thumb) {
        GetSkinRect("INPUT_SECTION", key.c_str(), r, 1, 0);
        track = Picture(trackSlot);
        thumb = Picture(thumbSlot);
        return track && thumb && r.right > r.left && r.bottom > r.top;
    };
    for (const BarSpec& spec : kBars) {
        win::RECT r {};
        const SkinPicture* track = nullptr;
        const SkinPicture* thumb = nullptr;
        if (!place("INPUT_SCROLLBAR_" + std::to_string(spec.index), spec.track, spec.thumb, r, track, thumb))
            return false;
        auto* bar = new QV_Fader(this);
        bar->Create(kFirstScrollBarId + spec.index, 100, 0, 0, this, track, thumb, spec.flags, r.left, r.top, r.right,
            r.bottom, r.right - r.left, r.bottom - r.top);
        bar->show();
        m_scrollBars[size_t(spec.index)] = bar;
        m_scrollBarRects[size_t(spec.index)] = r;
    }
    for (const ButtonSpec& spec : kButtons) {
        win::RECT r {};
        const SkinPicture* track = nullptr;
        const SkinPicture* thumb = nullptr;
        if (!place("SCROLLBTN_" + std::to_string(spec.number), spec.track, spec.thumb, r, track, thumb))
            return false;
        auto* button = new QV_UniButton(this);
        button->Create(kFirstPageCommand + spec.number, track, thumb, QString(), kUniButtonAutoRepeat, nullptr,
            nullptr, nullptr, r.left, r.top, r.right, r.bottom);
        button->SetRepeatInterval(kPageRepeatMilliseconds);
        button->show();
        m_pageButtons[size_t(spec.number)] = button;
        m_pageButtonRects[size_t(spec.number)] = r;
    }
    m_scrollControls = true;
    LayoutScrollControls();
    return true;
}

QPoint CInputFrameWnd::EdgeOrigin(FrameSkinSlot background) const
{
    // Inside the caption and borders of the free layout.
    QRect const area = FrameArea();
    switch (background) {
    case BottomBackground: return area.topLeft() + QPoint(0, area.height() - BottomHeight());
    case RightBackground: return area.topLeft() + QPoint(area.width() - RightWidth(), TopHeight());
    case LeftBackground: return area.topLeft() + QPoint(0, TopHeight());
    default: return area.topLeft();
    }
}

void CInputFrameWnd::LayoutScrollControls()
{
    if (!m_scrollControls)
        return;
    auto place = [this](QWidget* control, const win::RECT& skinRect, FrameSkinSlot edge) {
        win::RECT r = ScaleSkinRect(skinRect, m_placement.xScale, m_placement.yScale);
        if (edge != BottomBackground)
            KeepVerticalWidth(r, edge);
        QPoint const origin = EdgeOrigin(edge);
        control->setGeometry(origin.x() + r.left, origin.y() + r.top, std::max(0, int(r.right - r.left)),
            std::max(0, int(r.bottom - r.top)));
    };
    for (const BarSpec& spec : kBars)
        place(m_scrollBars[size_t(spec.index)], m_scrollBarRects[size_t(spec.index)], spec.background);
    for (const ButtonSpec& spec : kButtons)
        place(m_pageButtons[size_t(spec.number)], m_pageButtonRects[size_t(spec.number)], spec.background);
}

void CInputFrameWnd::ShowHorizontalScrollBar(bool show)
{
    for (QWidget* control : { static_cast<QWidget*>(ScrollBar(0)), static_cast<QWidget*>(PageButton(0)),
             static_cast<QWidget*>(PageButton(1)) })
        if (control)
            control->setVisible(show);
}

bool CInputFrameWnd::PageStep(int command)
{
    int barIndex = 0;
    bool forward = false;
    switch (command - kFirstPageCommand) {
    case 0: barIndex = 0; forward = false; break;
    case 1: barIndex = 0; forward = true; break;
    case 2: barIndex = 1; forward = true; break;
    case 3: barIndex = 1; forward = false; break;
    case 4:
    case 5: return true;
    case 6: barIndex = 3; forward = true; break;
    case 7: barIndex = 3; forward = false; break;
    default: return false;
    }
    QV_Fader* bar = ScrollBar(barIndex);
    if (!bar)
        return true;
    // The list's bars step only while there is a list.
    if (barIndex != 3 && !(m_paneHost && m_paneHost->GetListPane()))
        return true;
    int const position = forward ? std::min(bar->GetRangeMax(), bar->GetPos() + bar->GetPageSize())
                                 : std::max(0, bar->GetPos() - bar->GetPageSize());
    bar->SetPos(position, true, false);
    bar->Invalidate();
    return true;
}

bool CInputFrameWnd::OnScrollBarMessage(win::UINT message, ui::WPARAM wParam)
{
    switch (message) {
    case UM_FADER_HCHANGED:
        if (int(wParam) == kFirstScrollBarId)
            if (CAppListView* list = m_paneHost ? m_paneHost->GetListPane() : nullptr)
                list->ScrollToHorizontalValue();
        return true;
    case UM_FADER_VCHANGED: {
        // Each pane follows the bar of its side in its own way.
        int column = -1;
        if (int(wParam) == kFirstScrollBarId + 1)
            column = 1;
        else if (int(wParam) == kFirstScrollBarId + 3)
            column = 0;
        QWidget* pane = m_paneHost && column >= 0 ? m_paneHost->Pane(column) : nullptr;
        if (auto* list = qobject_cast<CAppListView*>(pane))
            list->ScrollToVerticalValue();
        else if (auto* tree = qobject_cast<CAppTreeView*>(pane))
            tree->FollowFrameScrollBar();
        else if (auto* bookmarks = qobject_cast<CDirectoryView*>(pane))
            bookmarks->FollowFrameScrollBar();
        return true;
    }
    case UM_FADER_DRAGSTART:
    case UM_FADER_DRAGEND:
        return true;
    default:
        return false;
    }
}

} // namespace vistrel
