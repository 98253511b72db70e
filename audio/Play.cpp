/*
 * A Qt dialog for the playback settings that writes each accepted change straight into the shared
 * Settings, with no OK or Cancel step. TogglePlaySettings opens it or closes the one already open;
 * the constructor copies the settings into members and builds the controls, and showEvent fills
 * them. From then on the signal handlers carry changes back. The output type decides which device
 * list and which buffer setting are in use, so switching it refills the list and, if the type
 * really changed, loads the other buffer length.
 */
#include "audio/Play.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/RingOutput.h"
#include "controls/dialogs/DialogFields.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DirDialog.h"
#include "engine/core/ProgramSettings.h"
#include "platform/ProgramFolder.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/Requesters.h"
#include "platform/win/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    // A QPointer turns null when its dialog is destroyed, so OpenPlaySettings cannot return a
    // dangling pointer.
    QPointer<Play> s_open;

    QString Q(const std::string& text) { return QString::fromStdString(text); }

    // Each output type keeps its own buffer length. The result is a reference, used both to read
    // the setting and to store it.
    int32_t& BufferSettingOf(bool directSound)
    {
        return directSound ? Settings().StudioBufferDirectSound : Settings().StudioBuffer;
    }

    // "/tmp" becomes "/tmp/". Empty text stays empty, which OnFolderTyped needs to recognise a
    // blank field.
    std::string WithClosingSlash(std::string folder)
    {
        if (!folder.empty() && folder.back() != '/')
            folder += '/';
        return folder;
    }

    // Stores the id as the object name, the key Control searches by, and returns the widget in its
    // own type so that creating and naming fit in one expression.
    template <typename Widget>
    Widget* Named(Widget* widget, int id)
    {
        widget->setObjectName(QString::number(id));
        return widget;
    }

} // namespace

Play* OpenPlaySettings() { return s_open.data(); }

void TogglePlaySettings(ProjektInfo* project, MainWindowCommand mainWindow, QWidget* owner)
{
    // Without a project nothing happens, not even the closing of an open dialog.
    if (!project)
        return;
    if (Play* open = OpenPlaySettings()) {
        open->close();
        return;
    }
    // No one deletes this pointer by hand: the dialog sets WA_DeleteOnClose on itself, so closing
    // it ends its life.
    auto* dialog = new Play(std::move(mainWindow), owner);
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

Play::Play(MainWindowCommand mainWindow, QWidget* parent)
    : QDialog(parent)
    , m_mainWindow(std::move(mainWindow))
{
    s_open = this;
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Settings"));
    setMinimumWidth(460);
    ApplyPlainDialogLook(*this);
    // The output type has to be known first, because it selects the buffer setting read on the
    // next line.
    m_outputIsDirectSound = (Settings().Flags2 & kFlag2RingOutput) ? 1 : 0;
    m_bufferFrames = BufferSettingOf(m_outputIsDirectSound != 0);
    m_temporaryFolder = Settings().CaptureDirectory;
    m_exportFolder = Settings().ExportDirectory;
    m_device = Settings().PlayDevice;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* output = new QGroupBox(QStringLiteral("Audio output"), this);
    auto* outputLayout = new QGridLayout(output);
    // Both outputs play on the ALSA device chosen below: one queues buffers
    // to it, the other keeps a ring of sound ahead of it.
    m_wave = Named(new QRadioButton(QStringLiteral("ALSA, queued buffers"), output), 154);
    m_directSound = Named(new QRadioButton(QStringLiteral("ALSA, ring buffer"), output), 155);
    m_devices = Named(new QComboBox(output), 157);
    outputLayout->addWidget(m_wave, 0, 0);
    outputLayout->addWidget(m_directSound, 0, 1);
    outputLayout->addWidget(new QLabel(QStringLiteral("ALSA device:"), output), 1, 0);
    outputLayout->addWidget(m_devices, 1, 1, 1, 3);
    auto* smaller = Named(new QPushButton(QStringLiteral("-"), output), 127);
    auto* larger = Named(new QPushButton(QStringLiteral("+"), output), 128);
    for (QPushButton* step : { smaller, larger }) {
        // Push buttons in a QDialog are auto-default unless told otherwise, and Return in a text
        // field would then press one of them instead of just ending the edit.
        step->setAutoDefault(false);
        step->setFixedWidth(32);
    }
    m_buffer = Named(new QLineEdit(output), 118);
    outputLayout->addWidget(new QLabel(QStringLiteral("Buffer (samples):"), output), 2, 0);
    outputLayout->addWidget(smaller, 2, 1);
    outputLayout->addWidget(m_buffer, 2, 2);
    outputLayout->addWidget(larger, 2, 3);
    layout->addWidget(output);

    auto* folders = new QGroupBox(QStringLiteral("Folders"), this);
    auto* folderLayout = new QGridLayout(folders);
    m_temporary = Named(new QLineEdit(folders), 1230);
    m_export = Named(new QLineEdit(folders), 1231);
    auto* chooseTemporary = Named(new QPushButton(folders), 1229);
    auto* chooseExport = Named(new QPushButton(folders), 1232);
    for (QPushButton* choose : { chooseTemporary, chooseExport }) {
        choose->setIcon(style()->standardIcon(QStyle::SP_DirIcon));
        choose->setAutoDefault(false);
    }
    folderLayout->addWidget(new QLabel(QStringLiteral("Temporary files:"), folders), 0, 0);
    folderLayout->addWidget(m_temporary, 0, 1);
    folderLayout->addWidget(chooseTemporary, 0, 2);
    folderLayout->addWidget(new QLabel(QStringLiteral("File export:"), folders), 1, 0);
    folderLayout->addWidget(m_export, 1, 1);
    folderLayout->addWidget(chooseExport, 1, 2);
    layout->addWidget(folders);

    auto* scrolling = new QGroupBox(QStringLiteral("Autoscroll"), this);
    auto* scrollLayout = new QHBoxLayout(scrolling);
    auto* autoscroll = Named(new QCheckBox(QStringLiteral("On"), scrolling), 163);
    auto* slow = Named(new QRadioButton(QStringLiteral("Slow"), scrolling), 164);
    auto* fast = Named(new QRadioButton(QStringLiteral("Fast"), scrolling), 165);
    scrollLayout->addWidget(autoscroll);
    scrollLayout->addWidget(slow);
    scrollLayout->addWidget(fast);
    scrollLayout->addStretch(1);
    layout->addWidget(scrolling);

    auto* buttons = new QHBoxLayout;
    auto* fullScreen = Named(new QPushButton(QStringLiteral("Fullscreen..."), this), 113);
    fullScreen->setAutoDefault(false);
    auto* close = Named(new QPushButton(QStringLiteral("Close"), this), 2);
    close->setAutoDefault(false);
    buttons->addWidget(fullScreen);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);

    // This signal also fires when code changes the list, which is why OnDeviceChosen checks
    // m_filling.
    connect(m_devices, &QComboBox::currentIndexChanged, this, [this](int index) { OnDeviceChosen(index); });
    // The signal is clicked, not toggled: setChecked does not emit it, so FillDeviceList and
    // OnSwitchOutput can set these two buttons without starting another switch.
    connect(m_wave, &QRadioButton::clicked, this, [this] { OnSwitchOutput(true); });
    connect(m_directSound, &QRadioButton::clicked, this, [this] { OnSwitchOutput(false); });
    connect(smaller, &QPushButton::clicked, this, [this] { OnBufferStep(false); });
    connect(larger, &QPushButton::clicked, this, [this] { OnBufferStep(true); });
    connect(m_buffer, &QLineEdit::editingFinished, this, [this] { OnBufferTyped(); });
    connect(m_temporary, &QLineEdit::editingFinished, this, [this] { OnFolderTyped(true); });
    connect(m_export, &QLineEdit::editingFinished, this, [this] { OnFolderTyped(false); });
    connect(chooseTemporary, &QPushButton::clicked, this, [this] { OnChooseFolder(true); });
    connect(chooseExport, &QPushButton::clicked, this, [this] { OnChooseFolder(false); });
    // toggled fires for setChecked as well; when showEvent sets the box, the handler merely writes
    // the stored state back.
    connect(autoscroll, &QCheckBox::toggled, this, [](bool on) {
        Settings().Flags = on ? (Settings().Flags | kFlagAutoscroll) : (Settings().Flags & ~kFlagAutoscroll);
    });
    connect(fast, &QRadioButton::clicked, this, [] { Settings().Flags |= kFlagFastAutoscroll; });
    connect(slow, &QRadioButton::clicked, this, [] { Settings().Flags &= ~kFlagFastAutoscroll; });
    connect(fullScreen, &QPushButton::clicked, this, [this] {
        // The callback may be empty, and calling an empty std::function would throw.
        if (m_mainWindow)
            m_mainWindow(kFullScreenOptionsCommand);
    });
    connect(close, &QPushButton::clicked, this, &QDialog::close);
}

Play::~Play()
{
    // Only the dialog's own entry is cleared, so destroying an older dialog cannot drop a newer
    // one that has taken its place.
    if (s_open == this)
        s_open = nullptr;
}

// Null for an id that no widget carries.
QWidget* Play::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void Play::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FillDeviceList();
    // These casts are unchecked: ids 163 to 165 must keep naming a check box and two radio
    // buttons, as the constructor sets them up.
    auto* autoscroll = static_cast<QCheckBox*>(Control(163));
    autoscroll->setChecked((Settings().Flags & kFlagAutoscroll) != 0);
    bool const fast = (Settings().Flags & kFlagFastAutoscroll) != 0;
    static_cast<QRadioButton*>(Control(165))->setChecked(fast);
    static_cast<QRadioButton*>(Control(164))->setChecked(!fast);
    DoDataExchange(false);
}

// With save false, the members go to all three text fields. With save true, only the buffer length
// is read back, since the folders are stored by their own handlers.
void Play::DoDataExchange(bool save)
{
    if (!save) {
        m_buffer->setText(QString::number(m_bufferFrames));
        m_temporary->setText(Q(m_temporaryFolder));
        m_export->setText(Q(m_exportFolder));
        return;
    }
    // Parsed into a copy, so a rejected entry leaves m_bufferFrames and the stored setting as they
    // were.
    int frames = m_bufferFrames;
    if (CheckIntegerField(m_buffer, kPlayBufferMin, kPlayBufferMax, windowTitle(), frames)) {
        m_bufferFrames = frames;
        StoreBufferFrames();
    }
}

void Play::StoreBufferFrames() { BufferSettingOf(m_outputIsDirectSound != 0) = m_bufferFrames; }

void Play::FillDeviceList()
{
    // Clearing the box and adding its first item both change the current index. Without this flag
    // OnDeviceChosen would take those changes for a user's choice and overwrite the saved device.
    m_filling = true;
    m_devices->clear();
    bool const ring = m_outputIsDirectSound != 0;
    if (!ring) {
        int32_t const count = int32_t(sound::SoundDevices().size());
        for (int32_t i = 0; i < count; ++i)
            m_devices->addItem(Q(sound::SoundDeviceName(i)));
        // A chosen device that is not there gives way to the first one.
        if (FindUsableWaveOutDevice(m_device, count))
            Settings().PlayDevice = m_device;
        // In this list the position is the device number itself; the ring list below keeps its
        // index as item data instead.
        m_devices->setCurrentIndex(m_device);
    } else {
        // The ring output named by the settings lists its devices once it
        // has been selected; until then it is selected here.
        if (RingDevices().empty() && !ThePlaybackState().playing && LoadDirectSound())
            SelectDirectSoundOutput();
        RingDeviceEntry const chosen = ChosenRingDevice();
        PlaybackUnit* unit = PlaybackUnitAt(0);
        // The first playback unit is given the same device that the list is about to show as
        // selected.
        unit->ring.deviceGuid = chosen.guid;
        unit->ring.deviceName = chosen.name;
        const std::vector<RingDeviceEntry>& devices = RingDevices();
        // Stays -1 when no listed device has the chosen GUID, which leaves the box without a
        // selection.
        int selected = -1;
        for (size_t i = 0; i < devices.size(); ++i) {
            m_devices->addItem(Q(devices[i].name), int(i));
            if (devices[i].guid == chosen.guid)
                selected = int(i);
        }
        m_devices->setCurrentIndex(selected);
    }
    m_wave->setChecked(!ring);
    m_directSound->setChecked(ring);
    // Lowered only after the last setCurrentIndex, whose signal must be ignored too.
    m_filling = false;
}

void Play::OnDeviceChosen(int index)
{
    if (m_filling)
        return;
    if (!m_outputIsDirectSound) {
        m_device = index;
        Settings().PlayDevice = index;
        return;
    }
    const std::vector<RingDeviceEntry>& devices = RingDevices();
    QVariant const data = m_devices->itemData(index);
    // The item data is an index into the ring devices and is checked against their current number
    // before use. Without a match the stored choice is reset rather than left on the former
    // device.
    if (index < 0 || !data.isValid() || data.toInt() >= int(devices.size())) {
        Settings().DirectSoundDriverChoice = win::GUID {};
        return;
    }
    const RingDeviceEntry& entry = devices[size_t(data.toInt())];
    Settings().DirectSoundDriverChoice = entry.guid;
    PlaybackUnitAt(0)->ring.deviceGuid = entry.guid;
    PlaybackUnitAt(0)->ring.deviceName = entry.name;
}

void Play::OnSwitchOutput(bool waveClicked)
{
    bool const wasRing = m_outputIsDirectSound != 0;
    // Qt has already moved the check mark when clicked arrives. During playback the switch is
    // refused, so the mark is put back on the output in use.
    if (ThePlaybackState().playing) {
        m_wave->setChecked(!wasRing);
        m_directSound->setChecked(wasRing);
        return;
    }
    // The ring is let go before the flag changes and an output is selected, whichever of the two
    // was active.
    ReleaseDirectSound(PlaybackUnitAt(0));
    QRadioButton* clicked = waveClicked ? m_wave : m_directSound;
    // A clicked radio button ends up checked, so a click on m_wave gives false here and one on
    // m_directSound gives true.
    bool const ring = waveClicked ? !clicked->isChecked() : clicked->isChecked();
    if (ring) {
        Settings().Flags2 |= kFlag2RingOutput;
        SelectDirectSoundOutput();
    } else {
        Settings().Flags2 &= ~kFlag2RingOutput;
        SelectWaveOutOutput();
    }
    std::string const ini = ProgramIniPath().string();
    std::string const flags2 = std::to_string(Settings().Flags2);
    // The whole flag word is written in decimal, so its other bits are saved along with the output
    // choice.
    win::WritePrivateProfileString("Factors", "Flags2", flags2.c_str(), ini.c_str());
    // Must be set before FillDeviceList, which reads it to decide which devices to list.
    m_outputIsDirectSound = ring ? 1 : 0;
    FillDeviceList();
    // A click on the output already in use selects it again but keeps the buffer length. After a
    // real change, the length stored for the other output is loaded and shown.
    if (ring != wasRing) {
        m_bufferFrames = BufferSettingOf(ring);
        DoDataExchange(false);
    }
}

void Play::OnBufferStep(bool larger)
{
    // Testing against half the maximum keeps the doubled value within the limit. Going down, 128
    // becomes 64, while 127 is left alone.
    if (larger && m_bufferFrames <= kPlayBufferMax / 2)
        m_bufferFrames *= 2;
    else if (!larger && m_bufferFrames >= 128)
        m_bufferFrames /= 2;
    else
        return;
    StoreBufferFrames();
    m_buffer->setText(QString::number(m_bufferFrames));
}

void Play::OnBufferTyped()
{
    // editingFinished also comes when the field merely loses focus; unchanged text then skips the
    // range check and the store.
    if (m_buffer->text() != QString::number(m_bufferFrames))
        DoDataExchange(true);
}

void Play::OnFolderTyped(bool temporary)
{
    std::string const folder = WithClosingSlash(temporary ? m_temporary->text().toStdString() : m_export->text().toStdString());
    // A blank field changes neither the member nor the setting.
    if (folder.empty())
        return;
    (temporary ? m_temporaryFolder : m_exportFolder) = folder;
    (temporary ? Settings().CaptureDirectory : Settings().ExportDirectory) = folder;
}

void Play::OnChooseFolder(bool temporary)
{
    CDirDialog picker(temporary ? m_temporaryFolder : m_exportFolder, nullptr, 0, this);
    picker.title = temporary ? "Specify directoy for DV recordings..." : "Import and export directory...";
    // Leaving the picker any other way keeps the member, the setting and the field unchanged.
    if (picker.DoModal() != ::ui::IDOK)
        return;
    // The path gets the same closing slash as a typed one. It is stored here directly because
    // setText does not emit editingFinished, so OnFolderTyped will not run for it.
    std::string const folder = WithClosingSlash(picker.GetFolderPath());
    (temporary ? m_temporaryFolder : m_exportFolder) = folder;
    (temporary ? Settings().CaptureDirectory : Settings().ExportDirectory) = folder;
    (temporary ? m_temporary : m_export)->setText(Q(folder));
}

} // namespace vistrel
