#pragma once
// An edit field that shows a sample position in one time format and lets
// the user change it group by group: dragging a group up or down (one step
// per 8 pixels), stepping it with Up, Down, Page Up and Page Down, or
// typing. Losing the focus reads the text back and shows it again in its
// canonical form. The last ten positions are offered in its context menu;
// a short mark of the format sits at its right edge.
//
// Thread: the user-interface thread.

#include "editing/TimeFormats.h"

#include <QLineEdit>

#include <cstdint>
#include <vector>

namespace vistrel {

struct ProjektInfo;

/// Option bits of the field.
constexpr uint32_t kTimeCodeFormatOption = 0x1; ///< passed on to formatting and reading
constexpr uint32_t kTimeCodeKeepOnEmpty = 0x4;  ///< an emptied text keeps the value
constexpr uint32_t kTimeCodeNoPicture = 0x8;    ///< no format picture
/// The value while the text was edited and not yet read back.
constexpr int32_t kTimeCodePending = INT32_MIN;

/// The largest value of group `r` (0 = the last group) in `format`.
int32_t TimeCodeGroupLimit(int32_t format, int r, const TimeBase& base);
/// `value` limited as group `r` of `format` (negative values become 0).
int32_t ClampGroup(int32_t format, int r, int32_t value, const TimeBase& base);

class CTimeCodeEdit : public QLineEdit {
public:
    explicit CTimeCodeEdit(QWidget* parent = nullptr);

    void SetProject(ProjektInfo* project) { m_project = project; }
    void SetRate(int32_t rate) { m_rate = rate; }
    void SetFormat(int32_t format) { m_format = format; }
    void SetOptions(uint32_t options) { m_options = options; }
    int32_t Format() const { return m_format; }

    /// Shows `value` in the field's format (kTimeCodePending: an empty text).
    void SetTimeCodeValue(int32_t value);
    int32_t Value() const { return m_value; }
    /// Selects the group under the caret and, with a key (Up, Down, Page
    /// Up, Page Down), steps it.
    void StepGroup(int key);
    /// Starts a drag of the group under the caret at mouse height `y`.
    void BeginGroupDrag(int x, int y);
    /// Puts the value first in the history unless it is there already.
    void AddToHistory();
    static const std::vector<int32_t>& History();
    static void ClearHistory();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Group {
        int begin = 0, end = 0; ///< character span
        int32_t value = 0;
        int index = 0;        ///< counted from the right, 0 the last group
    };
    bool FindGroup(int position, Group& group) const;
    void ChangeGroup(const Group& group, int32_t value);
    TimeBase Base() const;
    int TextAreaWidth() const;

    ProjektInfo* m_project = nullptr;
    int32_t m_rate = 0;
    int32_t m_format = kTimeFormatSmpte25;
    uint32_t m_options = 0;
    int32_t m_value = 0;
    int32_t m_shownValue = 0; ///< the value last shown by SetTimeCodeValue
    bool m_dragging = false;
    bool m_changed = false;
    bool m_allSelected = false;
    bool m_focusNew = false;
    int32_t m_dragValue = 0;
    int m_dragY = 0;
    int m_dragGroupIndex = 0;
    QPoint m_downPoint;
    int m_pictureWidth = 20;
};

} // namespace vistrel
