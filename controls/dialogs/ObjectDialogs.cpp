/*
 * Edits single objects, the lock switches and the text of a slideshow through small dialogs. The
 * modal ones run on the stack from a free function: the constructor loads the current values, and
 * accept() writes them back, so Cancel changes nothing. CHelp splits this, as accept() writes the
 * text file and EditAttachedText stores the two switches afterwards. The level popup differs: it
 * is modeless, deletes itself, and applies each fader or mute change at once. Controls are found
 * again by their numeric ids.
 */
#include "controls/dialogs/ObjectDialogs.h"

#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/WaveInfoDialog.h"
#include "editing/DocumentWindowService.h"
#include "editing/ObjectProcessing.h"
#include "editing/SelectionCommands.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "editing/TrackObjects.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vistrel {

namespace {

    constexpr uint32_t kEntryMuted = 0x20000;
    constexpr uint32_t kEntryUseAlpha = 0x10000000; // flags3, the mix word
    constexpr int32_t kSoundingSources = 0x2B;       // in memory, in a file, MIDI, WAVE header
    // Bounds what CHelp reads from the text file: one byte less than this, 32999.
    constexpr int kTextBufferBytes = 33000;
    // With LevelOfPosition, 0 is -40 dB, 400 is 0 dB and 600 is +20 dB.
    constexpr int kLevelFaderMax = 600;

    QString Q(const std::string& text) { return QString::fromStdString(text); }

    // The object with the same place on the other track of a left/right
    // pair of mono tracks.
    PlayListEntry* FindStereoPartner(ProjektInfo* project, const PlayListEntry* object)
    {
        if (!project || !object)
            return nullptr;
        // Finds the track whose list holds the object by comparing pointers, then looks only at
        // that track's neighbour.
        for (int32_t t = 0; t < project->trackCount; ++t) {
            SampleInfo* track = TrackAt(project, t);
            bool holds = false;
            for (ListNode* n = FirstNode(&track->playList); n && !holds; n = NextNode(n))
                holds = AsEntry(n) == object;
            if (!holds)
                continue;
            // A left track pairs with the next track, a right track with the one before; a track
            // with neither flag gives -1 and so no partner.
            int32_t const other = (track->sampleFlags & kSampleLeft) ? t + 1 : (track->sampleFlags & kSampleRight) ? t - 1 : -1;
            if (other < 0 || other >= project->trackCount)
                return nullptr;
            // Start and end must both match exactly. An object moved or trimmed on one side only
            // has no partner.
            for (ListNode* n = FirstNode(&TrackAt(project, other)->playList); n; n = NextNode(n))
                if (AsEntry(n)->start == object->start && AsEntry(n)->end == object->end)
                    return AsEntry(n);
            return nullptr;
        }
        return nullptr;
    }

    // Returns the value label so that the constructor can fill it or hide its row later. The text
    // can be selected with the mouse for copying.
    QLabel* Row(QDialog& dialog, QFormLayout& form, int id, const char* label, const QString& text)
    {
        QLabel* value = MakeLabel(dialog, id, text);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setMinimumWidth(260);
        form.addRow(QString::fromUtf8(label), value);
        return value;
    }

} // namespace

// ---------------------------------------------------------------------------

CObjectEd::CObjectEd(ProjektInfo* project, PlayListEntry* object, QWidget* parent)
    : QDialog(parent)
    , Object(object)
    , m_project(project)
{
    setWindowTitle(QStringLiteral("Object properties"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* form = new QFormLayout;
    QLineEdit* name = MakeEdit(*this, 460);
    // Leaves one byte of the name buffer for the closing zero.
    name->setMaxLength(kEntryNameBytes - 1);
    form->addRow(QStringLiteral("Object name :"), name);
    QLabel* file = Row(*this, *form, 253, "File name :", QString());
    QLabel* comment = Row(*this, *form, 257, "Comment :", QString());
    QLabel* tempo = Row(*this, *form, 160, "Tempo :", QString());
    QLabel* copyright = Row(*this, *form, 254, "Copyright :", QString());
    QLabel* key = Row(*this, *form, 161, "Key :", QString());
    QLabel* software = Row(*this, *form, 256, "Software :", QString());
    QLabel* resolution = Row(*this, *form, 461, "Video resolution :", QString());
    QLabel* frameRate = Row(*this, *form, 462, "Video frame rate :", QString());
    layout->addLayout(form);
    auto* colours = new QHBoxLayout;
    QPushButton* foreground = MakeButton(*this, 202, QStringLiteral("Foreground color..."));
    QPushButton* background = MakeButton(*this, 203, QStringLiteral("Background color..."));
    colours->addWidget(foreground);
    colours->addWidget(background);
    colours->addStretch();
    layout->addLayout(colours);
    for (auto [id, text] : { std::pair { 886, "Soft motion" }, { 885, "Use alpha channel" }, { 884, "Interpolate" } })
        MakeCheckBox(*this, id, QString::fromUtf8(text))->hide();
    DialogButtonRow const buttons = AddOkCancelRow(*this, *layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The objects carry one colour of their own: the background button
    // stays hidden.
    connect(foreground, &QPushButton::clicked, this, [this] { ChooseObjectColor(m_project); });
    background->hide();

    // Without an object the dialog still opens, with working buttons and empty rows, which is why
    // the connections are made before this point.
    if (!object)
        return;
    name->setText(QString::fromUtf8(object->name));
    const ProjektInfo* source = object->sourceProjekt;
    // An object without a source track counts as flags 0. It is then treated as non-visual: the
    // audio rows stay and the two video rows are hidden.
    int32_t const flags = object->sourceTrack ? object->sourceTrack->sampleFlags : 0;
    std::string const path = source ? (std::filesystem::path(source->folder) / source->name).string() : std::string();
    file->setText(Q(path));
    bool const visual = (flags & (kSampleVideo | kSamplePicture | kSampleTitle)) != 0;
    // The file is examined only for non-visual sources, as the rows this fills are hidden for the
    // others.
    if (!visual) {
        FileInformation const info = CollectFileInformation(source, path);
        comment->setText(Q(info.comment));
        // No tempo arrives in three forms, an empty text, "0" or "---", and all are shown as "---"
        // without the BPM unit.
        bool const noTempo = info.tempo.empty() || info.tempo == "0" || info.tempo == "---";
        tempo->setText(noTempo ? QStringLiteral("---") : Q(info.tempo) + QStringLiteral(" BPM"));
        copyright->setText(Q(info.copyright));
        key->setText(Q(info.key));
        software->setText(Q(info.software));
    }
    // Hiding the form row takes its caption away together with the value; hiding the label alone
    // would leave the caption.
    auto hideRow = [form](QLabel* value) { form->setRowVisible(value, false); };
    if (visual) {
        hideRow(tempo);
        hideRow(key);
        hideRow(comment);
        hideRow(copyright);
        hideRow(software);
        foreground->setEnabled(false);
        background->setEnabled(false);
    }
    // Videos and pictures have a resolution row, and it stays empty while the frame size is
    // unknown. The frame rate row below is kept for videos only.
    if ((flags & (kSampleVideo | kSamplePicture)) && source && source->frameWidth > 0 && source->frameHeight > 0)
        resolution->setText(QStringLiteral("%1 x %2").arg(source->frameWidth).arg(source->frameHeight));
    if (!(flags & (kSampleVideo | kSamplePicture)))
        hideRow(resolution);
    if ((flags & kSampleVideo) && source && source->frameRateFactor > 0.0) {
        char text[64];
        // A rate of 25 gives "25.000  Frames / sec.".
        std::snprintf(text, sizeof text, "%6.3lf  Frames / sec.", source->frameRateFactor);
        frameRate->setText(QString::fromLatin1(text));
    }
    if (!(flags & kSampleVideo))
        hideRow(frameRate);
}

// Stores the name in the object and, for a pair of mono tracks, in its partner, so both halves
// keep the same name. An object needs its project here, since the change counter is raised through
// m_project.
void CObjectEd::accept()
{
    if (Object) {
        std::string const name = ControlById<QLineEdit>(*this, 460)->text().toStdString();
        // strncpy writes no closing zero when the name fills the whole count, so the last byte is
        // set separately.
        std::strncpy(Object->name, name.c_str(), kEntryNameBytes - 1);
        Object->name[kEntryNameBytes - 1] = 0;
        Object->flags |= kEntryChanged;
        if (PlayListEntry* partner = FindStereoPartner(m_project, Object)) {
            std::memcpy(partner->name, Object->name, kEntryNameBytes);
            partner->flags |= kEntryChanged;
        }
        ++m_project->changeCounter;
        DocumentWindows().RedrawDirtyTrackViews(m_project);
    }
    QDialog::accept();
}

// The result tells whether there was an object to show, not how the dialog ended: Cancel also
// returns true.
bool ShowObjectProperties(ProjektInfo* project)
{
    PlayListEntry* object = project ? GetCurrentObject(project) : nullptr;
    if (!object)
        return false;
    CObjectEd dialog(project, object, nullptr);
    CentreOnMainWindow(dialog);
    RunDialog(dialog);
    return true;
}

// ---------------------------------------------------------------------------

const LockOption kLockOptions[4] = {
    { 277, 0x8000, "Lock object positions" },
    { 278, 0x10000, "Lock object lengths" },
    { 280, 0x20000, "Lock fades" },
    { 281, 0x40000, "Lock object volumes" },
};

// The boxes show the bits as they are at construction, so a dialog kept alive would not follow
// later changes of Flags.
CLockOptions::CLockOptions(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Lock options"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    for (const LockOption& o : kLockOptions) {
        QCheckBox* box = MakeCheckBox(*this, o.control, QString::fromUtf8(o.text));
        box->setChecked((Settings().Flags & o.bit) != 0);
        layout->addWidget(box);
    }
    DialogButtonRow const buttons = AddOkCancelRow(*this, *layout);
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets or clears one bit per box and leaves the rest of Flags alone. Unticking "Lock fades", for
// example, clears just 0x20000.
void CLockOptions::accept()
{
    for (const LockOption& o : kLockOptions)
        Settings().Flags = IsChecked(*this, o.control) ? (Settings().Flags | o.bit) : (Settings().Flags & ~o.bit);
    QDialog::accept();
}

void EditLockOptions()
{
    CLockOptions dialog(nullptr);
    CentreOnMainWindow(dialog);
    RunDialog(dialog);
}

// ---------------------------------------------------------------------------

CObjectNoiseDlg::CObjectNoiseDlg(ProjektInfo* project, PlayListEntry* object, QWidget* parent)
    : QDialog(parent, Qt::Popup)
    , m_project(project)
    , m_object(object)
{
    // The popup is shown without a modal loop, so no caller is left to free it; closing it does.
    setAttribute(Qt::WA_DeleteOnClose);
    ApplyPlainDialogLook(*this);
    if (object) {
        // The reference supplies the starting fader position and mute state, and decides Valid().
        // With no object given it is the first match for 0x23, a narrower mask than
        // kSoundingSources: a source with only bit 0x8 is changed by the fader but cannot be the
        // reference.
        m_reference = object;
    } else if (project) {
        std::vector<PlayListEntry*> const all = Targets(0x23);
        m_reference = all.empty() ? nullptr : all.front();
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    m_fader = new QSlider(Qt::Vertical, this);
    m_fader->setObjectName(QStringLiteral("797"));
    m_fader->setRange(0, kLevelFaderMax);
    m_fader->setPageStep(10);
    m_fader->setMinimumHeight(160);
    layout->addWidget(m_fader, 1, Qt::AlignHCenter);
    QCheckBox* mute = MakeCheckBox(*this, 977, QStringLiteral("Mute"));
    layout->addWidget(mute);
    if (m_reference) {
        // Inverse of LevelOfPosition: 0 dB gives (0 + 40) * 10 = 400. The slider clamps levels
        // outside its range to 0 or 600.
        m_fader->setValue(int(std::lround((GetObjectVolumeDb(m_reference) + 40.0) * 10.0)));
        mute->setChecked((m_reference->flags & kEntryMuted) != 0);
    }
    // Connected after the starting value is set, so merely opening the popup writes no level to
    // the objects.
    connect(m_fader, &QSlider::valueChanged, this, [this](int position) { FaderMoved(position); });
    connect(mute, &QCheckBox::clicked, this, [this](bool on) { MuteClicked(on); });
}

// Collects the objects a change applies to, afresh on each call. A given object is returned alone
// and its source flags are not tested, except for mask 0x23, which always searches the tracks.
// That search needs a project.
std::vector<PlayListEntry*> CObjectNoiseDlg::Targets(int32_t sampleFlags) const
{
    std::vector<PlayListEntry*> targets;
    if (m_object && sampleFlags != 0x23) {
        targets.push_back(m_object);
        return targets;
    }
    for (int32_t t = 0; t < m_project->trackCount; ++t)
        for (ListNode* n = FirstNode(&TrackAt(m_project, t)->playList); n; n = NextNode(n)) {
            PlayListEntry* e = AsEntry(n);
            // Objects without a source track are skipped. The order is track by track and then
            // along each list, so front() is the earliest match in that order.
            if (e->sourceTrack && (e->sourceTrack->sampleFlags & sampleFlags))
                targets.push_back(e);
        }
    return targets;
}

// Gives every target the same absolute level rather than shifting each one, so objects with
// different volumes end up equal after one move.
void CObjectNoiseDlg::FaderMoved(int position)
{
    double const level = LevelOfPosition(position);
    for (PlayListEntry* e : Targets(kSoundingSources))
        SetObjectVolumeDb(e, level, false);
}

void CObjectNoiseDlg::MuteClicked(bool on)
{
    for (PlayListEntry* e : Targets(kSoundingSources)) {
        // Sets the state instead of toggling it per object, so a mixed group becomes uniformly
        // muted or audible.
        e->flags = on ? (e->flags | kEntryMuted) : (e->flags & ~kEntryMuted);
        e->flags |= kEntryChanged;
    }
    DocumentWindows().RedrawDirtyTrackViews(m_project);
}

// Closes the popup as soon as another window becomes active. m_closing is set before reject(),
// because hiding the window can bring a further deactivation, which must not start a second close.
bool CObjectNoiseDlg::event(QEvent* event)
{
    if (event->type() == QEvent::WindowDeactivate && !m_closing && isVisible()) {
        m_closing = true;
        reject();
    }
    return QDialog::event(event);
}

int ShowObjectLevelPopup(ProjektInfo* project, PlayListEntry* object, QWidget* window, int x, int y)
{
    if (!project)
        return 0;
    auto* popup = new CObjectNoiseDlg(project, object, nullptr);
    // Never shown and so never closed, the popup would not delete itself; it has to be freed here.
    if (!popup->Valid()) {
        delete popup;
        return 0;
    }
    // The size must be settled first, since the centred place is worked out from the popup's
    // rectangle.
    popup->adjustSize();
    // Falls back to the active window. Without one either, the popup stays at its default position
    // and x and y are ignored.
    QWidget* over = window ? window : QApplication::activeWindow();
    QPoint place = over ? over->geometry().center() - popup->rect().center() : popup->pos();
    if (over) {
        // Each axis is replaced on its own: x = 100 with y = kKeepCentred takes x from the window
        // point and keeps the centred y. The marker value is swapped for 0 before mapping, as
        // adding a window offset to the largest int would overflow.
        QPoint const screen = over->mapToGlobal(QPoint(x == kKeepCentred ? 0 : x, y == kKeepCentred ? 0 : y));
        if (x != kKeepCentred)
            place.setX(screen.x());
        if (y != kKeepCentred)
            place.setY(screen.y());
    }
    popup->move(place);
    popup->show();
    return 1;
}

// ---------------------------------------------------------------------------

std::string CHelp::TextFilePath(const ProjektInfo* project)
{
    std::string path = (std::filesystem::path(project->folder) / project->name).string();
    SetExtASC(path, true);
    return path;
}

// The project is dereferenced at once, so it must not be null; EditAttachedText checks this
// beforehand.
CHelp::CHelp(ProjektInfo* project, QWidget* parent)
    : QDialog(parent)
    , m_project(project)
{
    setWindowTitle(QStringLiteral("Text of the slideshow '%1'").arg(QString::fromUtf8(project->name)));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    m_edit = new QPlainTextEdit(this);
    m_edit->setObjectName(QStringLiteral("101"));
    m_edit->setMinimumSize(420, 260);
    layout->addWidget(m_edit, 1);
    QCheckBox* showOnLoad = MakeCheckBox(*this, 261, QStringLiteral("Show this text when the slideshow is loaded"));
    QCheckBox* readOnly = MakeCheckBox(*this, 262, QStringLiteral("Read only"));
    showOnLoad->setChecked((project->projektFlags & kProjektShowTextOnLoad) != 0);
    readOnly->setChecked((project->projektFlags & kProjektTextReadOnly) != 0);
    layout->addWidget(showOnLoad);
    layout->addWidget(readOnly);
    auto* row = new QHBoxLayout;
    // The edit field's own slots do the work, so Cut and Paste have no effect while it is read
    // only.
    for (auto [id, text] : { std::pair { 3, "Copy" }, { 2, "Cut" }, { 4, "Paste" } }) {
        QPushButton* button = MakeButton(*this, id, QString::fromUtf8(text));
        row->addWidget(button);
        if (id == 3)
            connect(button, &QPushButton::clicked, m_edit, &QPlainTextEdit::copy);
        else if (id == 2)
            connect(button, &QPushButton::clicked, m_edit, &QPlainTextEdit::cut);
        else
            connect(button, &QPushButton::clicked, m_edit, &QPlainTextEdit::paste);
    }
    row->addStretch();
    QPushButton* ok = MakeButton(*this, 1, QStringLiteral("OK"));
    ok->setMinimumWidth(88);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(readOnly, &QCheckBox::toggled, m_edit, &QPlainTextEdit::setReadOnly);

    // A file that cannot be opened just leaves the field empty.
    std::ifstream in(TextFilePath(project), std::ios::binary);
    std::string text;
    if (in) {
        // Reads into a full-size buffer and then shrinks it to the bytes that arrived. A file of
        // 120 bytes whose only zero is the last one gives 119 bytes of text.
        text.resize(kTextBufferBytes - 1);
        in.read(text.data(), std::streamsize(text.size()));
        text.resize(size_t(in.gcount()));
        // The file ends with a zero byte; the text stops there.
        if (size_t const end = text.find('\0'); end != std::string::npos)
            text.resize(end);
    }
    m_edit->setPlainText(QString::fromUtf8(text));
    // accept() writes the file only when the document counts as modified, so loading must not
    // count as a change.
    m_edit->document()->setModified(false);
    // The check box got its state before its signal was connected, so the field has to be brought
    // in line by hand.
    m_edit->setReadOnly(readOnly->isChecked());
}

bool CHelp::ShowOnLoad() const { return IsChecked(*this, 261); }
bool CHelp::ReadOnly() const { return IsChecked(*this, 262); }

// An untouched text leaves the file alone, so opening the dialog and pressing OK creates no file.
// A text the user has cleared is written as a file holding just the zero byte.
void CHelp::accept()
{
    if (m_edit->document()->isModified()) {
        QByteArray const text = m_edit->toPlainText().toUtf8();
        std::string const path = TextFilePath(m_project);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // The whole text, closed by one zero byte.
        out.write(text.constData(), text.size());
        out.put('\0');
        // Closed before the test, because buffered data may be written only now and an error would
        // otherwise go unseen.
        out.close();
        if (!out)
            MessageBoxText(("The text could not be written to " + path + ".").c_str());
    }
    QDialog::accept();
}

void EditAttachedText(ProjektInfo* project)
{
    if (!project)
        return;
    CHelp dialog(project, nullptr);
    CentreOnMainWindow(dialog);
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    // By now accept() has dealt with the text file. Only the two dialog bits change here; the
    // other project flags are kept.
    int32_t& flags = project->projektFlags;
    flags = dialog.ShowOnLoad() ? (flags | kProjektShowTextOnLoad) : (flags & ~kProjektShowTextOnLoad);
    flags = dialog.ReadOnly() ? (flags | kProjektTextReadOnly) : (flags & ~kProjektTextReadOnly);
}

} // namespace vistrel
