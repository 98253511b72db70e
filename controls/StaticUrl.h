#pragma once
// A static that looks like a hyperlink (underlined Arial, blue, magenta
// while the mouse is over it, a hand cursor) and opens its address when
// clicked. Only http and https addresses are opened (by the desktop's
// opener, QDesktopServices::openUrl); any other address, or an opener that
// fails, shows "Error calling external internet functions".
//
// Thread: the user-interface thread.

#include "platform/ui/MessageWindow.h"

#include <QFont>
#include <QString>

namespace vistrel {

/// The text shown when an address cannot be opened.
inline constexpr const char* kStaticUrlError = "Error calling external internet functions";

/// Opens `address` when it is an http or https address; false otherwise or
/// when the desktop's opener fails.
bool OpenWebAddress(const QString& address);

class CStaticUrl : public ui::MessageWindow<QWidget> {
public:
    explicit CStaticUrl(QWidget* parent = nullptr);
    ~CStaticUrl() override;

    /// Stores the address and makes it the window text.
    void SetUrl(const QString& address);
    /// The text shown instead of the window text (empty: the window text).
    void SetLabel(const QString& label);
    QString Url() const { return m_url; }
    bool IsHovering() const { return m_hover; }

    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;

protected:
    bool event(QEvent* event) override;

private:
    void LeaveHover();
    void Open();

    QString m_url;
    QString m_label;
    QFont m_font;
    bool m_hover = false;
};

}  // namespace vistrel
