#pragma once
// The tip window of a project's realtime mixer: a small popup that shows
// the text its text source has at the mouse position (in the mixer window
// for a non-zero window kind, in the owner for kind 0) after a delay of
// 600 ms, a yellow header band over a lavender body when the text has more
// than one line. A button press pops it; it stays away until the mouse
// leaves the area whose text was shown.
//
// Thread: the user-interface thread.

#include "platform/ui/MessageWindow.h"

#include <QFont>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace vistrel {

/// Where the tip goes for the point `at` (screen): 2 pixels right and 18
/// below, pushed back inside `available` where it would pass its right or
/// bottom edge (and never left of or above it).
QPoint PlaceToolTip(QPoint at, QSize size, const QRect& available);

class CToolTip : public ui::MessageWindow<QWidget> {
public:
    /// Answers whether there is a text at `point` (owner client coordinates)
    /// for the text source `kind`; when `tip` is given it sets the tip's text.
    using TextSource = std::function<bool(int kind, QPoint point, CToolTip* tip)>;

    static constexpr int kDelayTimerId = 739314;
    static constexpr int kDelayMs = 600;

    enum StateFlags { kCreated = 0x1, kShown = 0x2, kDelayRunning = 0x4, kMultiLine = 0x40 };

    CToolTip();
    ~CToolTip() override;

    /// Makes the popup for `owner` (the arranger view). True when made.
    bool Create(QWidget* owner);
    void SetTextSource(TextSource source) { m_source = std::move(source); }

    void RelayMouseMove(int x, int y, int kind);
    void Pop();
    /// Shows the tip at (x, y) of the owner, or at the cursor for (-1, -1).
    void ShowAtCursor(bool force, int x, int y);
    void Hide();

    int State() const { return m_state; }
    bool IsSuppressed() const { return m_suppressed; }
    QString Text() const { return m_text; }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    bool QueryText(int kind, QPoint point, bool setText);
    bool MouseOverSource() const;
    QPoint CursorInOwner() const;
    /// The mixer window under the mouse, or null.
    QWidget* MixerUnderCursor() const;
    /// The mouse in the coordinates of the text source of `kind`: the
    /// mixer window under it, or the owner for kind 0.
    QPoint CursorInSource(int kind) const;
    void StartDelay();
    void StopDelay(bool killTimer);
    void SetText(const QString& text);

    int m_state = 0;
    QPointer<QWidget> m_owner;
    int m_lastX = -1;
    int m_lastY = -1;
    int m_tool = -1;
    bool m_suppressed = false;
    int m_kind = 0;
    TextSource m_source;
    QTimer m_timer;
    QString m_text;
    QFont m_font;
    int m_headerHeight = 0;
};

}  // namespace vistrel
