/*
 * Drives audio recording from a modeless dialog. Choosing a driver fills the quality list, whose
 * selection sets the rate; OnRecord probes the device and turns rate, channels, name and folder
 * into take settings and a request for m_recorder. The recorder reports back through callbacks for
 * levels, time, metering state and the end of a recording, and OnRecordingFinished then stops
 * playback the dialog started, releases the controls and normalizes if wanted. s_dialog points to
 * the open dialog; accept and reject clear it and schedule the object's deletion.
 */
#include "audio/CaptureAudioDlg.h"
#include "audio/DestructiveProcessing.h"

#include "audio/InputDeviceProbe.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "controls/QV_PeakMeterCtrl.h"
#include "controls/SkinFiles.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/DirDialog.h"
#include "editing/DiskSpace.h"
#include "editing/PlaceSources.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"
#include "platform/sound/SoundInputDevices.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/WaitCursor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>
#include <memory>
#include <cstdio>

namespace vistrel {

namespace {

    // Set by the constructor. Whoever clears it first checks that it still points to the dialog in
    // question, so the delayed destruction of a closed dialog cannot wipe the pointer to a newer
    // one.
    CCaptureAudioDlg* s_dialog = nullptr;

    /// Bit of "Flags": play the slideshow while recording.
    constexpr int32_t kFlagPlayWhileRecording = 0x200;
    // Bounds both the rate table and the loop that fills the quality list.
    constexpr int32_t kQualityTypes = 6;

    QString CaptureId(int id) { return QString::number(id); }


} // namespace

// An unknown type gives 0, which stands for "no quality chosen": the format line goes empty, and
// recording, metering and the statistics use 44100 instead.
int32_t CaptureQualityRate(int32_t type)
{
    static constexpr int32_t kRates[kQualityTypes] = { 11025, 22050, 32000, 44100, 48000, 96000 };
    return type >= 0 && type < kQualityTypes ? kRates[type] : 0;
}

// For 44100 in stereo the text reads "44.1 kHz, Stereo,  172.3", the last figure being 44100 * 4 /
// 1024, followed by an entry of the text table. A rate of 0 gives an empty line.
std::string CaptureFormatLine(int32_t rate, bool mono)
{
    if (rate == 0)
        return {};
    char text[96];
    std::snprintf(text, sizeof text, "%.1f kHz, %s,  %.1f", rate / 1000.0, mono ? "Mono" : "Stereo", rate * 4 / 1024.0);
    return text + TableText(61242);
}

// Keeps the first three bytes and as much of the end as fits, so the result is exactly `limit`
// bytes long. With a limit of 42, a path of 50 bytes keeps its first 3 and last 36 around the
// dots. Limits below 8 leave the path unshortened.
std::string AbbreviateFolder(const std::string& path, size_t limit)
{
    if (path.size() <= limit || limit < 8)
        return path;
    size_t const head = 3;
    size_t const tail = limit - head - 3;
    return path.substr(0, head) + "..." + path.substr(path.size() - tail);
}

// Widgets are made first, then the connections and recorder callbacks, and the starting values
// last, because the methods that set those values already reach the widgets by pointer or by id.
CCaptureAudioDlg::CCaptureAudioDlg(ProjektInfo* host, QWidget* parent)
    : CMyBeautyDialog(kCaptureDialogTemplate, parent)
    , m_host(host)
{
    setWindowTitle(QStringLiteral("Audio Capture"));
    // OpenAudioCaptureDialog shows the dialog and returns while it stays open, so no caller waits
    // to delete it; accept and reject do that themselves.
    setModal(false);
    ApplySkinnedDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    // Without an id the label gets no object name, and Control() cannot find it.
    auto label = [this](const char* text, int id = -1) {
        auto* l = new QLabel(QString::fromUtf8(text), this);
        if (id >= 0)
            l->setObjectName(CaptureId(id));
        return l;
    };

    layout->addWidget(label("Please choose audio driver:"));
    m_drivers = new QComboBox(this);
    m_drivers->setObjectName(CaptureId(kCaptureDriverList));
    layout->addWidget(m_drivers);

    auto* quality = new QHBoxLayout;
    quality->addWidget(label("Quality"));
    m_qualities = new QComboBox(this);
    m_qualities->setObjectName(CaptureId(kCaptureQualityList));
    quality->addWidget(m_qualities, 1);
    auto* reset = new QPushButton(QStringLiteral("Reset"), this);
    reset->setObjectName(CaptureId(kCaptureReset));
    auto* advanced = new QPushButton(QStringLiteral("Advanced ..."), this);
    advanced->setObjectName(CaptureId(kCaptureAdvanced));
    quality->addWidget(reset);
    quality->addWidget(advanced);
    layout->addLayout(quality);
    m_formatLine = label("", kCaptureFormatLine);
    layout->addWidget(m_formatLine);

    auto* record = new QHBoxLayout;
    record->addWidget(label("Record:"));
    // The skin has no capture button pictures: the buttons stay plain.
    m_record = new QPushButton(QStringLiteral("Record"), this);
    m_record->setObjectName(CaptureId(kCaptureRecord));
    m_stop = new QPushButton(QStringLiteral("Stop"), this);
    m_stop->setObjectName(CaptureId(kCaptureStop));
    record->addWidget(m_record);
    record->addWidget(m_stop);
    record->addStretch(1);
    m_playAlong = new QCheckBox(QStringLiteral("Playback while recording"), this);
    m_playAlong->setObjectName(CaptureId(kCapturePlayWhileRecording));
    record->addWidget(m_playAlong);
    layout->addLayout(record);
    // Why nothing can be recorded (no device, or one that does not open),
    // in the dialog's own layout; hidden while all is well.
    m_deviceNotice = new QLabel(this);
    m_deviceNotice->setObjectName(QStringLiteral("deviceNotice"));
    m_deviceNotice->setWordWrap(true);
    m_deviceNotice->setStyleSheet(QStringLiteral("color: #B00020;"));
    m_deviceNotice->hide();
    layout->addWidget(m_deviceNotice);

    auto* meters = new QGridLayout;
    const char* sides[2] = { "L", "R" };
    int const meterIds[2] = { kCaptureLeftMeter, kCaptureRightMeter };
    int const textIds[2] = { kCaptureLeftText, kCaptureRightText };
    for (int i = 0; i < 2; ++i) {
        meters->addWidget(label(sides[i]), i, 0);
        m_meters[i] = new QV_PeakMeterCtrl(this);
        m_meters[i]->setObjectName(CaptureId(meterIds[i]));
        m_meters[i]->setFixedSize(kCaptureMeterWidth, kCaptureMeterHeight);
        meters->addWidget(m_meters[i], i, 1);
        meters->addWidget(label(" 0 dB", textIds[i]), i, 2);
    }
    auto* monitor = new QCheckBox(QStringLiteral("Monitor"), this);
    monitor->setObjectName(CaptureId(kCaptureMonitor));
    meters->addWidget(monitor, 0, 3);
    auto* volume = new QPushButton(QStringLiteral("Volume control..."), this);
    volume->setObjectName(CaptureId(kCaptureVolumeControl));
    meters->addWidget(volume, 1, 3);
    layout->addLayout(meters);

    auto* statistics = new QGroupBox(QStringLiteral("Statistics"), this);
    auto* grid = new QGridLayout(statistics);
    grid->addWidget(new QLabel(QStringLiteral("Recording time:"), statistics), 0, 0);
    m_time = new QLabel(QStringLiteral("0"), statistics);
    m_time->setObjectName(CaptureId(kCaptureTime));
    grid->addWidget(m_time, 0, 1);
    auto* capacityLabel = new QLabel(QStringLiteral("Recording capacity:"), statistics);
    capacityLabel->setObjectName(CaptureId(kCaptureCapacityLabel));
    grid->addWidget(capacityLabel, 1, 0);
    m_capacity = new QLabel(QStringLiteral("C: 000:00:00:00"), statistics);
    m_capacity->setObjectName(CaptureId(kCaptureCapacity));
    grid->addWidget(m_capacity, 1, 1);
    layout->addWidget(statistics);

    layout->addWidget(label("Please choose file name:"));
    m_fileName = new QLineEdit(this);
    m_fileName->setObjectName(CaptureId(kCaptureFileName));
    layout->addWidget(m_fileName);
    layout->addWidget(label("Save file in folder:"));
    auto* folderRow = new QHBoxLayout;
    m_folderLabel = label("", kCaptureFolderLabel);
    folderRow->addWidget(m_folderLabel, 1);
    auto* folderButton = new QPushButton(QStringLiteral("..."), this);
    folderButton->setObjectName(CaptureId(kCaptureFolderButton));
    folderRow->addWidget(folderButton);
    layout->addLayout(folderRow);

    // The switches of "Advanced..." live here hidden.
    auto* normalize = new QCheckBox(QStringLiteral("Normalize after record"), this);
    normalize->setObjectName(CaptureId(kCaptureNormalize));
    auto* mono = new QCheckBox(QStringLiteral("Mono"), this);
    mono->setObjectName(CaptureId(kCaptureMono));
    auto* resample = new QCheckBox(QStringLiteral("Resample"), this);
    resample->setObjectName(CaptureId(kCaptureResample));
    // SetOptions and showEvent look boxes up by these ids and write to them, so they must exist
    // although the user does not see them here.
    for (QCheckBox* b : { normalize, mono, resample })
        b->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(CaptureId(1));
    ok->setMinimumWidth(88);
    buttons->addWidget(ok);
    layout->addLayout(buttons);

    // activated reports a choice by the user, not a setCurrentIndex from code. That is why the
    // constructor and OnResetQuality call the change handlers themselves.
    connect(m_drivers, &QComboBox::activated, this, [this] { OnDriverChanged(); });
    connect(m_qualities, &QComboBox::activated, this, [this] { OnQualityChanged(); });
    connect(reset, &QPushButton::clicked, this, [this] { OnResetQuality(); });
    connect(advanced, &QPushButton::clicked, this, [this] { OnAdvanced(); });
    connect(m_record, &QPushButton::clicked, this, [this] { OnRecord(); });
    // Stop only asks the recorder to end; the controls are released when onFinished arrives.
    connect(m_stop, &QPushButton::clicked, this, [this] {
        if (m_recording)
            m_recorder.StopRecording();
    });
    connect(folderButton, &QPushButton::clicked, this, [this] { OnChooseFolder(); });
    connect(volume, &QPushButton::clicked, this, [this] { OnVolumeControl(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(monitor, &QCheckBox::clicked, this, [this](bool on) { OnMonitor(on); });
    // toggled also fires when code changes the box, so the flag and the box stay in step when
    // showEvent sets it.
    connect(m_playAlong, &QCheckBox::toggled, this, [](bool on) {
        Settings().Flags = on ? (Settings().Flags | kFlagPlayWhileRecording) : (Settings().Flags & ~kFlagPlayWhileRecording);
    });

    m_recorder.onFinished = [this] { OnRecordingFinished(); };
    m_recorder.onLevels = [this](int32_t left, int32_t right) { ShowPeakLevels(left, right); };
    m_recorder.onTime = [this] { RefreshStatistics(); };
    // The box follows the recorder's metering state. Signals are blocked meanwhile, so that
    // showing the state is not taken for a request to change it.
    m_recorder.onMetering = [monitor](bool on) {
        QSignalBlocker const quiet(monitor);
        monitor->setChecked(on);
    };

    // OnInitDialog.
    m_fileName->setText(QString::fromStdString(TheTakeSettings().takeBaseName.substr(0, TheTakeSettings().takeBaseName.rfind('.')) + ".WAV"));
    // The remembered capture folder wins; failing that the host's folder is used, or an empty path
    // without a host.
    m_folder = Settings().CaptureDirectory.empty() ? (host ? host->folder : "") : Settings().CaptureDirectory;
    ShowFolder();
    SetupPeakMeters();
    ShowPeakLevels(50, 70);
    FillDriverList();
    if (sound::SoundInputDevices().empty())
        ShowDeviceNotice(TableText(64865));
    // Starts with the first device. With an empty list the current index stays -1, and
    // OnDriverChanged returns before it touches the device settings.
    m_device = 0;
    m_drivers->setCurrentIndex(0);
    OnDriverChanged();
    SetRecordingState(false);
    RefreshStatistics();
    s_dialog = this;
}

CCaptureAudioDlg::~CCaptureAudioDlg()
{
    // The callbacks capture this dialog and its Monitor box, so they are cut first: a late call
    // would reach an object being destroyed.
    m_recorder.onFinished = nullptr;
    m_recorder.onMetering = nullptr;
    m_recorder.onLevels = nullptr;
    m_recorder.onTime = nullptr;
    if (s_dialog == this)
        s_dialog = nullptr;
}

int32_t CCaptureAudioDlg::MeterLevel(int channel) const { return m_levels[channel == 0 ? 0 : 1]; }

void CCaptureAudioDlg::SetupPeakMeters()
{
    std::unique_ptr<SkinPicture> off, on;
    // A program folder from before the meter pictures gets them from the
    // shipped skin.
    for (const char* name : { "CapturePeakMeterOff.bmp", "CapturePeakMeterOn.bmp" })
        InstallShippedBitmap(name);
    // Without both pictures the meters are not created, but the dialog goes on and m_levels still
    // follows the reported levels.
    if (!LoadBitmapFile("bitmaps\\CapturePeakMeterOff.bmp", off, true)
        || !LoadBitmapFile("bitmaps\\CapturePeakMeterOn.bmp", on, true))
        return;
    // The range 0..32767 is the one ShowPeakLevels clamps to.
    for (QV_PeakMeterCtrl* meter : m_meters)
        meter->Create(0, 32767, off.get(), on.get(), kPeakMeterHorizontal | kPeakMeterFalling | kPeakMeterDecibel, 0,
            0, kCaptureMeterWidth, kCaptureMeterHeight);
}

// Levels are held to the positive 16-bit range, so 40000 shows as 32767 and -5 as 0. The clamped
// values are kept for MeterLevel.
void CCaptureAudioDlg::ShowPeakLevels(int32_t left, int32_t right)
{
    m_levels[0] = std::clamp(left, 0, 32767);
    m_levels[1] = std::clamp(right, 0, 32767);
    m_meters[0]->SetLevel(m_levels[0]);
    m_meters[1]->SetLevel(m_levels[1]);
}

const QV_PeakMeterCtrl* CCaptureAudioDlg::Meter(int channel) const { return m_meters[channel == 0 ? 0 : 1]; }

QWidget* CCaptureAudioDlg::Control(int id) const { return findChild<QWidget*>(CaptureId(id)); }

// The row of an entry serves as its device number in OnDriverChanged, so the list must keep the
// order of SoundInputDevices, with nothing sorted, skipped or inserted.
void CCaptureAudioDlg::FillDriverList()
{
    m_drivers->clear();
    for (const sound::SoundInputEntry& entry : sound::SoundInputDevices())
        m_drivers->addItem(QString::fromStdString(entry.name));
}

// Takes over the chosen device, remembers it in the program settings and rebuilds the qualities,
// which also resets the rate and mono. With no row selected the previous device stays.
void CCaptureAudioDlg::OnDriverChanged()
{
    m_recording = 0;
    int32_t const index = m_drivers->currentIndex();
    if (index < 0)
        return;
    m_driverName = sound::SoundInputDeviceName(index);
    m_device = index;
    Settings().RecordDevice = index;
    // Asking the device for its formats may take a moment; the wait cursor lasts until the method
    // returns.
    ui::WaitCursor wait;
    FillQualityList();
    UpdateFormatLine();
}

// Asks the device about two stereo 16-bit formats and derives the list from the answers: 11025 Hz
// decides type 0, 22050 Hz decides types 1 and 3, and type 4 is listed in any case. Types 2 and 5
// are not offered. When no device can be created, type 4 is the sole entry.
void CCaptureAudioDlg::FillQualityList()
{
    m_qualities->clear();
    m_defaultQuality = -1;
    std::unique_ptr<sound::SoundInput> device = sound::CreateSoundInputDevice(m_device);
    bool const elevenStereo = device && device->Supports({ 2, 11025, 16 });
    bool const twentyTwoStereo = device && device->Supports({ 2, 22050, 16 });
    for (int32_t type = 0; type < kQualityTypes; ++type) {
        bool offered = false;
        switch (type) {
        case 0:
            offered = elevenStereo;
            break;
        case 1:
        case 3:
            offered = twentyTwoStereo;
            break;
        case 4:
            offered = true;
            break;
        default:
            break;
        }
        if (!offered)
            continue;
        // The type travels as item data because skipped types shift the rows: with types 0, 1, 3
        // and 4 listed, row 2 is type 3.
        m_qualities->addItem(QString::fromStdString(TableText(61244 + type)), type);
        // The last listed type up to 3 becomes the default, so with both formats supported it is
        // row 2, 44100 Hz. If only type 4 is listed the default stays -1, and OnResetQuality
        // leaves nothing selected.
        if (type <= 3)
            m_defaultQuality = m_qualities->count() - 1;
    }
    OnResetQuality();
}

void CCaptureAudioDlg::OnResetQuality()
{
    m_qualities->setCurrentIndex(m_defaultQuality);
    OnQualityChanged();
}

// Turns the selected row into a rate, or 0 without a selection. Mono is switched off here, so a
// mono choice from the advanced options lasts until the next change of quality or driver.
void CCaptureAudioDlg::OnQualityChanged()
{
    int const index = m_qualities->currentIndex();
    m_rate = index >= 0 ? CaptureQualityRate(m_qualities->itemData(index).toInt()) : 0;
    m_mono = false;
    UpdateFormatLine();
}

void CCaptureAudioDlg::UpdateFormatLine() { m_formatLine->setText(QString::fromStdString(CaptureFormatLine(m_rate, m_mono))); }

// The members are what recording uses; the hidden boxes merely mirror them. The format line is
// rebuilt because it names the channel mode.
void CCaptureAudioDlg::SetOptions(bool normalize, bool mono, bool resample, bool damping)
{
    m_normalize = normalize;
    m_mono = mono;
    m_resample = resample;
    m_damping = damping;
    static_cast<QCheckBox*>(Control(kCaptureNormalize))->setChecked(normalize);
    static_cast<QCheckBox*>(Control(kCaptureMono))->setChecked(mono);
    static_cast<QCheckBox*>(Control(kCaptureResample))->setChecked(resample);
    UpdateFormatLine();
}

void CCaptureAudioDlg::ShowFolder() { m_folderLabel->setText(QString::fromStdString(AbbreviateFolder(m_folder, 42))); }

// Works out the remaining capacity from the free space of the target folder and the current
// format. It runs on the recorder's time callback as well as after changes of folder, so it has to
// cope with an empty folder and an unset rate.
void CCaptureAudioDlg::RefreshStatistics()
{
    int32_t const rate = m_rate ? m_rate : 44100;
    int64_t const free = GetDriveFreeBytes(m_folder);
    // The cast to unsigned char is needed because toupper is undefined for negative char values,
    // which bytes outside ASCII can give. An empty folder yields 0, passed on below as a blank.
    char const drive = m_folder.empty() ? 0 : char(std::toupper(static_cast<unsigned char>(m_folder[0])));
    std::string const capacity = CapacityText(free, rate, m_mono ? kChannelsMono : kChannelsStereo,
        (Settings().Flags & kOption24BitTakes) != 0, drive ? drive : ' ', 25.0);
    // An empty capacity text leaves the previous one standing.
    if (!capacity.empty())
        m_capacity->setText(QString::fromStdString(capacity));
    m_time->setText(QString::fromStdString(TimeCodeText(m_recorder.elapsedMs, 25.0)));
}

void CCaptureAudioDlg::ResetPeakMeters() { ShowPeakLevels(0, 0); }

// Starts a recording, or stops the one that is running. The device is probed before any settings
// change or playback starts, so a failed probe needs no undoing beyond the notice and the
// controls.
void CCaptureAudioDlg::OnRecord()
{
    if (m_recording) {
        m_recorder.StopRecording();
        return;
    }
    ResetPeakMeters();
    EnableControls(true);
    // A device that cannot record is found before anything starts with the
    // recording: nothing plays, and the dialog says why.
    std::string problem;
    if (!ProbeInputDevice(m_device, m_rate ? m_rate : 44100, m_mono ? 1 : 2, problem)) {
        ShowDeviceNotice(problem);
        EnableControls(true);
        return;
    }
    ShowDeviceNotice({});
    // Raised before the recorder starts, so that the Stop button and closing the dialog already
    // treat the recording as running; the failure branch below lowers it again.
    m_recording = 1;
    // Changes this single bit and leaves the other run-time options as they are.
    RunTimeOptionWord() = m_resample ? (RunTimeOptionWord() | kRunTimeFollowSourceRate)
                                     : (RunTimeOptionWord() & ~kRunTimeFollowSourceRate);
    TakeSettings& takes = TheTakeSettings();
    std::string name = m_fileName->text().trimmed().toStdString();
    if (name.empty())
        name = "NEW1.WAV";
    // The last extension is replaced: "song.wav" becomes "song.HDP". For a name without a dot
    // rfind gives npos, and substr then keeps the whole name.
    takes.takeBaseName = name.substr(0, name.rfind('.')) + ".HDP";
    takes.folder = m_folder;
    takes.intoArrangement = m_host && m_host->kind == kProjektSlideshow;

    RecordRequest request;
    request.host = m_host;
    request.device = m_device;
    request.rate = m_rate ? m_rate : 44100;
    request.channelMode = m_mono ? kChannelsMono : kChannelsStereo;
    request.inFile = true;
    m_startedPlayback = false;
    // Playback already running is left alone. m_startedPlayback records whether this dialog
    // started it, so that only then is it stopped again with the recording.
    if (m_playAlong->isChecked() && m_host && m_host->kind == kProjektSlideshow && !ThePlaybackState().playing)
        m_startedPlayback = StartProjektPlayback(m_host, 0) != 0;
    // A failed start is undone in full: playback started just above stops and the controls come
    // back.
    if (!m_recorder.Start(request)) {
        if (m_startedPlayback)
            StopPlayback();
        m_recording = 0;
        EnableControls(true);
        return;
    }
    SetRecordingState(true);
    // The name is read back from the take settings after the start, so the field shows what they
    // hold now rather than what was typed.
    std::string const used = TheTakeSettings().takeBaseName;
    m_fileName->setText(QString::fromStdString(used.substr(0, used.rfind('.')) + ".WAV"));
}

// The recorder's end-of-recording callback. Playback started by OnRecord stops first, then the
// controls are released, and normalizing comes last because it works on the finished take.
void CCaptureAudioDlg::OnRecordingFinished()
{
    m_recording = 0;
    ThePlaybackState().spaceLatch = kLatchIdle;
    if (m_startedPlayback)
        StopPlayback();
    // Cleared so that a later call cannot stop playback someone else has started since.
    m_startedPlayback = false;
    SetRecordingState(false);
    // LastTake may be null, in which case there is nothing to normalize.
    if (ProjektInfo* take = m_recorder.LastTake(); take && m_normalize)
        NormalizeTake(take);
    RefreshStatistics();
}

// Normalizes the whole take by marking it from 0 to its length for the call and then putting the
// user's marked range back.
void CCaptureAudioDlg::NormalizeTake(ProjektInfo* take)
{
    BlockRange const range = take->markedRange;
    take->markedRange.start = 0;
    take->markedRange.end = take->length;
    NormalizeProjekt(take);
    take->markedRange = range;
    if (m_host && m_host->kind == kProjektSlideshow) {
        // The take's samples have changed, so each entry in the host's tracks that uses it as its
        // source is flagged before the redraw. One take can be used by several entries.
        for (ListNode* t = FirstNode(&m_host->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
                if (AsEntry(n)->sourceProjekt == take)
                    AsEntry(n)->flags |= kEntryChanged;
        Shell().RedrawProjekt(m_host);
    }
}

void CCaptureAudioDlg::OnMonitor(bool on)
{
    if (!on) {
        m_recorder.StopMetering();
        return;
    }
    // Metering is refused during a recording or when the device does not start; the box is then
    // unticked. setChecked does not emit clicked, so this handler is not entered again.
    if (m_recording || !m_recorder.StartMetering(m_device, m_rate ? m_rate : 44100))
        static_cast<QCheckBox*>(Control(kCaptureMonitor))->setChecked(false);
}

// Stop is missing from the list in EnableControls and is switched here, opposite to the others.
// While recording it also takes the focus, so the keyboard reaches it directly.
void CCaptureAudioDlg::SetRecordingState(bool on)
{
    EnableControls(!on);
    if (on) {
        setEnabled(true);
        m_stop->setEnabled(true);
        m_stop->setFocus();
    } else {
        m_stop->setEnabled(false);
    }
}

// An empty text hides the notice, which is how OnRecord clears an earlier message once the probe
// succeeds.
void CCaptureAudioDlg::ShowDeviceNotice(const std::string& text)
{
    m_deviceNotice->setText(QString::fromStdString(text));
    m_deviceNotice->setVisible(!text.empty());
}

// Switches the controls that must rest during a recording; id 1 is the OK button. Stop and the
// playback switch are not in the list and keep their state.
void CCaptureAudioDlg::EnableControls(bool on)
{
    for (int id : { int(kCaptureDriverList), int(kCaptureMonitor), int(kCaptureQualityList), int(kCaptureReset),
             int(kCaptureAdvanced), 1, int(kCaptureFileName), int(kCaptureFolderLabel), int(kCaptureFolderButton),
             int(kCaptureRecord) })
        if (QWidget* w = Control(id))
            w->setEnabled(on);
    // Without any input device there is nothing to record from.
    if (sound::SoundInputDevices().empty())
        m_record->setEnabled(false);
}

// Shows the three recording switches in a dialog of their own, preset from the members.
void CCaptureAudioDlg::OnAdvanced()
{
    CMyBeautyDialog advanced(kCaptureAdvancedTemplate, this);
    advanced.setWindowTitle(QStringLiteral("Advanced..."));
    ApplySkinnedDialogLook(advanced);
    auto* layout = new QVBoxLayout(&advanced);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* driver = new QHBoxLayout;
    driver->addWidget(new QLabel(QStringLiteral("Driver:"), &advanced));
    auto* name = new QLabel(QString::fromStdString(m_driverName), &advanced);
    name->setObjectName(CaptureId(1221));
    driver->addWidget(name, 1);
    layout->addLayout(driver);
    layout->addWidget(new QLabel(QStringLiteral("Options:"), &advanced));
    auto* mono = new QCheckBox(QStringLiteral("Mono recording"), &advanced);
    mono->setObjectName(CaptureId(kCaptureMono));
    mono->setChecked(m_mono);
    auto* resample = new QCheckBox(QStringLiteral("Real time resample to project's sample rate"), &advanced);
    resample->setObjectName(CaptureId(kCaptureResample));
    resample->setChecked(m_resample);
    auto* normalize = new QCheckBox(QStringLiteral("Maximum volume after recording (normalize)"), &advanced);
    normalize->setObjectName(CaptureId(kCaptureNormalize));
    normalize->setChecked(m_normalize);
    for (QCheckBox* b : { mono, resample, normalize })
        layout->addWidget(b);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* ok = new QPushButton(QStringLiteral("OK"), &advanced);
    ok->setObjectName(CaptureId(1));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), &advanced);
    cancel->setObjectName(CaptureId(2));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, &advanced, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &advanced, &QDialog::reject);
    // Returns when the dialog has closed. The boxes can still be read below, as the dialog object
    // lives until the end of this method.
    RunDialog(advanced);
    // After OK and Cancel alike the three switches are taken over.
    SetOptions(normalize->isChecked(), mono->isChecked(), resample->isChecked(), false);
}

// Only OK changes the folder. The statistics follow because the capacity depends on the drive,
// while the program settings get the new folder in accept.
void CCaptureAudioDlg::OnChooseFolder()
{
    CDirDialog picker(m_folder, nullptr, 0, this);
    picker.title = TableText(61257);
    if (picker.DoModal() == ::ui::IDOK) {
        m_folder = picker.GetFolderPath();
        ShowFolder();
        RefreshStatistics();
    }
}

void CCaptureAudioDlg::OnVolumeControl()
{
    // The mixer program runs detached from this process; when it cannot be started a message is
    // shown instead.
    if (!QProcess::startDetached(QStringLiteral("pavucontrol"), {}))
        MessageBoxId(61333, 0);
    activateWindow();
}

// Brings the switches up to date and places the dialog whenever it is shown.
void CCaptureAudioDlg::showEvent(QShowEvent* event)
{
    // A slideshow with an entry on at least one track turns playback while recording on; the
    // search ends at the first entry found. Otherwise the stored flag is left as it was.
    bool objects = false;
    if (m_host && m_host->kind == kProjektSlideshow)
        for (ListNode* n = FirstNode(&m_host->tracks); n && !objects; n = NextNode(n))
            objects = FirstTrackEntry(AsTrack(n)) != nullptr;
    if (objects)
        Settings().Flags |= kFlagPlayWhileRecording;
    m_playAlong->setChecked((Settings().Flags & kFlagPlayWhileRecording) != 0);
    CMyBeautyDialog::showEvent(event);
    // Centred across the parent, or the screen without one, and 60 pixels below its top. With a
    // parent at 100 that is 1000 wide, a dialog of 400 goes to x = 400.
    QRect const area = parentWidget() ? parentWidget()->geometry()
                                      : (screen() ? screen()->availableGeometry() : QRect(0, 0, 1024, 768));
    move(area.left() + (area.width() - width()) / 2, area.top() + 60);
    static_cast<QCheckBox*>(Control(kCaptureNormalize))->setChecked(m_normalize);
    RefreshStatistics();
}

// Stops recording and metering before closing and remembers the folder for the next time. The host
// is let go only after the stop, because the end of a recording may still need it to flag and
// redraw entries.
void CCaptureAudioDlg::accept()
{
    if (m_recording)
        m_recorder.StopRecording();
    m_recorder.StopMetering();
    Settings().CaptureDirectory = m_folder;
    CMyBeautyDialog::accept();
    m_host = nullptr;
    if (s_dialog == this)
        s_dialog = nullptr;
    // Deletion waits for the event loop, as this runs inside the click handler of a button the
    // dialog owns.
    deleteLater();
}

// Closes like accept but does not store the chosen folder. CloseAudioCaptureDialog comes through
// here too, so a running recording is stopped on that path as well.
void CCaptureAudioDlg::reject()
{
    if (m_recording)
        m_recorder.StopRecording();
    m_recorder.StopMetering();
    CMyBeautyDialog::reject();
    if (s_dialog == this)
        s_dialog = nullptr;
    deleteLater();
}

CCaptureAudioDlg* TheCaptureDialog() { return s_dialog; }

// Brings the single dialog to the front, creating it if needed. An open dialog keeps the host it
// was made with; `host` and `parent` count only for a new one.
CCaptureAudioDlg* OpenAudioCaptureDialog(ProjektInfo* host, QWidget* parent)
{
    if (!s_dialog) {
        s_dialog = new CCaptureAudioDlg(host, parent);
        // Closing must not delete the object by itself, since accept and reject already schedule
        // that.
        s_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    s_dialog->show();
    s_dialog->raise();
    s_dialog->activateWindow();
    return s_dialog;
}

// A null host closes the dialog whatever project it belongs to; otherwise it closes only if it was
// opened for this host.
void CloseAudioCaptureDialog(ProjektInfo* host)
{
    if (s_dialog && (!host || s_dialog->Host() == host))
        s_dialog->reject();
}

} // namespace vistrel
