/*
 * Builds the wizard's window and its style chooser and turns button presses into calls of the song
 * functions. The song, undo, redo, play and stop controls meet in OnCommand(), which for a song
 * copies the check marks into m_wizard, validates, runs the operation and writes length and play
 * state back to the controls. m_wizard is the state shared with the song functions; its
 * `generating` flag blocks commands, style choice and closing, because events still arrive during
 * a pass. A style has to be chosen before a song can be made. OpenSongWizard() finds a pool first
 * and reuses the window when it already belongs to the same slideshow.
 */
#include "tempo/SongWizardDlg.h"

#include "controls/dialogs/BrowseForFolder.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "engine/services/ShellService.h"
#include "engine/wave/MediaOpen.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/Requesters.h"
#include "tempo/FolderSoundPool.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    constexpr int kWizardTemplate = 501;
    constexpr int kChoosePoolTitle = 615;
    constexpr int32_t kRedoCommand = 32969;
    constexpr int32_t kDlgUndoCommand = 32968;
    constexpr int32_t kDefaultSeconds = 60;

    // The dialog deletes itself on closing; the QPointer then turns null by itself, so
    // OpenSongWizard() and OpenedSongWizard() never see a dangling pointer.
    QPointer<CSongWizardDlg> s_wizard;

    // Control ids serve as decimal object names: the button with id 323 is named "323", and
    // Control(323) finds it by that name. A control without such a name cannot be reached by id.
    QString Id(int id) { return QString::number(id); }

    // Stops at the first track that has an entry. A null slideshow counts as empty.
    bool SlideshowHasObjects(const ProjektInfo* p)
    {
        for (int32_t t = 0; p && t < p->trackCount; ++t)
            if (FirstTrackEntry(TrackAt(p, t)))
                return true;
        return false;
    }

    // Auto-default is switched off because QDialog would otherwise let Enter, typed in the length
    // field for instance, press one of the buttons.
    QPushButton* Button(QWidget* owner, int id, const char* text)
    {
        auto* button = new QPushButton(QString::fromUtf8(text), owner);
        button->setObjectName(Id(id));
        button->setAutoDefault(false);
        return button;
    }

} // namespace

CSongWizStyleDlg::CSongWizStyleDlg(SoundPoolProvider& pool, QWidget* parent)
    : QDialog(parent)
    , m_pool(pool)
{
    setObjectName(QStringLiteral("817"));
    setWindowTitle(QStringLiteral("What's your style?"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    m_list = new QListWidget(this);
    m_list->setObjectName(Id(kSongStyleList));
    for (int i = 0; i < pool.GetStyleCount(); ++i)
        m_list->addItem(QString::fromStdString(pool.GetStyleName(i)));
    // With no style chosen yet (-1) the first row is selected, so that OK has a row to hand over.
    m_list->setCurrentRow(std::max(0, pool.GetCurrentStyle()));
    m_list->setMinimumSize(220, 160);
    layout->addWidget(m_list);
    DialogButtonRow const row = AddOkCancelRow(*this, *layout);
    connect(row.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(row.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// OK and a double click both arrive here, since accept() is virtual. The style is stored before
// the dialog ends, so ChooseStyle() can read it from the pool as soon as RunDialog() returns. An
// empty list has row -1, which the pool understands as no style chosen.
void CSongWizStyleDlg::accept()
{
    m_pool.SetCurrentStyle(m_list->currentRow());
    QDialog::accept();
}

CSongWizardDlg::CSongWizardDlg(ProjektInfo* slideshow, std::unique_ptr<FolderSoundPool> pool, QWidget* parent)
    : CMyBeautyDialog(kWizardTemplate, parent)
    , m_pool(std::move(pool))
{
    m_wizard.slideshow = slideshow;
    // m_pool owns the pool and the wizard only borrows it; whoever replaces m_pool must set this
    // pointer again.
    m_wizard.pool = m_pool.get();
    m_wizard.lengthSeconds = kDefaultSeconds;
    // Waiting events go through every 40 ms of a pass, so that Escape
    // reaches the key latch and the views keep painting.
    m_wizard.pumpEvents = [clock = QElapsedTimer()]() mutable {
        // The clock lives inside the lambda, hence `mutable`. It is invalid on the first call,
        // which therefore pumps at once; a call 10 ms later returns here, one after 50 ms pumps
        // again. The 5 passed below limits each pumping to about that many milliseconds, so a
        // stream of events cannot hold up the pass.
        if (clock.isValid() && !clock.hasExpired(40))
            return;
        clock.start();
        ui::PumpEvents(QEventLoop::AllEvents, 5);
    };
    setWindowTitle(QStringLiteral("Song Wizard"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    ApplySkinnedDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(8);

    auto* styleRow = new QHBoxLayout;
    QPushButton* style = Button(this, kSongStyleButton, "Style");
    styleRow->addWidget(style);
    m_styleText = new QLabel(this);
    m_styleText->setObjectName(Id(kSongStyleText));
    m_styleText->setMinimumWidth(200);
    styleRow->addWidget(m_styleText, 1);
    layout->addLayout(styleRow);

    layout->addWidget(new QLabel(QStringLiteral("Instruments:"), this));
    m_list = new QListWidget(this);
    m_list->setObjectName(Id(kSongInstrumentList));
    m_list->setMinimumSize(300, 170);
    layout->addWidget(m_list, 1);

    auto* lengthRow = new QHBoxLayout;
    lengthRow->addWidget(new QLabel(QStringLiteral("Song length:"), this));
    m_length = new QLineEdit(QString::number(kDefaultSeconds), this);
    m_length->setObjectName(Id(kSongLengthEdit));
    m_length->setMaximumWidth(110);
    lengthRow->addWidget(m_length);
    lengthRow->addWidget(new QLabel(QStringLiteral("sec."), this));
    lengthRow->addStretch(1);
    layout->addLayout(lengthRow);

    auto* make = new QGridLayout;
    make->addWidget(Button(this, kSongCreate, "Create a new song"), 0, 0);
    make->addWidget(Button(this, kSongAppend, "Append to song"), 0, 1);
    make->addWidget(Button(this, kSongReplace, "Replace selected instruments"), 1, 0, 1, 2);
    layout->addLayout(make);

    auto* transport = new QHBoxLayout;
    transport->addWidget(Button(this, kSongUndo, "Undo"));
    transport->addWidget(Button(this, kSongRedo, "Redo"));
    transport->addStretch(1);
    auto* play = new QRadioButton(QStringLiteral("Play"), this);
    play->setObjectName(Id(kSongPlay));
    auto* stop = new QRadioButton(QStringLiteral("Stop"), this);
    stop->setObjectName(Id(kSongStop));
    stop->setChecked(true);
    transport->addWidget(play);
    transport->addWidget(stop);
    layout->addLayout(transport);

    auto* bounce = new QCheckBox(QStringLiteral("Bounce song into a single wave object"), this);
    bounce->setObjectName(Id(kSongBounce));
    layout->addWidget(bounce);

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    QPushButton* ok = Button(this, 1, "OK");
    QPushButton* cancel = Button(this, 2, "Cancel");
    ok->setMinimumWidth(88);
    cancel->setMinimumWidth(88);
    bottom->addWidget(ok);
    bottom->addWidget(cancel);
    layout->addLayout(bottom);

    connect(style, &QPushButton::clicked, this, &CSongWizardDlg::ChooseStyle);
    // The buttons are looked up by object name, so this loop has to stay below the code that
    // creates them.
    for (int id : { kSongCreate, kSongAppend, kSongReplace, kSongUndo, kSongRedo })
        connect(findChild<QPushButton*>(Id(id)), &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    // `clicked` comes only from the user, not from setChecked(). OnCommand() can therefore set
    // Play or Stop to show the state without starting a second command.
    connect(play, &QRadioButton::clicked, this, [this] { OnCommand(kSongPlay); });
    connect(stop, &QRadioButton::clicked, this, [this] { OnCommand(kSongStop); });
    connect(bounce, &QCheckBox::toggled, this, [this](bool on) { m_wizard.bounce = on; });
    // `textEdited` is not sent for setText(), so writing the final length after a pass does not
    // run the filter again.
    connect(m_length, &QLineEdit::textEdited, this, &CSongWizardDlg::OnLengthEdited);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    m_flash = new QTimer(this);
    m_flash->setInterval(250);
    // Each tick toggles the selection of the length text. Starting from 6, six ticks toggle and
    // the seventh finds 0, stops the timer and leaves the text unselected: about 1.75 seconds in
    // all.
    connect(m_flash, &QTimer::timeout, this, [this] {
        if (m_flashCount-- <= 0) {
            m_flash->stop();
            m_length->deselect();
            return;
        }
        if (m_length->hasSelectedText())
            m_length->deselect();
        else
            m_length->selectAll();
    });
}

CSongWizardDlg::~CSongWizardDlg() = default;

QWidget* CSongWizardDlg::Control(int id) const { return findChild<QWidget*>(Id(id)); }

void CSongWizardDlg::showEvent(QShowEvent* event)
{
    CMyBeautyDialog::showEvent(event);
    // The flag keeps a later show(), such as the one from OpenSongWizard() for an open wizard,
    // from asking again. The zero timer delays the chooser until control is back in the event
    // loop, so that its modal loop does not run inside the show event.
    if (!m_styleAsked) {
        // Once the wizard shows, the style is asked first.
        m_styleAsked = true;
        QTimer::singleShot(0, this, [this] { ChooseStyle(); });
    }
}

void CSongWizardDlg::ChooseStyle()
{
    if (m_wizard.generating)
        return;
    CSongWizStyleDlg chooser(*m_pool, this);
    QWidget* button = Control(kSongStyleButton);
    chooser.adjustSize();
    chooser.move(button->mapToGlobal(QPoint(0, button->height())));
    // Cancel leaves the list as it is, with the user's check marks; OK refills it even when the
    // same style was picked.
    if (RunDialog(chooser) != QDialog::Accepted)
        return;
    FillInstrumentList();
}

// Resets the check marks to the style's proposal. SelectDefaultInstruments() must run before the
// loop, which reads its result; the instrument count is at most 32, so the index stays inside the
// array.
void CSongWizardDlg::FillInstrumentList()
{
    int const style = m_pool->GetCurrentStyle();
    m_styleText->setText(QString::fromStdString(m_pool->GetStyleName(style)));
    SelectDefaultInstruments(m_wizard);
    m_list->clear();
    for (int i = 0; i < SongInstrumentCount(m_wizard); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(m_pool->GetInstrumentName(style, i)), m_list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(m_wizard.instrumentSelected[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    }
}

// Clears the whole array first, so that entries beyond the current list, left from a style with
// more instruments, do not stay selected.
void CSongWizardDlg::ReadSelection()
{
    m_wizard.instrumentSelected.fill(false);
    for (int i = 0; i < m_list->count() && i < kSongWizardInstruments; ++i)
        m_wizard.instrumentSelected[size_t(i)] = m_list->item(i)->checkState() == Qt::Checked;
}

void CSongWizardDlg::OnLengthEdited()
{
    if (m_editing)
        return;
    m_editing = true;
    // The filter gets the caret by pointer and moves it along with the characters kept; setText()
    // would otherwise leave it at the end. For example, "060x" becomes "60".
    int caret = m_length->cursorPosition();
    std::string const text = FilterLengthText(m_length->text().toStdString(), &caret);
    m_length->setText(QString::fromStdString(text));
    m_length->setCursorPosition(caret);
    // The filter leaves at most nine digits, so the largest value, 999999999, fits an int and
    // std::stoi() cannot overflow. It would throw on an empty text, which therefore counts as 0
    // here.
    m_wizard.lengthSeconds = text.empty() ? 0 : std::stoi(text);
    m_editing = false;
}

void CSongWizardDlg::StartFlashing()
{
    m_flashCount = 6;
    m_flash->start();
}

// Cancel (id 2) stays enabled, but done() ignores it while a pass runs. Only direct children are
// touched; anything nested in them follows its parent.
void CSongWizardDlg::EnableControls(bool enable)
{
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (child->objectName() != Id(2))
            child->setEnabled(enable);
}

// Lets the marked range span the wizard's objects. When none are left, as after undoing the only
// song, the old range stays.
void CSongWizardDlg::MarkSong()
{
    ProjektInfo* p = m_wizard.slideshow;
    int32_t start = 0;
    int32_t end = 0;
    if (p && WizardObjectsExtent(p, start, end)) {
        p->markedRange.start = start;
        p->markedRange.end = end;
        Shell().RedrawMarkers(p);
    }
}

void CSongWizardDlg::OnCommand(int id)
{
    ProjektInfo* p = m_wizard.slideshow;
    // The pass pumps events, so a command could arrive in the middle of another one; it is dropped
    // here.
    if (!p || m_wizard.generating)
        return;
    // The stored pointer may outlive its slideshow. This check has to come before anything reads
    // through `p`.
    if (!IsVirtualProjekt(p)) {
        // The slideshow was closed meanwhile.
        close();
        return;
    }
    switch (id) {
    case kSongCreate:
    case kSongAppend:
    case kSongReplace: {
        if (m_pool->GetCurrentStyle() < 0)
            return;
        ReadSelection();
        long const refused = ValidateSong(m_wizard);
        // The medium was missing during validation but is there now. The list is filled afresh
        // from the style's proposal, dropping the user's check marks, and the flashing length
        // field shows that the command has to be given again.
        if (refused == kSongMediumChanged && m_pool->IsMediumPresent()) {
            FillInstrumentList();
            StartFlashing();
        }
        if (refused)
            return;
        qobject_cast<QRadioButton*>(Control(kSongStop))->setChecked(true);
        EnableControls(false);
        if (id == kSongCreate)
            CreateSong(m_wizard);
        else if (id == kSongAppend)
            AppendSong(m_wizard);
        else
            ReplaceInstruments(m_wizard);
        EnableControls(true);
        // Making a song rounds the length to whole bars and stores the result, so the field shows
        // the real length instead of the typed one.
        m_length->setText(QString::number(m_wizard.lengthSeconds));
        m_list->setFocus();
        qobject_cast<QRadioButton*>(Control(m_wizard.playing ? kSongPlay : kSongStop))->setChecked(true);
        break;
    }
    case kSongUndo:
    case kSongRedo: {
        // Taken before playback stops, since afterwards nothing would tell that the song has to
        // start again after the undo or redo.
        bool const wasPlaying = m_wizard.playing || Audio().IsPlaying();
        if (Audio().IsPlaying())
            Audio().StopPlayback();
        Shell().SendViewCommand(p, id == kSongUndo ? kDlgUndoCommand : kRedoCommand);
        MarkSong();
        m_wizard.playing = false;
        // Undoing the first song can leave the slideshow empty, and then there is nothing to
        // restart. `playing` is read back from the audio service, so a start that failed shows as
        // Stop.
        if (wasPlaying && SlideshowHasObjects(p)) {
            Audio().StartPlayback(p, false);
            m_wizard.playing = Audio().IsPlaying();
        }
        qobject_cast<QRadioButton*>(Control(m_wizard.playing ? kSongPlay : kSongStop))->setChecked(true);
        break;
    }
    case kSongPlay:
        // TogglePlayback() works both ways, so the state is tested first; pressing Play during
        // playback would otherwise stop it.
        if (!Audio().IsPlaying())
            Audio().TogglePlayback(p, 0);
        m_wizard.playing = Audio().IsPlaying();
        break;
    case kSongStop:
        if (Audio().IsPlaying())
            Audio().TogglePlayback(p, 0);
        m_wizard.playing = false;
        break;
    default:
        break;
    }
}

void CSongWizardDlg::closeEvent(QCloseEvent* event)
{
    if (m_wizard.generating) {
        event->ignore();
        return;
    }
    CMyBeautyDialog::closeEvent(event);
}

// OK, Cancel and Escape all end here, so the guard against closing during a pass covers them
// together. Playback is stopped only if the wizard's own `playing` flag is set.
void CSongWizardDlg::done(int result)
{
    if (m_wizard.generating)
        return;
    // The song the wizard plays stops with it.
    if (m_wizard.playing && Audio().IsPlaying())
        Audio().StopPlayback();
    m_wizard.playing = false;
    CMyBeautyDialog::done(result);
}

// Repeated calls for one slideshow raise the same window and keep its settings; a call for another
// slideshow closes the old window and builds a new one. Cancelling the folder picker opens
// nothing.
void OpenSongWizard(ProjektInfo* slideshow)
{
    if (!slideshow || slideshow->kind != kProjektSlideshow)
        return;
    if (s_wizard) {
        if (s_wizard->Slideshow() == slideshow) {
            s_wizard->show();
            s_wizard->raise();
            s_wizard->activateWindow();
            return;
        }
        s_wizard->close();
    }
    std::string folder = Settings().SoundPoolHDDirectory;
#ifdef VISTREL_SHIPPED_SOUND_POOL
    // Until the user names a pool of his own, the pool the program ships.
    if (folder.empty())
        folder = VISTREL_SHIPPED_SOUND_POOL;
#endif
    auto pool = std::make_unique<FolderSoundPool>(folder);
    if (!pool->HasInstruments()) {
        if (!BrowseForFolder(kChoosePoolTitle, folder))
            return;
        pool = std::make_unique<FolderSoundPool>(folder);
        if (!pool->HasInstruments()) {
            MessageBoxId(kSongNoWaves, ui::MB_OK | ui::MB_ICONEXCLAMATION);
            return;
        }
        // Stored only once the folder has proved to hold instruments, so a wrong choice does not
        // replace the setting.
        Settings().SoundPoolHDDirectory = folder;
    }
    // The wizard belongs to the top-level window around the view, or to no window when the
    // slideshow has no view.
    auto* view = static_cast<QWidget*>(slideshow->view);
    s_wizard = new CSongWizardDlg(slideshow, std::move(pool), view ? view->window() : nullptr);
    s_wizard->show();
}

CSongWizardDlg* OpenedSongWizard() { return s_wizard.data(); }

} // namespace vistrel
