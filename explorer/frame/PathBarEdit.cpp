/*
 * Treats the text in the field as a draft over one remembered folder path. SetShownFolder stores
 * that path, and both Escape and loss of focus write it back over the draft. Enter passes the
 * draft to the callback once it proves to be an existing directory, then gives up the focus.
 */
#include "explorer/frame/PathBarEdit.h"

#include <QApplication>
#include <QKeyEvent>

#include <filesystem>
#include <system_error>

namespace vistrel {

CPathBarEdit::CPathBarEdit(QWidget* parent, std::function<void(const std::string&)> showFolder)
    : QLineEdit(parent)
    , m_showFolder(std::move(showFolder))
{
    setObjectName(QStringLiteral("1456"));
    setFrame(false);
    setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(QStringLiteral("QLineEdit { background: transparent; }"));
    connect(this, &QLineEdit::returnPressed, this, [this] { GoToTypedFolder(); });
}

void CPathBarEdit::SetShownFolder(const std::string& path)
{
    m_shown = path;
    // While the user types, only m_shown changes; focusOutEvent brings the newer path into the
    // field later.
    if (!hasFocus()) {
        setText(QString::fromStdString(path));
        setCursorPosition(0);
    }
}

void CPathBarEdit::SetTextColour(const QColor& colour)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, colour);
    setPalette(p);
}

void CPathBarEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        setText(QString::fromStdString(m_shown));
        setCursorPosition(0);
        clearFocus();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void CPathBarEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    setText(QString::fromStdString(m_shown));
    setCursorPosition(0);
}

void CPathBarEdit::GoToTypedFolder()
{
    std::string const typed = text().trimmed().toStdString();
    std::error_code error;
    // With the error code argument a failed lookup counts as "not a directory" instead of
    // throwing.
    if (typed.empty() || !std::filesystem::is_directory(typed, error)) {
        // Not a folder: the text stays for the user to mend.
        QApplication::beep();
        return;
    }
    if (m_showFolder)
        m_showFolder(typed);
    // Losing the focus runs focusOutEvent, so the field now shows m_shown: the typed folder
    // remains only if the callback led to SetShownFolder.
    clearFocus();
}

} // namespace vistrel

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_PathBarEdit.cpp"
