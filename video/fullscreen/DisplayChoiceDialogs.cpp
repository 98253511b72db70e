/*
 * Turns linked lists of display devices and display modes into two list dialogs built by one
 * shared layout helper. Rows follow node order, so a row number is also the node's position in its
 * chain. DoDataExchange carries the choice between the list and m_chosen, and accept reads it back
 * before closing. Cancel skips that step, so a caller needs the dialog result before relying on
 * Chosen().
 */
#include "video/fullscreen/DisplayChoiceDialogs.h"

#include "controls/dialogs/DialogLook.h"
#include "engine/core/Messages.h"
#include "platform/ui/Requesters.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cmath>

namespace vistrel {

namespace {

    constexpr long kMessageFrameTooLarge = 2055;

    QListWidget* BuildChoiceDialog(QDialog& dialog, const char* caption, const char* prompt)
    {
        dialog.setWindowTitle(QString::fromUtf8(caption));
        ApplyPlainDialogLook(dialog);
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->setSpacing(8);
        layout->addWidget(new QLabel(QString::fromUtf8(prompt), &dialog));
        auto* list = new QListWidget(&dialog);
        // Control() looks children up by number as object name, which is why the list and both
        // buttons have numeric names.
        list->setObjectName(QString::number(kDisplayChoiceList));
        layout->addWidget(list, 1);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
        ok->setObjectName(QStringLiteral("1"));
        ok->setDefault(true);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
        cancel->setObjectName(QStringLiteral("2"));
        // QDialog::accept is virtual, so this reaches the derived dialog's override, which stores
        // the choice first.
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        // A double click on a line chooses it.
        QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
        layout->addLayout(buttons);
        dialog.resize(280, 320);
        return list;
    }

} // namespace

QString DisplayModeText(const DisplayModeNode& mode)
{
    return QString::asprintf("%i x %i x  %ibit", mode.width, mode.height, mode.bitsPerPixel);
}

QSize MonitorSizeForFullScreenFrame(int32_t width, int32_t height)
{
    // The floating-point factors keep the fraction until rounding. 320 x 240 gives 320 + 24 = 344
    // by 240 + 30 = 270.
    return QSize(int(std::lround(width + width * 27.0 / 360.0)), int(std::lround(height + height * 36.0 / 288.0)));
}

// ---------------------------------------------------------------------------

CDeviceDialog::CDeviceDialog(const DisplayDeviceNode* devices, QWidget* parent)
    : QDialog(parent)
{
    m_list = BuildChoiceDialog(*this, "Choose a display device", "Display device for fullscreen playback:");
    for (const DisplayDeviceNode* d = devices; d; d = d->next.get())
        m_list->addItem(QString::fromStdString(d->description));
    DoDataExchange(false);
}

QWidget* CDeviceDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CDeviceDialog::DoDataExchange(bool save)
{
    if (save)
        m_chosen = m_list->currentRow();
    else
        m_list->setCurrentRow(m_chosen);
}

void CDeviceDialog::accept()
{
    DoDataExchange(true);
    QDialog::accept();
}

// ---------------------------------------------------------------------------

CDisplayModeDialog::CDisplayModeDialog(
    const DisplayModeNode* modes, int32_t width, int32_t height, int32_t depth, QWidget* parent)
    : QDialog(parent)
    , m_modes(modes)
    , m_width(width)
    , m_height(height)
    , m_depth(depth)
{
    m_list = BuildChoiceDialog(*this, "Choose a display mode", "Display mode for fullscreen playback:");
    int index = 0;
    for (const DisplayModeNode* m = modes; m; m = m->next.get(), ++index) {
        m_list->addItem(DisplayModeText(*m));
        // The loop goes on after a match, so of several equal modes the last one is selected.
        if (m->width == width && m->height == height && m->bitsPerPixel == depth)
            m_chosen = index;
    }
    DoDataExchange(false);
}

QWidget* CDisplayModeDialog::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CDisplayModeDialog::DoDataExchange(bool save)
{
    if (save)
        m_chosen = m_list->currentRow();
    else
        m_list->setCurrentRow(m_chosen);
}

void CDisplayModeDialog::accept()
{
    // m_chosen changes even if the mode is then refused; the size and depth members change only on
    // success.
    DoDataExchange(true);
    const DisplayModeNode* mode = m_modes;
    for (int i = 0; mode && i < m_chosen; ++i)
        mode = mode->next.get();
    // Row -1 skips the walk and leaves mode at the head, so the sign test keeps the first mode
    // from being taken without a selection.
    if (!mode || m_chosen < 0)
        return;
    // The renderer renders monitor frames: the monitor must be able to hold
    // one of the mode's size on the desktop.
    QSize const needed = MonitorSizeForFullScreenFrame(mode->width, mode->height);
    const QScreen* desktop = QGuiApplication::primaryScreen();
    // A default QSize is -1 x -1, so without a primary screen the size test below refuses the
    // mode.
    QSize const available = desktop ? desktop->size() : QSize();
    // One dimension too small is enough to refuse. A 1920 x 1080 mode needs 2064 x 1215, so a
    // desktop of exactly 1920 x 1080 cannot take it.
    if (available.width() < needed.width() || available.height() < needed.height()) {
        MessageBoxId(kMessageFrameTooLarge, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        return;
    }
    m_width = mode->width;
    m_height = mode->height;
    m_depth = mode->bitsPerPixel;
    QDialog::accept();
}

} // namespace vistrel
