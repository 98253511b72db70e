/*
 * Composes a one-line description of the partner view's folder and shows it in a strip after a
 * short delay. UpdateSummary asks the partner for its folder, builds m_infoText and starts the
 * timer; FireTextTimer moves the text to the strip and records it in m_shownText. Free space comes
 * either from a direct read or, for a linked computer, later as an event that passes through
 * OnRemoteFreeSpace back into UpdateSummary. Without a list or tree as partner nothing is
 * composed.
 */
#include "explorer/Framework/InfoPane.h"

#include "controls/tool/TU_Static.h"
#include "explorer/Communication/LinkRegistry.h"
#include "explorer/Communication/LinkResult.h"
#include "explorer/Communication/XferClient.h"
#include "explorer/list/AppListView.h"
#include "explorer/list/FileListModel.h"
#include "explorer/tree/AppTreeView.h"
#include "resources/StringTable.h"

#include <QPainter>

#include <sys/statvfs.h>

namespace vistrel {

namespace {

FreeSpaceReader s_freeSpaceReader;

bool ReadFreeSpace(const std::string& root, uint64_t& freeBytes)
{
    if (s_freeSpaceReader)
        return s_freeSpaceReader(root, freeBytes);
    struct statvfs info{};
    if (statvfs(root.c_str(), &info) != 0)
        return false;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize; widening first
    // keeps the product in 64 bits.
    freeBytes = uint64_t(info.f_bavail) * info.f_frsize;
    return true;
}

std::string Text(uint32_t id) { return res::StringOrError(id); }

// The unit is picked after rounding down: 6 MB gives 6 Mb, exactly 5 MB gives 5120 Kb, and 3000
// bytes, being 2 Kb rounded down, stays in bytes. lowBits prints the chosen number as a signed
// 32-bit value, but after the shift, so 5 GB still reads 5120 Mb.
std::string FormatFreeSpace(uint64_t bytes, const std::string& word, bool lowBits)
{
    auto number = [lowBits](uint64_t value) {
        return lowBits ? std::to_string(int32_t(uint32_t(value))) : std::to_string(value);
    };
    const uint64_t mb = bytes >> 20;
    const uint64_t kb = bytes >> 10;
    if (mb > 5)
        return "[" + number(mb) + " Mb " + word + "]";
    if (kb > 2)
        return "[" + number(kb) + " Kb " + word + "]";
    return "[" + number(bytes) + " bytes " + word + "]";
}

/// The strip's timer id.
constexpr int kTextTimerMs = 100;

} // namespace

void SetFreeSpaceReader(FreeSpaceReader reader) { s_freeSpaceReader = std::move(reader); }

std::string FormatLocalFreeSpace(uint64_t bytes) { return FormatFreeSpace(bytes, Text(2262), false); }

std::string FormatRemoteFreeSpace(uint64_t bytes) { return FormatFreeSpace(bytes, "available", true); }

CInfoPane::CInfoPane(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("805"));
    m_strip = new TU_Static(this);
    m_strip->setObjectName(QStringLiteral("907"));
    m_strip->Setup(0, "", 11, kTextColour, 224);
    m_strip->SetBackColor(kBackgroundColour);
    m_strip->setGeometry(10, 0, 300, 14);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &CInfoPane::FireTextTimer);
    setMinimumHeight(14);
}

CInfoPane::~CInfoPane() = default;

void CInfoPane::resizeEvent(QResizeEvent*) { m_strip->setGeometry(10, 0, std::max(0, width() - 10), height()); }

void CInfoPane::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The same colour as kBackgroundColour, so the 10 pixels left of the strip blend in with it.
    painter.fillRect(rect(), QColor(138, 173, 206));
}

// Fails for a null partner too, as qobject_cast gives null for null.
bool CInfoPane::PartnerFolder(xAppPath& folder) const
{
    if (auto* list = qobject_cast<CAppListView*>(m_partner)) {
        folder = list->CurrentFolder();
        return true;
    }
    if (auto* tree = qobject_cast<CAppTreeView*>(m_partner)) {
        folder = tree->GetCurrentLocation();
        return true;
    }
    return false;
}

void CInfoPane::UpdateSummary(bool refreshFreeSpace)
{
    xAppPath folder;
    if (!PartnerFolder(folder) || folder.IsEmpty())
        return;
    auto* list = qobject_cast<CAppListView*>(m_partner);
    if (folder.IsSpecialRoot()) {
        m_infoText = list ? "Contents of '" + folder.Path() + "'" : std::string("All folders");
    } else {
        if (refreshFreeSpace)
            UpdateFreeSpace(folder);
        if (list) {
            int folders = 0, files = 0;
            const int rows = list->Model().rowCount();
            for (int row = 0; row < rows; ++row) {
                if (list->IsFolderRow(row))
                    ++folders;
                else if (list->IsFileRow(row))
                    ++files;
            }
            m_infoText = std::to_string(folders) + " " + Text(folders == 1 ? 2258 : 2259) + ",  "
                + std::to_string(files) + " " + Text(files == 1 ? 2260 : 2261);
        } else {
            // Only the tree's text includes m_freeText; for a linked computer that can be the last
            // answer until a new one arrives.
            m_infoText = Text(2257) + " " + m_freeText;
        }
    }
    StartTextTimer();
}

void CInfoPane::StartTextTimer()
{
    if (m_infoText == m_shownText)
        return;
    // Restarting the delay merges quick changes into one; the timer's work reads m_infoText when
    // it fires, so the last text wins.
    m_timer.stop();
    m_timer.start(kTextTimerMs);
}

void CInfoPane::FireTextTimer()
{
    m_timer.stop();
    m_strip->SetText(m_infoText);
    m_shownText = m_infoText;
}

void CInfoPane::UpdateFreeSpace(const xAppPath& path)
{
    // The root of the path's drive: its first character plus ":\" for a
    // drive path; a UNC or native path is asked as it stands.
    std::string root = path.Path();
    if (!root.empty() && root[0] != '\\' && root[0] != '/')
        root = std::string(1, root[0]) + ":\\";
    // The link is asked when the path changes, not at each refresh; its answer arrives later in
    // event().
    if (!(path == m_freeSpacePath)) {
        m_freeSpacePath = path;
        if (xXferClient* client = GetLinkClientOfKind(path.Kind()))
            client->RequestFreeDiskSpace(this, uintptr_t(path.Kind()), "");
    }
    // These kinds are read at once; a failed read leaves the text empty instead of keeping the
    // figure of an earlier path.
    if (path.Kind() == 0 || path.Kind() == 15) {
        m_freeText.clear();
        uint64_t bytes = 0;
        if (ReadFreeSpace(root, bytes))
            m_freeText = FormatLocalFreeSpace(bytes);
    }
}

void CInfoPane::OnRemoteFreeSpace(uint64_t bytes)
{
    const std::string text = FormatRemoteFreeSpace(bytes);
    if (text != m_freeText) {
        m_freeText = text;
        // False, so that the figure just stored is used as it is and no new read replaces it.
        UpdateSummary(false);
    }
}

bool CInfoPane::event(QEvent* event)
{
    if (event->type() == LinkResultEvent::EventType()) {
        auto result = static_cast<LinkResultEvent*>(event)->Take();
        if (result && result->ok && result->message == kLinkFreeSpaceMessage)
            OnRemoteFreeSpace(result->value);
        // Each link result ends here, even one that failed or carries another message; those leave
        // the free space text unchanged.
        return true;
    }
    return QWidget::event(event);
}

// hint 0 repaints; 32838 remembers the hot path; 32850 (the partner moved)
// has nothing further to tell while the hot button is not pushed.
void CInfoPane::OnUpdate(QWidget* sender, int hint, const xAppPath* path)
{
    if (hint == 0)
        update();
    else if (hint == 32838 && path)
        m_hotPath = *path;
    (void)sender;
}

} // namespace vistrel
