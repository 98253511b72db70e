/*
 * Shows a column of folder buttons: a standard set from the host followed by the user's own links,
 * which are read from and written to the host's settings. Mouse, digit keys and the context menu
 * all lead to PressButton, which selects a button and emits LocationChosen; the folder is then
 * read through GetCurrentButtonLocation. SelectButtonByPath goes the other way and marks the
 * button of a folder without a signal. Painting, hit testing and scrolling share ButtonRect and
 * m_scrollY, and the scroll offset is kept in step with the frame's bar 3 in both directions.
 */
#include "explorer/frame/DirectoryView.h"

#include "controls/SkinFiles.h"
#include "explorer/frame/ExplorerHost.h"
#include "explorer/frame/FramePlacement.h"
#include "explorer/frame/FrameScrollBars.h"
#include "explorer/frame/InputFrameWnd.h"

#include "controls/QV_Fader.h"
#include "controls/QV_UniButton.h"
#include "controls/TU_Menu.h"
#include "controls/dialogs/DirDialog.h"
#include "controls/dialogs/SmallDialogs.h"
#include "explorer/FileOperations.h"
#include "explorer/ItemProperties.h"
#include "explorer/frame/ResourceDisplay.h"
#include "explorer/HelpPictures.h"
#include "explorer/PathAbbreviation.h"
#include "platform/desktop/DriveType.h"
#include "platform/ui/Requesters.h"
#include "resources/MenuResources.h"
#include "resources/StringTable.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace vistrel {

namespace {
    // The CD-ROM button's folder, resolved when the button is used.
    const char* const kCdRomPlaceholder = "DummyPathBecauseCDDriveIsNotRecognicedByPathName";

    const QColor kPanel(0x25, 0x27, 0x2B);
    const QColor kRaised(0x30, 0x33, 0x38);
    const QColor kLine(0x3B, 0x3F, 0x45);
    const QColor kAccent(0x4A, 0x9E, 0xFF);
}

CDirectoryView::CDirectoryView(const std::string& section, float, float scaleY, QWidget* parent)
    : QWidget(parent)
    , m_section(section)
    , m_scaleY(scaleY)
{
    setFocusPolicy(Qt::ClickFocus);
    // Each skin value is optional: a missing entry leaves the member at its default. Lengths are
    // taken from the rectangle's left field, scaled and rounded.
    win::RECT r;
    if (GetSkinRect("INPUT_SECTION", "DIRV_OFFSET", r, 1, 0))
        m_topOffset = int(float(r.left) * scaleY + 0.5f);
    if (GetSkinRect("INPUT_SECTION", "DIRV_BTN_SPACE", r, 1, 0))
        m_buttonSpacing = int(float(r.left) * scaleY + 0.5f);
    // At scale 1.5 a button is 36 high; at 0.5 the computed 12 is raised to 18.
    m_buttonHeight = std::max(18, int(24.0f * scaleY + 0.5f));
    // The caption colour: red, green and blue of "DIRV_BTNTXT_COLOR".
    if (GetSkinRect("INPUT_SECTION", "DIRV_BTNTXT_COLOR", r, 1, 0))
        m_textColour = QColor(std::clamp(int(r.left), 0, 255), std::clamp(int(r.top), 0, 255),
            std::clamp(int(r.right), 0, 255));
    // Without tracking, Qt sends move events only while a mouse button is held, and the hover help
    // would not start.
    setMouseTracking(true);
    m_hoverTimer.setSingleShot(true);
    m_hoverTimer.setInterval(1000);
    connect(&m_hoverTimer, &QTimer::timeout, this, &CDirectoryView::OnHoverTimer);
    // The buttons come when the file manager is shown (RebuildButtons).
}

void CDirectoryView::RebuildButtons()
{
    // Repeated calls are cheap: the list is rebuilt on the first call or after m_rebuildNeeded was
    // set. If the view's frame is not the current one, the flags stay as they are and a later call
    // can still do the work.
    if (m_buttonsBuilt && !m_rebuildNeeded)
        return;
    CInputFrameWnd* frame = GetViewFrame(this);
    if (frame && frame != GetCurrentInputFrame())
        return;
    m_buttons.clear();
    // The old index would point into the list that was just cleared.
    m_currentButton = -1;
    m_buttonsBuilt = false;
    ExplorerHost* host = GetExplorerHost();
    if (host) {
        auto add = [&](const std::string& path, const std::string& text, int commandId, int kind) {
            if (path.empty())
                return;
            std::string const folder = StripTrailingBackslash(path);
            std::string caption = text.empty() ? GetLastPathComponent(folder) : text;
            if (caption.empty())
                caption = folder;
            m_buttons.push_back({ folder, caption, commandId, kind });
        };
        // The standard set: the CD-ROM, the projects and the borders.
        add(kCdRomPlaceholder, res::StringOrError(2246), 33230, 0);
        add(host->ExportDirectory(), res::StringOrError(2250), 33232, 0);
        add(host->BorderDirectory(), res::StringOrError(2290), 33230, 0);
        if (m_linkFolder.empty())
            m_linkFolder = host->ExportDirectory();
        // Links are numbered from 0 without gaps, and the first missing number ends the list.
        // SaveUserButtons has to keep to this numbering, or the links behind a gap would not be
        // read.
        for (int i = 0;; ++i) {
            std::string const pathKey = "PathName_" + std::to_string(i);
            std::string const textKey = "BtnText_" + std::to_string(i);
            std::string const path = host->GetIniString(m_section.c_str(), pathKey.c_str(), "PathDummy");
            if (path == "PathDummy")
                break;
            add(path, host->GetIniString(m_section.c_str(), textKey.c_str(), "ButtonDummy"), 33230, 2);
        }
    }
    m_buttonsBuilt = true;
    m_rebuildNeeded = false;
    // The number of buttons may have changed, so the old offset is clamped again and the frame's
    // bar adjusted.
    ScrollTo(m_scrollY);
    // The button of the folder the list shows.
    if (auto* paneHost = qobject_cast<CResourceDisplay*>(parentWidget())) {
        // The button is only marked here, without LocationChosen, since the list already shows
        // this folder. Comparing through GetButtonPath lets the CD-ROM button match by its real
        // drive.
        std::string const shown = paneHost->GetPaneFolder(1).Path();
        for (size_t i = 0; i < m_buttons.size(); ++i)
            if (QString::fromStdString(GetButtonPath(int(i))).compare(QString::fromStdString(StripTrailingBackslash(shown)), Qt::CaseInsensitive) == 0) {
                m_currentButton = int(i);
                EnsureButtonVisible(m_currentButton);
                break;
            }
    }
    repaint();
}

void CDirectoryView::UpdateButtonPath(const std::string& path, int commandId)
{
    // Several buttons share 33230, so that id can't tell which one is meant. For other ids the
    // first match is changed.
    if (commandId == 33230)
        return;
    std::string const folder = StripTrailingBackslash(path);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        if (m_buttons[i].commandId != commandId)
            continue;
        // Stored before PressButton, which reads the path back to test the folder and to serve
        // whoever handles LocationChosen.
        m_buttons[i].path = folder;
        if (int(i) == m_currentButton) {
            // The list follows the selected button at once.
            m_currentButton = -1;
            PressButton(int(i));
        }
        update();
        return;
    }
}

void CDirectoryView::mouseMoveEvent(QMouseEvent* event)
{
    int const hit = HitTestButton(event->position().toPoint());
    if (hit < 0) {
        m_hoverTimer.stop();
        EndHoverHelp();
    } else if (hit != m_hoverButton) {
        // The second starts anew on entering another button, not on each move within the same one.
        // Help already shown stays until the timer replaces it or the pointer leaves the buttons.
        m_hoverTimer.start();
    }
    m_hoverButton = hit;
    QWidget::mouseMoveEvent(event);
}

void CDirectoryView::leaveEvent(QEvent* event)
{
    m_hoverTimer.stop();
    m_hoverButton = -1;
    EndHoverHelp();
    QWidget::leaveEvent(event);
}

void CDirectoryView::EndHoverHelp()
{
    // The flag keeps the view from clearing a status text it did not set.
    if (!m_helpShown)
        return;
    ShowHelpBitmap(false, std::string(), std::string(), 0, 0);
    if (ExplorerHost* host = GetExplorerHost())
        host->SetStatusText(std::string());
    m_helpShown = false;
}

void CDirectoryView::OnHoverTimer()
{
    // Buttons may have been deleted or rebuilt during the waiting second, so the remembered index
    // is checked again.
    if (m_hoverButton < 0 || size_t(m_hoverButton) >= m_buttons.size())
        return;
    std::string const folder = GetButtonPath(m_hoverButton);
    int const commandId = m_buttons[size_t(m_hoverButton)].commandId;
    if (commandId == 33230)
        ShowFolderHelp(folder);
    else
        ShowBookmarkHelp(commandId);
    ShowBookmarkStatusText(folder, m_hoverButton);
    m_helpShown = true;
}

CDirectoryView* GetBookmarkBar(int frameIndex)
{
    // A frame without a pane host gives null, as does a missing frame; callers test the result.
    CInputFrameWnd* frame = GetInputFrame(frameIndex);
    CResourceDisplay* host = frame ? frame->PaneHost() : nullptr;
    return host ? host->GetBookmarkPane() : nullptr;
}

void SetRecordingsFolder(const std::string& path)
{
    if (CDirectoryView* bar = GetBookmarkBar(0))
        bar->UpdateButtonPath(path, 33231);
    if (ExplorerHost* host = GetExplorerHost())
        host->SetCaptureDirectory(path);
}

void SetProjectsFolder(const std::string& path)
{
    // The button and the host are updated independently, so a missing bar does not keep the host
    // from learning the folder.
    if (CDirectoryView* bar = GetBookmarkBar(0))
        bar->UpdateButtonPath(path, 33232);
    if (ExplorerHost* host = GetExplorerHost())
        host->SetExportDirectory(path);
}

CDirectoryView::~CDirectoryView() { SaveUserButtons(); }

void CDirectoryView::AddUserButton(const std::string& path)
{
    std::string const folder = StripTrailingBackslash(path);
    if (folder.empty())
        return;
    std::string caption = GetLastPathComponent(folder);
    if (caption.empty())
        caption = folder;
    // Selects the new link directly instead of through PressButton, so no LocationChosen is sent
    // and the folder is not tested for access.
    m_buttons.push_back({ folder, caption, 33230, 2 });
    m_currentButton = int(m_buttons.size()) - 1;
    EnsureButtonVisible(m_currentButton);
    update();
}

void CDirectoryView::DeleteButton(int index)
{
    if (index < 0 || size_t(index) >= m_buttons.size())
        return;
    m_buttons.erase(m_buttons.begin() + index);
    // Buttons behind the erased one move up by one, so an index kept from before could mean a
    // different button.
    m_currentButton = -1;
    update();
}

void CDirectoryView::SaveUserButtons()
{
    ExplorerHost* host = GetExplorerHost();
    if (!host)
        return;
    // Links get consecutive numbers whatever their place among the standard buttons. With five
    // links stored and three left, 0 to 2 are written, the second loop deletes 3 and 4, and it
    // stops at the missing 5.
    int written = 0;
    for (const ButtonInfo& button : m_buttons) {
        if (button.kind != 2)
            continue;
        std::string const n = std::to_string(written++);
        host->WriteIniString(m_section.c_str(), ("PathName_" + n).c_str(), button.path.c_str());
        host->WriteIniString(m_section.c_str(), ("BtnText_" + n).c_str(), button.text.c_str());
    }
    for (int n = written;; ++n) {
        std::string const pathKey = "PathName_" + std::to_string(n);
        if (host->GetIniString(m_section.c_str(), pathKey.c_str(), "PathDummy") == "PathDummy")
            break;
        host->DeleteIniKey(m_section.c_str(), pathKey.c_str());
        host->DeleteIniKey(m_section.c_str(), ("BtnText_" + std::to_string(n)).c_str());
    }
}

std::string CDirectoryView::GetCurrentButtonLocation() const { return GetButtonPath(m_currentButton); }

std::string CDirectoryView::GetButtonPath(int index) const
{
    if (index < 0 || size_t(index) >= m_buttons.size())
        return {};
    const std::string& path = m_buttons[size_t(index)].path;
    if (path != kCdRomPlaceholder)
        return path;
    // Resolves the CD-ROM button on each use. The folder of pane 1 is the fallback without a CD
    // drive; otherwise the first accessible drive wins, or the last one found if none is
    // accessible. With D: empty and E: holding a disc, the answer is E:.
    std::string found;
    if (auto* host = qobject_cast<CResourceDisplay*>(parentWidget()))
        found = host->GetPaneFolder(1).Path();
    std::vector<std::string> roots;
    GetLogicalDriveRoots(roots);
    for (const std::string& root : roots) {
        if (desktop::GetDriveType(root) != desktop::DRIVE_CDROM)
            continue;
        found = root;
        if (IsFolderAccessible(root))
            break;
    }
    return found;
}

void CDirectoryView::SelectButtonByKey(int key)
{
    // '1' is the first button and '0' the tenth; PressButton ignores an index past the end. Qt's
    // codes for the digit keys equal these characters, so keyPressEvent can pass them on
    // unchanged.
    if (key >= '1' && key <= '9')
        PressButton(key - '1');
    else if (key == '0')
        PressButton(9);
}

void CDirectoryView::SelectButtonByPath(const std::string& path)
{
    auto same = [](const std::string& a, const std::string& b) {
        return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
    };
    std::string const wanted = StripTrailingBackslash(path);
    // The current button is tested first, through its resolved path. This keeps the selection when
    // two buttons hold the same folder, and keeps the CD-ROM button selected, since the search
    // below compares stored paths and would see just its placeholder.
    if (m_currentButton >= 0 && same(GetButtonPath(m_currentButton), wanted))
        return;
    int found = -1;
    for (size_t i = 0; i < m_buttons.size() && found < 0; ++i)
        if (same(m_buttons[i].path, wanted))
            found = int(i);
    // No match gives -1, which clears the selection.
    if (found != m_currentButton) {
        m_currentButton = found;
        update();
    }
}

void CDirectoryView::PressButton(int index)
{
    // -1 is allowed and means no selection; it sends no signal.
    if (index >= int(m_buttons.size()) || index < -1)
        return;
    m_currentButton = index;
    update();
    if (index < 0)
        return;
    // The signal goes out while the button still exists, so a directly connected slot can read its
    // path even if the folder is gone. The index is used again afterwards, so such a slot must not
    // remove or reorder buttons. A standard button stays even when its folder can't be reached.
    bool const accessible = IsFolderAccessible(GetButtonPath(index));
    emit LocationChosen();
    // A link to a folder that has gone disappears on its first use.
    if (!accessible && m_buttons[size_t(index)].kind == 2)
        DeleteButton(index);
    else if (accessible)
        EnsureButtonVisible(index);
}

int CDirectoryView::ContentHeight() const
{
    // The gap below the last button counts too: offset 10 and five buttons of 24 with spacing 4
    // make 150.
    return m_topOffset + int(m_buttons.size()) * (m_buttonHeight + m_buttonSpacing);
}

void CDirectoryView::ScrollTo(int offset)
{
    int const most = std::max(0, ContentHeight() - height());
    offset = std::clamp(offset, 0, most);
    if (offset != m_scrollY) {
        m_scrollY = offset;
        update();
    }
    // Runs even if the offset did not change, because resizing or rebuilding can alter the range
    // alone.
    SyncFrameScrollBar();
}

void CDirectoryView::SyncFrameScrollBar()
{
    CInputFrameWnd* frame = GetViewFrame(this);
    QV_Fader* bar = frame && frame->HasScrollControls() ? frame->ScrollBar(3) : nullptr;
    if (!bar)
        return;
    int const content = ContentHeight(), visible = height();
    // With 400 of content, 100 visible and a bar 100 high, the range is 300 and the thumb 25.
    int const range = std::max(0, content - visible);
    int const thumb = content > 0 ? int(double(bar->height()) * std::min(1.0, double(visible) / double(content)))
                                  : bar->height();
    ShowLeftBarControls(*frame, range > 0);
    bar->SetRange(0, range);
    bar->SetThumbSize(bar->width(), thumb);
    // The bar counts the other way round: the top of the list is its highest position. At offset 0
    // and range 300 it stands at 300.
    bar->SetPos(std::clamp(range - m_scrollY, 0, range), false, false);
    bar->SetPageSize(m_buttonHeight + m_buttonSpacing);
    bar->Invalidate();
}

void CDirectoryView::FollowFrameScrollBar()
{
    CInputFrameWnd* frame = GetViewFrame(this);
    QV_Fader* bar = frame ? frame->ScrollBar(3) : nullptr;
    if (!bar)
        return;
    // Reverses the mapping of SyncFrameScrollBar. The bar is not written back here, so a move that
    // came from it does not set it again. The lower limit covers content shorter than the view.
    int const offset = std::max(0, ContentHeight() - height() - bar->GetPos());
    if (offset != m_scrollY) {
        m_scrollY = offset;
        update();
    }
}

void CDirectoryView::EnsureButtonVisible(int index)
{
    // Not before the bar has its size: every button would seem hidden.
    if (height() < m_topOffset + m_buttonHeight)
        return;
    QRect const r = ButtonRect(index);
    // Scrolling up puts the button at the top offset: with offset 10 and scroll 100, a top of -30
    // gives scroll 60 and a new top of 10. Scrolling down leaves the spacing free below it; the 1
    // is there because QRect::bottom() is the last row inside the rectangle.
    if (r.top() < 0)
        ScrollTo(m_scrollY + r.top() - m_topOffset);
    else if (r.bottom() >= height())
        ScrollTo(m_scrollY + r.bottom() - height() + 1 + m_buttonSpacing);
}

int CDirectoryView::HitTestButton(QPoint point) const
{
    int const step = m_buttonHeight + m_buttonSpacing;
    int const offset = m_scrollY + point.y() - m_topOffset;
    // Tested before dividing, since -5 / 28 truncates to 0 and would name the first button.
    if (offset < 0 || step <= 0)
        return -1;
    int const index = offset / step;
    // The division also yields an index for the gap below a button and for the side margins; the
    // rectangle test turns those into a miss.
    if (index >= int(m_buttons.size()) || !ButtonRect(index).contains(point))
        return -1;
    return index;
}

void CDirectoryView::OnCommand(int id)
{
    // The link commands other than Create act on m_currentButton, so the selection must be settled
    // before this is called.
    switch (id) {
    case kCreateLinkCommand:
        CreateLink();
        break;
    case kRenameLinkCommand:
        RenameLink();
        break;
    case kDeleteLinkCommand:
        DeleteButton(m_currentButton);
        break;
    case kPropertiesCommand:
        if (m_currentButton >= 0)
            ShowItemProperties(GetButtonPath(m_currentButton));
        break;
    default:
        break;
    }
}

void CDirectoryView::CreateLink()
{
    CDirDialog picker(m_linkFolder, nullptr, kDirShowFolderEdit | kDirExtraRow, window());
    picker.title = res::StringOrError(2252);
    picker.okText = res::StringOrError(244);
    picker.extraLabelText = res::StringOrError(5213);
    picker.extraEditText = res::StringOrError(2253);
    if (picker.DoModal() != ui::IDOK)
        return;
    std::string const folder = StripTrailingBackslash(picker.GetFolderPath());
    if (folder.empty())
        return;
    // A folder below a network share.
    if (folder.rfind("\\\\", 0) == 0 && std::count(folder.begin(), folder.end(), '\\') > 3) {
        // "\\srv\share" has three backslashes and passes; "\\srv\share\sub" has four and ends
        // here.
        ui::ShowMessageBox(res::StringOrError(245), "", ui::MB_OK);
        return;
    }
    std::string caption = picker.extraEditText;
    if (caption.empty())
        caption = GetLastPathComponent(folder);
    m_buttons.push_back({ folder, caption, 33230, 2 });
    // The next picker opens at the folder chosen last.
    m_linkFolder = folder;
    // Pressing the new link also tests it: a folder that can't be reached loses its link again at
    // once.
    PressButton(int(m_buttons.size()) - 1);
}

void CDirectoryView::RenameLink()
{
    if (m_currentButton < 0 || size_t(m_currentButton) >= m_buttons.size() || m_buttons[size_t(m_currentButton)].kind != 2)
        return;
    // Editing works on a copy, so a cancelled or emptied edit leaves the caption as it was.
    std::string text = m_buttons[size_t(m_currentButton)].text;
    QRect const r = ButtonRect(m_currentButton);
    if (EditInPlace(text, QRect(mapToGlobal(r.topLeft()), r.size())) && !text.empty()) {
        m_buttons[size_t(m_currentButton)].text = text;
        update();
    }
}

void CDirectoryView::contextMenuEvent(QContextMenuEvent* event)
{
    constexpr uint32_t kMenu = 938;
    if (!res::FindMenuResource(kMenu))
        res::RegisterMenuResource({ kMenu,
            { res::MenuPopup("Bookmarks",
                { res::MenuCommand(kCreateLinkCommand, "Create link"), res::MenuCommand(kDeleteLinkCommand, "Delete link"),
                    res::MenuCommand(kRenameLinkCommand, "Rename link"), res::MenuSeparator(),
                    res::MenuCommand(kPropertiesCommand, "Properties") }) } });
    // The commands work on the selected button, so the one under the pointer is selected first; a
    // click beside the buttons clears the selection. The press may delete a dead link, which is
    // why userLink is worked out only afterwards.
    int const hit = HitTestButton(event->pos());
    if (hit != m_currentButton)
        PressButton(hit);
    bool const userLink = m_currentButton >= 0 && m_buttons[size_t(m_currentButton)].kind == 2;
    TU_Menu menu;
    menu.LoadMenu(kMenu, "bitmaps\\menu.bmp", 1);
    menu.SetBackColors(0x673938, 0x3EA4FF);
    menu.SetTextColors(0xFFFFFF, 0x000000);
    const res::MenuResource* resource = res::FindMenuResource(kMenu);
    for (const res::MenuItem& item : resource->items.front().items) {
        if (item.kind == res::MenuItem::Kind::Separator) {
            menu.AppendItem(0, "", 0);
            continue;
        }
        if (item.id == uint32_t(kPropertiesCommand)) {
            menu.AppendItem(item.id, item.text, m_currentButton < 0 ? MF_GRAYED : 0);
            continue;
        }
        // Delete and Rename need a user link, Properties above needs any selected button, and
        // Create link stays enabled.
        bool const needsLink = item.id == uint32_t(kDeleteLinkCommand) || item.id == uint32_t(kRenameLinkCommand);
        menu.AppendItem(item.id, item.text, needsLink && !userLink ? MF_GRAYED : 0);
    }
    QPoint const at = event->globalPos() + QPoint(5, 5);
    uint32_t const command = menu.TrackPopupMenu(TPM_RIGHTBUTTON, at.x(), at.y(), nullptr);
    if (command != 0)
        OnCommand(int(command));
}

void CDirectoryView::wheelEvent(QWheelEvent* event)
{
    int const delta = event->angleDelta().y();
    // Accepted even when there is no vertical movement, so the event does not pass on to the
    // parent widget.
    event->accept();
    if (delta == 0)
        return;
    // Three steps of the frame's left bar, which the buttons follow.
    CInputFrameWnd* frame = GetViewFrame(this);
    if (frame && frame->HasScrollControls()) {
        for (int i = 0; i < 3; ++i)
            frame->PageStep(delta > 0 ? kFirstPageCommand + 6 : kFirstPageCommand + 7);
        return;
    }
    // Without scroll controls the view moves itself by three buttons, 84 pixels for a height of 24
    // and spacing 4. ScrollTo clamps at both ends.
    ScrollTo(m_scrollY + (delta > 0 ? -3 : 3) * (m_buttonHeight + m_buttonSpacing));
}

void CDirectoryView::keyPressEvent(QKeyEvent* event)
{
    // Digits from the numeric keypad carry Qt's keypad modifier and so go to the base class.
    if (event->modifiers() == Qt::NoModifier && event->key() >= Qt::Key_0 && event->key() <= Qt::Key_9) {
        SelectButtonByKey(event->key());
        return;
    }
    QWidget::keyPressEvent(event);
}

// A taller view shortens the scroll range, so the offset may have to come down; ScrollTo clamps it
// and adjusts the bar.
void CDirectoryView::resizeEvent(QResizeEvent*) { ScrollTo(m_scrollY); }

QRect CDirectoryView::ButtonRect(int index) const
{
    int const margin = 8;
    // In view coordinates with the scroll offset taken off, so the result may lie above or below
    // the visible area.
    return QRect(margin, m_topOffset + index * (m_buttonHeight + m_buttonSpacing) - m_scrollY, width() - 2 * margin,
        m_buttonHeight);
}

void CDirectoryView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), kPanel);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font("Liberation Sans");
    font.setBold(true);
    font.setPixelSize(std::max(11, int(12.0f * m_scaleY + 0.5f)));
    p.setFont(font);
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        // The half pixel puts the one-pixel outline on pixel centres, which keeps it sharp under
        // antialiasing.
        QRectF const r = QRectF(ButtonRect(int(i))).adjusted(0.5, 0.5, -0.5, -0.5);
        bool const selected = int(i) == m_currentButton;
        p.setPen(selected ? kAccent : kLine);
        p.setBrush(selected ? kAccent : kRaised);
        p.drawRoundedRect(r, 4, 4);
        // The caption, centred; cut at its end character by character until
        // it fits (no ellipsis).
        p.setPen(m_textColour);
        QRectF const textRect = r.adjusted(8, 0, -8, 0);
        QString text = QString::fromStdString(m_buttons[i].text);
        while (!text.isEmpty() && p.fontMetrics().horizontalAdvance(text) > textRect.width())
            text.chop(1);
        p.drawText(textRect, Qt::AlignCenter, text);
    }
}

void CDirectoryView::mousePressEvent(QMouseEvent* event)
{
    // Focus is taken for any mouse button, so the digit keys reach this view afterwards.
    setFocus(Qt::MouseFocusReason);
    if (event->button() != Qt::LeftButton)
        return;
    int const hit = HitTestButton(event->position().toPoint());
    // A click on the button already selected sends no second LocationChosen.
    if (hit >= 0 && hit != m_currentButton)
        PressButton(hit);
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_DirectoryView.cpp"
