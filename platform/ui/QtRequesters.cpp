/*
 * Shows message boxes, questions, file and colour dialogs as modal Qt dialogs and turns the user's
 * action into the backend's result values. Each request first passes the thread check, then builds
 * its dialog on the stack, applies the look and runs exec(), a nested event loop that returns when
 * the dialog closes. Button ids, the default button and name filters come from RequesterRules and
 * are mapped to Qt here and back again.
 */
#include "platform/ui/QtRequesters.h"

#include "platform/ui/RequesterRules.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QThread>

#include <cstdio>

namespace ui {

namespace {

    // Also false when there is no application object, so that callers return before they build a
    // widget, which Qt would abort on.
    bool OnUserInterfaceThread(const char* what, const std::string& text)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            return true;
        std::fprintf(stderr, "Vistrel %s asked outside the user-interface thread, not shown: %s\n", what,
            text.c_str());
        return false;
    }

    QString CaptionOrAppName(const std::string& caption)
    {
        return caption.empty() ? QGuiApplication::applicationDisplayName() : QString::fromStdString(caption);
    }

    // The icon is one value within the mask, not a set of flags: 0x30 is the exclamation although
    // it holds the bits of both 0x10 and 0x20, so the masked value is compared whole.
    QMessageBox::Icon IconOf(win::UINT type)
    {
        switch (type & MB_ICONMASK) {
        case MB_ICONSTOP:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONEXCLAMATION:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
        }
    }

    QMessageBox::StandardButton StandardButtonOf(int id)
    {
        switch (id) {
        case IDCANCEL:
            return QMessageBox::Cancel;
        case IDABORT:
            return QMessageBox::Abort;
        case IDRETRY:
            return QMessageBox::Retry;
        case IDIGNORE:
            return QMessageBox::Ignore;
        case IDYES:
            return QMessageBox::Yes;
        case IDNO:
            return QMessageBox::No;
        default:
            return QMessageBox::Ok;
        }
    }

    // Null while no window of the program is active; the dialog then opens as a top-level window
    // without a parent.
    QWidget* DialogParent() { return QApplication::activeWindow(); }

} // namespace

bool CanAskUser()
{
    // A QCoreApplication alone cannot show widgets.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    return QGuiApplication::platformName() != QLatin1String("offscreen");
}

int QtRequesters::MessageBox(const std::string& text, const std::string& caption, win::UINT type, int helpId)
{
    if (!OnUserInterfaceThread("message", text))
        return 0;
    // The help context is not shown as a button: there is no help to open,
    // and a button that does nothing would only pretend.
    QMessageBox box(IconOf(type), CaptionOrAppName(caption), QString::fromStdString(text),
        QMessageBox::NoButton, DialogParent());
    // `ids` and `buttons` run in parallel: for MB_YESNOCANCEL the ids are 6, 7, 2, and buttons[2]
    // is the Cancel button. The lookups below rely on the equal order.
    std::vector<int> const ids = BoxButtonIds(type);
    std::vector<QAbstractButton*> buttons;
    for (int id : ids)
        buttons.push_back(box.addButton(StandardButtonOf(id)));
    auto buttonOf = [&](int id) -> QPushButton* {
        for (size_t i = 0; i < ids.size(); ++i) {
            if (ids[i] == id)
                return qobject_cast<QPushButton*>(buttons[i]);
        }
        return nullptr;
    };
    box.setDefaultButton(buttonOf(BoxDefaultId(type)));
    if (int escapeId = BoxEscapeId(type))
        box.setEscapeButton(buttonOf(escapeId));
    // Applied last before exec(), so that the look reaches the finished box, its buttons included.
    ApplyLook(box);
    box.exec();
    for (size_t i = 0; i < ids.size(); ++i) {
        if (box.clickedButton() == buttons[i])
            return ids[i];
    }
    // Closed without a button, which the box only allows where Escape may answer.
    int const escapeId = BoxEscapeId(type);
    return escapeId ? escapeId : IDCANCEL;
}

int QtRequesters::Choice(const std::string& text, const std::string& caption,
    const std::vector<std::string>& buttons, int defaultButton)
{
    if (!OnUserInterfaceThread("question", text))
        return -1;
    // With no buttons added, QMessageBox would supply an OK button of its own, whose click matches
    // no index.
    if (buttons.empty())
        return -1;
    QMessageBox box(QMessageBox::Question, CaptionOrAppName(caption), QString::fromStdString(text),
        QMessageBox::NoButton, DialogParent());
    // One role for all keeps the buttons in the caller's order.
    std::vector<QPushButton*> added;
    for (const std::string& caption : buttons)
        added.push_back(box.addButton(QString::fromStdString(caption), QMessageBox::ActionRole));
    // A default outside the list, such as -1 or 3 for three buttons, is ignored and Qt picks the
    // default itself.
    if (defaultButton >= 0 && size_t(defaultButton) < added.size())
        box.setDefaultButton(added[size_t(defaultButton)]);
    ApplyLook(box);
    box.exec();
    for (size_t i = 0; i < added.size(); ++i) {
        if (box.clickedButton() == added[i])
            return int(i);
    }
    return -1;
}

bool QtRequesters::FileDialog(FileDialogRequest& request)
{
    // Cleared before the first return, so that a reused request carries no old paths when the
    // answer is false.
    request.chosenPaths.clear();
    if (!OnUserInterfaceThread("file dialog", request.title))
        return false;
    // The title is UTF-8 text, but folder and file names are bytes in the file system's encoding,
    // hence decodeName here and encodeName on the way out.
    QFileDialog dialog(DialogParent(), QString::fromStdString(request.title),
        QFile::decodeName(QByteArray::fromStdString(request.folder)));
    dialog.setAcceptMode(request.open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    bool const multi = request.multiSelect || (request.flags & OFN_ALLOWMULTISELECT);
    // Multiple selection counts only when opening and wins over OFN_FILEMUSTEXIST, as
    // ExistingFiles already demands existing files. AnyFile also accepts a typed name that does
    // not exist yet, which saving needs.
    if (request.open && multi)
        dialog.setFileMode(QFileDialog::ExistingFiles);
    else if (request.open && (request.flags & OFN_FILEMUSTEXIST))
        dialog.setFileMode(QFileDialog::ExistingFile);
    else
        dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told otherwise, so the option is set when the flag is
    // absent.
    if (!request.open && !(request.flags & OFN_OVERWRITEPROMPT))
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    // The confirm button reads "OK" whether the dialog opens or saves.
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("OK"));

    QStringList filters;
    // "Images|*.png;*.jpg|All|*.*||" gives "Images (*.png *.jpg)" and "All (*)".
    for (const FileFilterEntry& entry : ParseFileFilter(request.filter))
        filters << QString::fromStdString(QtNameFilter(entry));
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // The clamped index is 1-based and the list 0-based: with two filters, a request of 0 or 5
        // becomes 1 and selects filters[0]. An empty list would give -1, hence the check above.
        dialog.selectNameFilter(filters[ClampFilterIndex(request.filterIndex, int(filters.size())) - 1]);
    }
    if (!request.fileName.empty())
        dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.fileName)));

    ApplyLook(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    for (const QString& path : dialog.selectedFiles())
        request.chosenPaths.push_back(QFile::encodeName(path).toStdString());
    if (!filters.isEmpty()) {
        // The chosen filter is found by its text, so of two identical filters the first is
        // reported. When the text is not in the list, the caller's index stays.
        qsizetype const chosen = filters.indexOf(dialog.selectedNameFilter());
        if (chosen >= 0)
            request.filterIndex = int(chosen) + 1;
    }
    return !request.chosenPaths.empty();
}

bool QtRequesters::ColorDialog(win::COLORREF& colour)
{
    if (!OnUserInterfaceThread("colour dialog", std::string()))
        return false;
    // A COLORREF keeps red in the lowest byte: 0x00336699 opens the dialog on red 0x99, green
    // 0x66, blue 0x33.
    QColorDialog dialog(QColor(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF)),
        DialogParent());
    ApplyLook(dialog);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    QColor const chosen = dialog.selectedColor();
    if (!chosen.isValid())
        return false;
    // Written only after the dialog was accepted with a valid colour, so each false answer leaves
    // the caller's value as it was.
    colour = win::RGB(win::BYTE(chosen.red()), win::BYTE(chosen.green()), win::BYTE(chosen.blue()));
    return true;
}

} // namespace ui
