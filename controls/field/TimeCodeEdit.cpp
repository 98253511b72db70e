/*
 * A line edit for positions in time, shown in one of several formats. Its text is made of digit
 * groups that can be typed over, stepped with the arrow and page keys or dragged with the mouse.
 * Each such edit changes just the text and sets m_value to kTimeCodePending; the position is known
 * again when focusOutEvent parses the text and SetTimeCodeValue writes it back in regular form.
 * Groups are numbered from the right, so index 0 is the smallest unit, whatever the number of
 * groups. Positions that were entered go into a history shared by all these fields and offered in
 * the context menu.
 */
#include "controls/field/TimeCodeEdit.h"

#include "editing/TimeFormatParse.h"
#include "engine/projects/ProjektInfo.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cstdio>

namespace vistrel {

namespace {

    // Vertical mouse travel, in pixels, for a change of one while dragging.
    constexpr int kPixelsPerStep = 8;
    constexpr size_t kHistorySize = 10;
    constexpr int kUndoCommand = 33683, kSelectAllCommand = 33684, kFirstHistoryCommand = 34520;
    // Frames per foot of the two feet-and-frames formats.
    constexpr int32_t kFramesPerFoot16mm = 40, kFramesPerFoot35mm = 16;

    // Newest first, without duplicates and at most kHistorySize long. Shared by all fields and not
    // locked, so it belongs to the user interface thread.
    std::vector<int32_t> s_history;

    // Just the ASCII digits, because FindGroup computes values by subtracting '0'. QChar::isDigit
    // would also accept digits of other scripts.
    bool IsDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

    // Short names of the formats, drawn where the format picture goes.
    const char* FormatMark(int32_t format)
    {
        switch (format) {
        case 1: return "smp";
        case 2: return "ms";
        case 6: return "bar";
        case 7: return "CD";
        case 10: return "16";
        case 11: return "35";
        case 17: return "h";
        default: return "TC";
        }
    }

} // namespace

// Gives the largest value allowed in group r, counted from the right. INT32_MAX means no limit, as
// for bars, which have no natural end.
int32_t TimeCodeGroupLimit(int32_t format, int r, const TimeBase& base)
{
    switch (format) {
    case kTimeFormatSamples:
    case kTimeFormatMilliseconds:
        return 999;
    case kTimeFormatSmpte:
        // At 25 frames per second the last frame is 24. The max keeps the limit from going
        // negative when the rate is below 1.
        return r == 0 ? std::max(0, int32_t(base.frameRate) - 1) : 59;
    case kTimeFormatBarsBeats:
        if (r == 0)
            return std::max(0, base.ticksPerBeat - 1);
        if (r == 1)
            return std::max(0, base.beatsPerBar - 1);
        return INT32_MAX;
    case kTimeFormatCd:
        // A CD second has 75 frames, numbered 0 to 74.
        return r == 0 ? 74 : r == 1 ? 59 : INT32_MAX;
    case kTimeFormatSmpteMs:
        return r == 0 ? 999 : 59;
    // The frames of a foot go up to the frames per foot less one.
    case kTimeFormatFeet16mm:
        return r == 0 ? kFramesPerFoot16mm - 1 : INT32_MAX;
    case kTimeFormatFeet35mm:
        return r == 0 ? kFramesPerFoot35mm - 1 : INT32_MAX;
    case kTimeFormatSmpte24:
        return r == 0 ? 23 : 59;
    case kTimeFormatSmpte25:
        return r == 0 ? 24 : 59;
    case kTimeFormatSmpte2997:
    case kTimeFormatSmpte2997Drop:
    case kTimeFormatSmpte30:
        return r == 0 ? 29 : 59;
    case kTimeFormatClock:
        return 59;
    default:
        return INT32_MAX;
    }
}

// Values stop at the limits and never carry over: a seconds group at 59 stays at 59 when stepped
// up, and the minutes don't change.
int32_t ClampGroup(int32_t format, int r, int32_t value, const TimeBase& base)
{
    return std::min(std::max(value, 0), TimeCodeGroupLimit(format, r, base));
}

CTimeCodeEdit::CTimeCodeEdit(QWidget* parent)
    : QLineEdit(parent)
{
    // Keeps the text clear of the strip at the right where paintEvent draws the format mark.
    setTextMargins(0, 0, m_pictureWidth, 0);
    // Whatever the user types is read back when the field is left.
    connect(this, &QLineEdit::textEdited, this, [this] {
        m_value = kTimeCodePending;
        m_changed = true;
    });
}

TimeBase CTimeCodeEdit::Base() const
{
    // A project supplies the full time base. Without one the defaults apply, with the field's own
    // rate if it is positive.
    if (m_project)
        return TimeBaseOf(*m_project, m_rate);
    TimeBase base;
    if (m_rate > 0)
        base.rate = m_rate;
    return base;
}

// The border between text and picture. The mouse and menu handlers use it to tell which of the two
// was hit.
int CTimeCodeEdit::TextAreaWidth() const
{
    return (m_options & kTimeCodeNoPicture) ? width() : width() - m_pictureWidth;
}

// Shows a value, or an empty field for kTimeCodePending. setText doesn't emit textEdited, so the
// handler from the constructor doesn't mark the new value as pending.
void CTimeCodeEdit::SetTimeCodeValue(int32_t value)
{
    QString text;
    if (value != kTimeCodePending) {
        // focusOutEvent parses with the same flags; keep the two alike, or a shown text may not
        // read back as the same position.
        int32_t const flags = int32_t(m_options & kTimeCodeFormatOption) | 0x4;
        text = QString::fromStdString(FormatPositionAs(m_format, Base(), value, flags, false));
    }
    setText(text);
    // Remembered separately, because m_value is overwritten as soon as the user types.
    m_shownValue = value;
    if (m_allSelected)
        selectAll();
    else
        setCursorPosition(int(text.size()));
    m_value = value;
}

// Finds the digit group at a text position. In "01:02:03" the groups cover 0 to 2, 3 to 5 and 6 to
// 8, with the indexes 2, 1 and 0. The end counts as inside, so a cursor right behind a group still
// finds it. Returns false and leaves found alone if no group is there.
bool CTimeCodeEdit::FindGroup(int position, Group& found) const
{
    QString const t = text();
    std::vector<Group> groups;
    Group current;
    bool inGroup = false;
    // Runs one step past the text so that a group at its very end is closed too.
    for (int i = 0; i <= t.size(); ++i) {
        bool const digit = i < t.size() && IsDigit(t[i]);
        if (digit) {
            if (!inGroup) {
                current = Group {};
                current.begin = i;
                inGroup = true;
            }
            current.value = current.value * 10 + (t[i].unicode() - '0');
        } else if (inGroup) {
            current.end = i;
            groups.push_back(current);
            inGroup = false;
        }
    }
    for (size_t g = 0; g < groups.size(); ++g)
        groups[g].index = int(groups.size() - 1 - g);
    for (const Group& g : groups)
        if (position >= g.begin && position <= g.end) {
            found = g;
            return true;
        }
    return false;
}

void CTimeCodeEdit::ChangeGroup(const Group& group, int32_t value)
{
    value = ClampGroup(m_format, group.index, value, Base());
    // The old width, up to 4, is kept with leading zeros, so stepping "09" down gives "08". It is
    // a minimum: 99 bars stepped up become "100" and the text grows.
    int const width = std::min(group.end - group.begin, 4);
    char digits[16];
    std::snprintf(digits, sizeof digits, "%0*d", std::max(width, 1), int(value));
    QString t = text();
    QString const replacement = QString::fromLatin1(digits);
    // Nothing changes at a limit, so no signal goes out and the value isn't marked as pending.
    if (t.mid(group.begin, group.end - group.begin) == replacement)
        return;
    t.replace(group.begin, group.end - group.begin, replacement);
    setText(t);
    // setText drops the selection, so the group is selected again and the next key finds it.
    setSelection(group.begin, int(replacement.size()));
    m_value = kTimeCodePending;
    m_changed = true;
    // Emitted by hand, since setText doesn't do it and listeners should treat a step like typing.
    Q_EMIT textEdited(t);
}

void CTimeCodeEdit::StepGroup(int key)
{
    Group group;
    // With everything selected the cursor stands at the end, so the start of the selection is
    // used, which picks the leftmost group.
    int const position = hasSelectedText() ? selectionStart() : cursorPosition();
    if (!FindGroup(position, group))
        return;
    setSelection(group.begin, group.end - group.begin);
    m_allSelected = false;
    int step = 0;
    switch (key) {
    case Qt::Key_Up: step = 1; break;
    case Qt::Key_Down: step = -1; break;
    case Qt::Key_PageUp: step = 10; break;
    case Qt::Key_PageDown: step = -10; break;
    default: return;
    }
    // A group holds digits without their sign. In "-5" stepping up must therefore lower the 5,
    // giving "-4".
    if ((m_format == kTimeFormatSamples || m_format == kTimeFormatMilliseconds) && text().startsWith(QLatin1Char('-')))
        step = -step;
    ChangeGroup(group, group.value + step);
}

// Needs the cursor to be placed already, as the group is looked up there. The index is kept
// instead of text positions, which shift when a group grows. The mouse stays grabbed until
// mouseReleaseEvent, so a drag may leave the field.
void CTimeCodeEdit::BeginGroupDrag(int, int y)
{
    Group group;
    if (!FindGroup(cursorPosition(), group))
        return;
    setSelection(group.begin, group.end - group.begin);
    m_allSelected = false;
    m_dragging = true;
    m_dragValue = group.value;
    m_dragY = y;
    m_dragGroupIndex = group.index;
    grabMouse();
}

void CTimeCodeEdit::AddToHistory()
{
    if (m_value == kTimeCodePending)
        return;
    // A position already in the list keeps its place and isn't moved to the front.
    if (std::find(s_history.begin(), s_history.end(), m_value) != s_history.end())
        return;
    s_history.insert(s_history.begin(), m_value);
    if (s_history.size() > kHistorySize)
        s_history.resize(kHistorySize);
}

const std::vector<int32_t>& CTimeCodeEdit::History() { return s_history; }
void CTimeCodeEdit::ClearHistory() { s_history.clear(); }

void CTimeCodeEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        // Handled here without passing the key on to QLineEdit.
        StepGroup(event->key());
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
    m_allSelected = false;
}

void CTimeCodeEdit::mousePressEvent(QMouseEvent* event)
{
    QPoint const p = event->position().toPoint();
    m_downPoint = p;
    if (event->button() != Qt::LeftButton || p.x() >= TextAreaWidth()) {
        QLineEdit::mousePressEvent(event);
        return;
    }
    // The focus arrives before this event, so the click that entered the field just selects
    // everything, and typing replaces it.
    if (m_focusNew) {
        m_focusNew = false;
        selectAll();
        m_allSelected = true;
        return;
    }
    bool const wasAll = m_allSelected;
    setCursorPosition(cursorPositionAt(p));
    BeginGroupDrag(p.x(), p.y());
    // BeginGroupDrag narrowed the selection to one group. Selecting everything again lets typing
    // replace the whole text, while the drag remains ready to start.
    if (wasAll) {
        selectAll();
        m_allSelected = true;
    }
}

void CTimeCodeEdit::mouseMoveEvent(QMouseEvent* event)
{
    QPoint const p = event->position().toPoint();
    if (m_dragging) {
        // The group the drag began on, counted from the right.
        Group group;
        // Looked up anew on each move, because an earlier change may have shifted the groups.
        for (int at = 0; at <= int(text().size()); ++at)
            if (FindGroup(at, group) && group.index == m_dragGroupIndex) {
                // Counted from where the drag began, so going back restores the value. With a
                // start at y 100, moving up to 76 gives 24 / 8 = 3 more; less than 8 pixels either
                // way changes nothing.
                ChangeGroup(group, m_dragValue + (m_dragY - p.y()) / kPixelsPerStep);
                break;
            }
        return;
    }
    // Reached after the click that entered the field, which starts no drag itself; the first real
    // movement does.
    if ((event->buttons() & Qt::LeftButton) && m_allSelected && p != m_downPoint) {
        setCursorPosition(cursorPositionAt(p));
        BeginGroupDrag(p.x(), p.y());
        return;
    }
    if (m_allSelected)
        return;
    QLineEdit::mouseMoveEvent(event);
}

void CTimeCodeEdit::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_dragging) {
        m_dragging = false;
        releaseMouse();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void CTimeCodeEdit::mouseDoubleClickEvent(QMouseEvent*)
{
    selectAll();
    m_allSelected = true;
    m_value = 0;
}

void CTimeCodeEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    selectAll();
    m_allSelected = true;
    // Set for the mouse alone. After entering with the Tab key, the first click already goes to a
    // group.
    m_focusNew = event->reason() == Qt::MouseFocusReason;
}

void CTimeCodeEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    m_focusNew = false;
    m_allSelected = false;
    // An emptied field with this option takes back the last value shown; nothing is parsed or
    // added to the history.
    if (text().isEmpty() && (m_options & kTimeCodeKeepOnEmpty)) {
        m_value = m_shownValue;
        m_changed = false;
        return;
    }
    if (m_value == kTimeCodePending || m_changed) {
        int32_t const flags = int32_t(m_options & kTimeCodeFormatOption) | 0x4;
        std::string const typed = text().toStdString();
        SetTimeCodeValue(ParsePositionAs(m_format, Base(), typed, flags));
        m_changed = false;
    }
    AddToHistory();
}

void CTimeCodeEdit::contextMenuEvent(QContextMenuEvent* event)
{
    if (event->pos().x() >= TextAreaWidth())
        return;
    setFocus(Qt::OtherFocusReason);
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("POPUP_SMPTEEDIT"));
    QAction* undoAction = menu.addAction(QStringLiteral("Undo"));
    undoAction->setData(kUndoCommand);
    QAction* selectAllAction = menu.addAction(QStringLiteral("Select all"));
    selectAllAction->setData(kSelectAllCommand);
    bool separated = false;
    for (size_t i = 0; i < s_history.size(); ++i) {
        // The current position is left out. The command still carries the index in s_history, so
        // the gap doesn't shift the entries after it.
        if (s_history[i] == m_value)
            continue;
        if (!separated) {
            menu.addSeparator();
            separated = true;
        }
        int32_t const flags = int32_t(m_options & kTimeCodeFormatOption) | 0x4;
        QAction* item = menu.addAction(QString::fromStdString(FormatPositionAs(m_format, Base(), s_history[i], flags, true)));
        item->setData(kFirstHistoryCommand + int(i));
    }
    QAction* chosen = menu.exec(event->globalPos());
    if (!chosen)
        return;
    int const command = chosen->data().toInt();
    if (command == kUndoCommand)
        undo();
    else if (command == kSelectAllCommand)
        selectAll();
    else if (command >= kFirstHistoryCommand && command < kFirstHistoryCommand + int(s_history.size())) {
        SetTimeCodeValue(s_history[size_t(command - kFirstHistoryCommand)]);
        // Tells listeners about the change. The constructor's own handler runs as well, so the
        // value counts as pending and is parsed again when the field is left.
        Q_EMIT textEdited(text());
    }
}

void CTimeCodeEdit::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    QRect const area(TextAreaWidth(), 2, m_pictureWidth - 2, height() - 4);
    if (area.width() <= 0)
        return;
    painter.fillRect(area, QColor(240, 240, 240));
    if (m_options & kTimeCodeNoPicture)
        return;
    QFont small = font();
    // Reduced to 70 percent but at least 6 points. This also covers fonts sized in pixels, for
    // which Qt reports a point size of -1.
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.7));
    painter.setFont(small);
    painter.setPen(QColor(90, 90, 90));
    painter.drawText(area, Qt::AlignCenter, QString::fromLatin1(FormatMark(m_format)));
}

} // namespace vistrel
