/*
 * Runs the record window: it holds the chosen rate, channels and take target, shows capacity, time
 * and levels, and drives one RecordControl. Showing the window connects the controls, loads the
 * settings into them and starts a half-second tick, whose first beat starts metering. OnRecord
 * probes the device, fills the shared take settings and starts the recorder; the recorder reports
 * back through callbacks, and OnRecordingFinished tidies up after a recording. Option switches
 * write straight to the program settings, while rate, channels, mode and position are kept for the
 * next window when this one is accepted. Controls are looked up by number and a missing one is
 * skipped, so a window need not have them all.
 */
#include "audio/RecordDialog.h"

#include "audio/InputDeviceProbe.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/WaveInCaps.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/dialogs/FileTypeFolders.h"
#include "editing/DiskSpace.h"
#include "editing/Markers.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"
#include "platform/sound/SoundInputDevices.h"
#include "resources/StringTable.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include <unistd.h>

namespace vistrel {

namespace {

    QString RecordDialogId(int id) { return QString::number(id); }

    // The position in this table is the rate index, which RecordWindowMemory also keeps between
    // windows. A changed order would give kept indexes and the button table another meaning. Index
    // 2, 44100, is the fallback for a bad index.
    constexpr int32_t kRates[8] = { 22050, 32000, 44100, 48000, 88200, 96000, 11025, 16000 };
    /// The rate buttons and the rate index each stands for.
    constexpr struct {
        int id;
        int32_t index;
    } kRateButtons[8] = { { kRecRate48, 3 }, { kRecRate44, 2 }, { kRecRate32, 1 }, { kRecRate22, 0 },
        { kRecRate16, 7 }, { kRecRate11, 6 }, { kRecRate88, 4 }, { kRecRate96, 5 } };

    /// One level meter of the record window.
    class MeterView final : public QWidget {
    public:
        // Keeps a reference to the meter, not a copy, so the levels that ShowLevels puts into the
        // window's meters are the ones painted here.
        MeterView(RecordLevelMeter& meter, QWidget* parent)
            : QWidget(parent)
            , m_meter(meter)
        {
            setFixedSize(12, 124);
        }

    protected:
        // The meter geometry follows the widget size: the fixed 12 by 124 pixels pass 10 and 122
        // on to the meter.
        void resizeEvent(QResizeEvent*) override { SetupLevelMeter(m_meter, 1, 3, width() - 2, height() - 2, 2); }
        void paintEvent(QPaintEvent*) override
        {
            QPainter painter(this);
            painter.fillRect(rect(), QColor(0x20, 0x20, 0x20));
            DrawLevelMeter(m_meter, painter, true);
        }

    private:
        RecordLevelMeter& m_meter;
    };

    // These outlive a single window, so the next one opens with the settings and the position of
    // the last accepted one.
    RecordWindowMemory s_memory;
    bool s_firstWindow = true;
    QPoint s_keptPosition;

} // namespace

RecordWindowMemory& TheRecordWindowMemory() { return s_memory; }

int32_t RecordRateOfIndex(int32_t index) { return index >= 0 && index < 8 ? kRates[index] : 44100; }

// Applies to typed rates: 4000 becomes 5000 and 96000 becomes 48000. The rate buttons do not pass
// through here and reach 96000.
int32_t ClampTypedRate(int32_t rate) { return std::clamp(rate, 5000, 48000); }

std::string RecordFormatText(int32_t rate, bool mono)
{
    char format[16];
    // Builds the number format first. A rate in whole hundreds gets one decimal, any other three:
    // 44100 gives "44.1 kHz" and 22050 gives "22.050 kHz".
    std::snprintf(format, sizeof format, "%%.%df kHz", rate % 100 ? 3 : 1);
    char khz[32];
    std::snprintf(khz, sizeof khz, format, rate / 1000.0);
    char text[64];
    std::snprintf(text, sizeof text, "%s %s", khz, mono ? "Mono" : "Stereo");
    return text;
}

Rec::Rec(int templateId, QWidget* parent)
    : CMyBeautyDialog(templateId, parent)
{
    setModal(false);
    TheRecordingState().recordingActive = 0;
    TheRecordingState().meteringActive = 0;
    // -1 means not decided yet; OnShowWindow picks file or memory once it can see whether there is
    // a host.
    recordMode = -1;
    // The window is not visible yet, so this sets the two rate fields and leaves the controls
    // alone.
    SetSampleRateIndex(s_memory.rateIndex);
    // A typed rate does not change the index, so index and rate can differ. With index 2 and a
    // kept rate of 37800 the index yields 44100, and the typed 37800 is put back here.
    if (s_memory.rateIndex < 0 || s_memory.rateIndex > 7 || RecordRateOfIndex(s_memory.rateIndex) != s_memory.rate)
        sampleRate = s_memory.rate;
    channelMode = s_memory.channelMode;
    m_recorder.keepForm = 2;
    m_recorder.onFinished = [this] { OnRecordingFinished(); };
    m_recorder.onChooseTakeFile = [this] { ChooseTakeFile(); };
    m_recorder.onLevels = [this](int32_t left, int32_t right) { ShowLevels(left, right); };
    m_recorder.onTime = [this] { RefreshDisplays(); };
    // Metering also starts and stops without a click on "Monitor", so the button is set from here.
    // The blocked signals keep that from passing for a user action.
    m_recorder.onMetering = [this](bool on) {
        if (auto* monitor = qobject_cast<QAbstractButton*>(Control(kRecMonitor))) {
            QSignalBlocker const quiet(monitor);
            monitor->setChecked(on);
        }
    };
    m_tick.setInterval(500);
    // Metering starts on the first beat, not while the window is still being shown. Later beats
    // refresh the displays during a recording.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        if (m_firstTick) {
            m_firstTick = false;
            StartMetering();
        }
        if (m_recorder.Recording())
            RefreshDisplays();
    });
}

// The recorder is a member and is destroyed after this body has run. Its callbacks capture this
// window, so they are cleared first to keep a late call from reaching a window that is half gone.
Rec::~Rec()
{
    m_recorder.onFinished = nullptr;
    m_recorder.onChooseTakeFile = nullptr;
    m_recorder.onLevels = nullptr;
    m_recorder.onTime = nullptr;
    m_recorder.onMetering = nullptr;
}

QWidget* Rec::Control(int id) const { return findChild<QWidget*>(RecordDialogId(id)); }

void Rec::Check(int id, bool on) const
{
    if (auto* b = qobject_cast<QAbstractButton*>(Control(id))) {
        QSignalBlocker const quiet(b);
        b->setChecked(on);
    }
}

// A missing button counts as not checked, so a window without the time limit switch records
// without a limit.
bool Rec::Checked(int id) const
{
    auto* b = qobject_cast<QAbstractButton*>(Control(id));
    return b && b->isChecked();
}

void Rec::Enable(int id, bool on) const
{
    if (QWidget* w = Control(id))
        w->setEnabled(on);
}

// Changes the program settings at once; cancelling the window does not bring the old value back.
void Rec::SetOption(int32_t bit, bool on) { Settings().Flags = on ? (Settings().Flags | bit) : (Settings().Flags & ~bit); }

// Channel 0 is the left meter and 1 the right one. The view belongs to the window as its Qt child;
// m_meterViews just remembers it for repainting.
QWidget* Rec::MakeMeter(int channel)
{
    auto* view = new MeterView(m_meters[channel], this);
    view->setObjectName(RecordDialogId(channel == 0 ? kRecLeftMeter : kRecRightMeter));
    m_meterViews[channel] = view;
    return view;
}

void Rec::ConnectControls()
{
    // showEvent calls this on each show. A second round of connections would make each click act
    // twice.
    if (m_connected)
        return;
    m_connected = true;
    // A control must exist at the first show to be connected; a missing one is passed over without
    // a message.
    auto onClick = [this](int id, auto handler) {
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
            connect(b, &QAbstractButton::clicked, this, handler);
    };
    onClick(kRecMeterButton, [this] {
        if (TheRecordingState().meteringActive)
            StopMetering();
        else {
            // Playback units are closed before metering starts from this button; the "Monitor"
            // switch leaves playback alone.
            CloseAllPlaybackUnits();
            StartMetering(true);
        }
    });
    onClick(kRecMonitor, [this](bool on) {
        if (on)
            StartMetering(true);
        else
            StopMetering();
    });
    onClick(kRecMono, [this] { SetChannelMono(); });
    onClick(kRecStereo, [this] { SetChannelStereo(); });
    onClick(kRecLeftAndRight, [this] { SetChannelLeftAndRight(); });
    for (const auto& button : kRateButtons)
        onClick(button.id, [this, index = button.index] { SetSampleRateIndex(index); });
    onClick(kRecMemory, [this] { SetRecordMode(1); });
    onClick(kRecFile, [this] { SetRecordMode(0); });
    onClick(kRecBits16, [this] { SetOption(kOption24BitTakes, false); RefreshDisplays(); });
    onClick(kRecBits24, [this] { SetOption(kOption24BitTakes, true); RefreshDisplays(); });
    onClick(kRecRecordFlag, [this](bool on) { SetOption(kOptionRecordFlag, on); });
    onClick(kRecSwitch126, [this](bool on) { SetOption(kOptionSwitch126, on); });
    onClick(kRecPlayWhileRecording, [this](bool on) { SetOption(kOptionPlayWhileRecording, on); });
    onClick(kRecIntoArrangement, [this](bool on) {
        SetOption(kOptionRecordIntoArrangement, on);
        Enable(kRecSlideshowPath, on);
        Enable(kRecSlideshowButton, on);
    });
    onClick(kRecResampling, [this](bool on) { SetOption(kOptionRealtimeResampling, on); });
    onClick(kRecMarker, [this] { MarkCursor(); });
    onClick(kRecTakeFileButton, [this] { ChooseTakeFile(); });
    onClick(kRecSlideshowButton, [this] { ChooseSlideshow(); });
    onClick(kRecResetPeaks, [this] {
        for (RecordLevelMeter& m : m_meters)
            ResetLevelMeter(m, true, kRecordBufferFrames);
        for (QWidget* v : m_meterViews)
            if (v)
                v->update();
    });
    onClick(kRecTimeLimitSwitch, [this] { RefreshDisplays(); });
    onClick(kRecProperties, [this] {
        CWaveInCaps caps(Settings().RecordDevice, this);
        RunDialog(caps);
    });
    if (auto* rate = qobject_cast<QLineEdit*>(Control(kRecRateField)))
        connect(rate, &QLineEdit::editingFinished, this, [this, rate] {
            // Text that is not a whole number falls back to the current rate, which SetTypedRate
            // then applies again.
            bool ok = false;
            int32_t const typed = rate->text().trimmed().toInt(&ok);
            SetTypedRate(ok ? typed : sampleRate);
        });
    if (auto* limit = qobject_cast<QLineEdit*>(Control(kRecTimeLimitField)))
        connect(limit, &QLineEdit::editingFinished, this, [this, limit] {
            // hh:mm:ss:ff at 1000 "frames" a second, or plain seconds.
            QStringList const parts = limit->text().trimmed().split(':');
            // "00:01:30:250" gives 90 seconds and 250 ms, so 90250; a plain "90" gives 90000.
            int64_t ms = 0;
            if (parts.size() == 4)
                ms = ((parts[0].toLongLong() * 60 + parts[1].toLongLong()) * 60 + parts[2].toLongLong()) * 1000
                    + parts[3].toLongLong();
            else
                ms = parts.value(0).toLongLong() * 1000;
            // The limit is at least one second, also for text that cannot be read, which counts as
            // 0. The upper bound keeps the value within 32 bits. It goes into the window memory at
            // once, not at accept.
            s_memory.timeLimitMs = int32_t(std::clamp<int64_t>(ms, 1000, INT32_MAX));
            limit->setText(QString::fromStdString(TimeCodeText(s_memory.timeLimitMs, 1000.0)));
            RefreshDisplays();
        });
    if (auto* name = qobject_cast<QLineEdit*>(Control(kRecMarkerName)))
        connect(name, &QLineEdit::editingFinished, this, [this, name] {
            // The text names the marker set last.
            if (!m_lastMarker)
                return;
            // The marker is renamed in place, and snprintf cuts the text to the size of its name
            // field and ends it with a zero.
            std::string const text = name->text().toStdString().substr(0, 28);
            std::snprintf(m_lastMarker->name, sizeof m_lastMarker->name, "%s", text.c_str());
            if (ProjektInfo* arrangement = AudioInputUnitAt(0)->arrangement)
                Shell().RedrawMarkers(arrangement);
        });
    if (auto* devices = qobject_cast<QComboBox*>(Control(kRecDeviceList)))
        connect(devices, &QComboBox::activated, this, [this](int index) {
            // Read before the stops below, which would make it false. The unit still runs on the
            // old device, so recording and metering end before the new index is stored.
            bool const metering = m_recorder.Metering();
            StopRecording();
            m_recorder.StopMetering();
            Settings().RecordDevice = index;
            SetRateControls();
            if (metering)
                StartMetering(true);
        });
}

// An index outside the table becomes 2, which is 44100. Before the window is visible just the two
// fields change; showing it brings the controls up to date.
void Rec::SetSampleRateIndex(int32_t index)
{
    sampleRateIndex = index >= 0 && index < 8 ? index : 2;
    sampleRate = RecordRateOfIndex(sampleRateIndex);
    if (!isVisible())
        return;
    SetRateControls();
    RefreshDisplays();
    Enable(kRecResampling, sampleRate == 32000 || sampleRate == 48000 || sampleRate == 88200 || sampleRate == 96000);
}

// Leaves sampleRateIndex as it is, which is why the window memory holds both index and rate. Below
// 22050 the resampling option is switched off in the settings too, not just greyed out.
void Rec::SetTypedRate(int32_t rate)
{
    sampleRate = ClampTypedRate(rate);
    SetRateControls();
    bool const resampling = sampleRate >= 22050;
    Enable(kRecResampling, resampling);
    if (!resampling) {
        Check(kRecResampling, false);
        SetOption(kOptionRealtimeResampling, false);
    }
    RefreshDisplays();
}

// The mode is set first because SetRateControls checks the channel buttons and writes the format
// text from it. The other two channel setters work the same way.
void Rec::SetChannelMono()
{
    channelMode = kChannelsMono;
    SetRateControls();
    RefreshDisplays();
}

void Rec::SetChannelStereo()
{
    channelMode = kChannelsStereo;
    SetRateControls();
    RefreshDisplays();
}

void Rec::SetChannelLeftAndRight()
{
    channelMode = kChannelsLeftAndRight;
    SetRateControls();
    RefreshDisplays();
}

void Rec::SetRecordMode(int32_t mode)
{
    recordMode = mode ? 1 : 0;
    std::string& name = TheTakeSettings().takeBaseName;
    // The extension of the take name carries the mode: "Take1.HDP" becomes "Take1.RAP" for memory.
    // A name without a dot is kept whole and gets the extension added, because substr then takes
    // everything.
    name = name.substr(0, name.rfind('.')) + (recordMode ? ".RAP" : ".HDP");
    Check(kRecMemory, recordMode == 1);
    Check(kRecFile, recordMode == 0);
    RefreshDisplays();
}

std::string Rec::TakeFolder() const
{
    // The folder the user chose for takes, else the recordings folder of
    // the host slideshow, else of the settings, else the folder of
    // temporary files.
    std::string folder = m_waveFolder.empty() ? GetFileTypeFolder(43, host, nullptr) : m_waveFolder;
    if (folder.empty())
        folder = Settings().HDDirectory;
    // Callers add "/" and a name themselves. "/takes//" becomes "/takes", while a bare "/" is
    // kept.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

void Rec::SetRateControls()
{
    // Compares rates, not indexes, so a typed 48000 lights its button and a typed 37800 matches
    // none.
    for (const auto& button : kRateButtons)
        Check(button.id, RecordRateOfIndex(button.index) == sampleRate);
    Check(kRecMono, channelMode == kChannelsMono);
    Check(kRecStereo, channelMode == kChannelsStereo);
    Check(kRecLeftAndRight, channelMode == kChannelsLeftAndRight);
    std::string const base = TheTakeSettings().takeBaseName;
    // The label shows the wave path of the take, so "Take1.HDP" appears as "Take1.WAV" in the take
    // folder.
    std::string const path = TakeFolder() + "/" + base.substr(0, base.rfind('.')) + ".WAV";
    if (auto* l = qobject_cast<QLabel*>(Control(kRecTakePath)))
        l->setText(QString::fromStdString(path));
    if (auto* l = qobject_cast<QLabel*>(Control(kRecDeviceName)))
        l->setText(QString::fromStdString(sound::SoundInputDeviceName(Settings().RecordDevice)));
    if (auto* l = qobject_cast<QLabel*>(Control(kRecFormatText)))
        l->setText(QString::fromStdString(RecordFormatText(sampleRate, channelMode == kChannelsMono)));
}

// Brings capacity, time, rate and buttons in line with the current state and hands the time limit
// to the recorder. Anything that changes rate, channels, bits, mode or limit calls this
// afterwards.
void Rec::RefreshDisplays()
{
    bool const bits24 = (Settings().Flags & kOption24BitTakes) != 0;
    std::string const folder = TakeFolder();
    // -1 stands for unknown; capacity and time left then keep their previous text.
    int64_t free = -1;
    // Paths here have no drive letters: the capacity shows without one.
    char const drive = 0;
    if (recordMode == 1) {
        // Memory takes: the capacity is what memory leaves.
        if (auto* l = qobject_cast<QLabel*>(Control(kRecCapacityLabel)))
            l->setText(QStringLiteral("Memory capacity:"));
        long const pages = sysconf(_SC_AVPHYS_PAGES);
        long const pageSize = sysconf(_SC_PAGESIZE);
        // Half of the free physical memory is offered: 262144 free pages of 4096 bytes are 1 GiB,
        // of which 512 MiB count.
        free = pages > 0 && pageSize > 0 ? int64_t(pages) * pageSize / 2 : -1;
    } else {
        if (auto* l = qobject_cast<QLabel*>(Control(kRecCapacityLabel)))
            l->setText(QStringLiteral("Disk capacity:"));
        free = GetDriveFreeBytes(folder);
    }
    int64_t const capacity = CapacityMs(free, sampleRate, channelMode, bits24);
    if (free >= 0) {
        if (auto* l = qobject_cast<QLabel*>(Control(kRecCapacity)))
            l->setText(QString::fromStdString(CapacityText(free, sampleRate, channelMode, bits24, drive, 25.0)));
        int32_t const limit = Checked(kRecTimeLimitSwitch) ? s_memory.timeLimitMs : 0;
        int64_t const left = TimeLeftMs(sampleRate, channelMode, bits24, TheRecordingState().recordRatio, 0,
            m_recorder.elapsedMs, capacity, limit);
        if (auto* l = qobject_cast<QLabel*>(Control(kRecTimeLeft)))
            l->setText(QString::fromStdString(TimeCodeText(left, 1000.0)));
    }
    // While the user is typing in the field its text is left alone, since the tick calls this
    // twice a second during a recording.
    if (auto* field = qobject_cast<QLineEdit*>(Control(kRecRateField)); field && !field->hasFocus())
        field->setText(QString::number(sampleRate));
    // Resampling is offered from 22050 up, except at 44100. Otherwise the option is cleared in the
    // settings as well, so a greyed switch cannot leave it on.
    bool const resampling = sampleRate >= 22050 && sampleRate != 44100;
    Enable(kRecResampling, resampling);
    if (!resampling) {
        Check(kRecResampling, false);
        SetOption(kOptionRealtimeResampling, false);
    }
    if (auto* l = qobject_cast<QLabel*>(Control(kRecFormatText)))
        l->setText(QString::fromStdString(RecordFormatText(sampleRate, channelMode == kChannelsMono)));
    if (auto* l = qobject_cast<QLabel*>(Control(kRecTime)))
        l->setText(m_recorder.waitingForSync ? QStringLiteral("Waiting for Sync")
                                             : QString::fromStdString(TimeCodeText(m_recorder.elapsedMs, 1000.0)));
    // The recorder learns of the limit here, so switching it on or off during a recording takes
    // effect at once; 0 means no limit.
    m_recorder.timeLimitMs = Checked(kRecTimeLimitSwitch) ? s_memory.timeLimitMs : 0;
    Enable(kRecRecord, !m_recorder.Recording());
    Enable(kRecStop, m_recorder.Recording());
    Enable(kRecMarker, m_recorder.Recording());
}

void Rec::FillDeviceList()
{
    auto* devices = qobject_cast<QComboBox*>(Control(kRecDeviceList));
    if (!devices)
        return;
    // Refilling the list changes its current entry, which must not look like the user choosing a
    // device.
    QSignalBlocker const quiet(devices);
    devices->clear();
    for (const sound::SoundInputEntry& entry : sound::SoundInputDevices())
        devices->addItem(QString::fromStdString(entry.name));
    int32_t const count = devices->count();
    // A stored device that has since gone falls back to the first one, and the settings keep that.
    // With an empty list the index also becomes 0.
    if (Settings().RecordDevice >= count)
        Settings().RecordDevice = 0;
    devices->setCurrentIndex(Settings().RecordDevice);
}

void Rec::OnShowWindow()
{
    // Decided once per window: with a host the takes go to files, without one the mode of the last
    // accepted window returns. Later shows keep the current mode.
    if (recordMode < 0)
        recordMode = host ? 0 : s_memory.recordMode;
    Check(kRecMemory, recordMode == 1);
    Check(kRecFile, recordMode == 0);
    FillDeviceList();
    int32_t const flags = Settings().Flags;
    Check(kRecBits24, (flags & kOption24BitTakes) != 0);
    Check(kRecBits16, (flags & kOption24BitTakes) == 0);
    Check(kRecSwitch126, (flags & kOptionSwitch126) != 0);
    bool const slideshow = host && host->kind == kProjektSlideshow;
    if (slideshow)
        SetOption(kOptionRecordIntoArrangement, true);
    // Read from the settings again, because the slideshow case above may just have set this bit
    // and the copy in flags does not have it.
    bool const into = (Settings().Flags & kOptionRecordIntoArrangement) != 0;
    Check(kRecIntoArrangement, into);
    Enable(kRecSlideshowPath, into);
    Enable(kRecSlideshowButton, into);
    Check(kRecRecordFlag, (flags & kOptionRecordFlag) != 0);
    if (slideshow) {
        // Playing along needs something to play. The search stops at the first track that has an
        // entry; a slideshow with no objects gets the option switched off and greyed.
        bool objects = false;
        for (ListNode* n = FirstNode(&host->tracks); n && !objects; n = NextNode(n))
            objects = FirstTrackEntry(AsTrack(n)) != nullptr;
        Enable(kRecPlayWhileRecording, objects);
        if (!objects)
            SetOption(kOptionPlayWhileRecording, false);
        if (auto* l = qobject_cast<QLabel*>(Control(kRecSlideshowPath))) {
            std::string folder = host->folder;
            if (!folder.empty() && folder.back() != '/')
                folder += '/';
            l->setText(QString::fromStdString(folder + host->name));
        }
    } else {
        SetOption(kOptionPlayWhileRecording, false);
        Enable(kRecPlayWhileRecording, false);
    }
    std::string& name = TheTakeSettings().takeBaseName;
    name = name.substr(0, name.rfind('.')) + (recordMode ? ".RAP" : ".HDP");
    // Checked late, since both branches above may have cleared the option.
    Check(kRecPlayWhileRecording, (Settings().Flags & kOptionPlayWhileRecording) != 0);
    if (auto* offset = qobject_cast<QLineEdit*>(Control(kRecRecordOffset)))
        offset->setText(QString::number(TheTakeSettings().recordOffset));
    SetRateControls();
    RefreshDisplays();
}

void Rec::showEvent(QShowEvent* event)
{
    // Connecting comes before loading the values, and both before the base class shows the window.
    ConnectControls();
    OnShowWindow();
    CMyBeautyDialog::showEvent(event);
    if (s_firstWindow) {
        s_firstWindow = false;
    } else {
        // Moved after the base class has handled the show, so that the kept position is the one
        // that stays.
        move(s_keptPosition);
    }
    if (auto* limit = qobject_cast<QLineEdit*>(Control(kRecTimeLimitField)))
        limit->setText(QString::fromStdString(TimeCodeText(s_memory.timeLimitMs, 1000.0)));
    m_recorder.elapsedMs = 0;
    if (!m_tick.isActive())
        m_tick.start();
}

// Metering never starts during a recording, which uses the same unit. An unforced call also gives
// way to metering that already runs; a forced one goes through and so takes over a changed device
// or rate.
void Rec::StartMetering(bool forced)
{
    if (m_recorder.Recording())
        return;
    if (!forced && (m_recorder.Metering() || TheRecordingState().meteringActive))
        return;
    for (RecordLevelMeter& m : m_meters)
        ResetLevelMeter(m, false, 1024);
    // Metering the window starts by itself stays quiet about a device that
    // does not open; the user's "Monitor" hears why.
    m_recorder.StartMetering(Settings().RecordDevice, sampleRate, forced);
}

void Rec::StopMetering()
{
    for (RecordLevelMeter& m : m_meters)
        ResetLevelMeter(m, false, 1024);
    m_recorder.StopMetering();
}

// An empty text hides the notice, which is how OnRecord clears an old message once the device
// works. The label is found by name, not by number.
void Rec::ShowDeviceNotice(const std::string& text)
{
    if (auto* notice = findChild<QLabel*>(QStringLiteral("deviceNotice"))) {
        notice->setText(QString::fromStdString(text));
        notice->setVisible(!text.empty());
    }
}

// The order matters: the device is probed first, then playback is settled, then the take settings
// are filled, and the recorder starts last. A failed start undoes the playback begun here and
// frees "Monitor" again.
void Rec::OnRecord()
{
    if (m_recorder.Recording())
        return;
    // A device that cannot record is found before anything starts with the
    // recording: nothing plays, and the window says why. Left and right
    // takes need the two channels of a stereo input.
    {
        bool const metering = m_recorder.Metering();
        // Metering has the input open, so it is stopped before the probe tries the same device. It
        // comes back if the probe fails.
        if (metering)
            m_recorder.StopMetering();
        std::string problem;
        bool const usable = ProbeInputDevice(
            Settings().RecordDevice, sampleRate, channelMode == kChannelsMono ? 1 : 2, problem);
        ShowDeviceNotice(usable ? std::string() : problem);
        if (!usable) {
            if (metering)
                StartMetering(true);
            return;
        }
    }
    Enable(kRecMonitor, false);
    // A host of another kind, such as a wave project, still goes into the request but does not
    // count as an arrangement.
    ProjektInfo* const arrangement = host && host->kind == kProjektSlideshow ? host : nullptr;
    // A reference, not a copy: the test before StartProjektPlayback below must see the state after
    // StopPlayback.
    PlaybackState const& playback = ThePlaybackState();
    playingAtStart = playback.playing && Settings().PlayWhileRecord;
    // The playback cursor is taken before the recorder starts, so it marks where the slideshow
    // stood when recording was asked for.
    startPosition = playingAtStart ? PlaybackUnitAt(0)->cursor : 0;
    if (playback.playing && !playingAtStart)
        StopPlayback();
    for (RecordLevelMeter& m : m_meters)
        ResetLevelMeter(m, false, kRecordBufferFrames);

    TakeSettings& takes = TheTakeSettings();
    takes.folder = TakeFolder();
    takes.intoArrangement = arrangement && (Settings().Flags & kOptionRecordIntoArrangement);
    // Thousands separators are dropped, so "1,500" and "1.500" both give 1500. Text that is not a
    // number gives 0.
    if (auto* offset = qobject_cast<QLineEdit*>(Control(kRecRecordOffset)))
        takes.recordOffset = offset->text().remove(',').remove('.').trimmed().toInt();
    m_recorder.keepForm = arrangement ? (playingAtStart ? 2 : 3) : 2;
    m_startedPlayback = false;
    // Remembers that this recording began the playback, so that OnRecordingFinished ends it. A
    // slideshow the user had started plays on.
    if (!playback.playing && arrangement && (Settings().Flags & kOptionPlayWhileRecording))
        m_startedPlayback = StartProjektPlayback(arrangement, 0) != 0;

    RecordRequest request;
    request.host = host;
    request.device = Settings().RecordDevice;
    request.rate = sampleRate;
    request.channelMode = channelMode;
    request.inFile = recordMode == 0;
    request.framesPerBuffer = kRecordBufferFrames;
    request.bufferCount = kRecordBufferCount;
    if (!m_recorder.Start(request)) {
        if (m_startedPlayback)
            StopPlayback();
        m_startedPlayback = false;
        Enable(kRecMonitor, true);
        return;
    }
    // Comes after the successful start, so a recording that fails does not set the CD going.
    PlayCdTrackAlong();
    // A recording before the window's first tick leaves metering to the
    // stop command.
    m_firstTick = false;
    takePreview = nullptr;
    takeObject = nullptr;
    // The caption carries the number the next marker will get.
    if (auto* marker = qobject_cast<QAbstractButton*>(Control(kRecMarker)))
        marker->setText(QString::fromStdString(FormatTableText(1804, long(AudioInputUnitAt(0)->markerNumber))));
    RefreshDisplays();
}

void Rec::OnStop()
{
    // Read before the stop. OnRecord turned metering off, so as a rule it is started again here;
    // that call is unforced and leaves metering alone if it already runs.
    bool const metered = m_recorder.Metering();
    StopCdTrackAlong();
    StopRecording();
    if (!metered)
        StartMetering();
    RefreshDisplays();
    Enable(kRecMonitor, true);
}

void Rec::StopRecording()
{
    // The typed offset reaches the take settings before the recorder ends the takes, so a value
    // changed during the recording still counts.
    if (auto* offset = qobject_cast<QLineEdit*>(Control(kRecRecordOffset)))
        TheTakeSettings().recordOffset = offset->text().remove(',').remove('.').trimmed().toInt();
    if (m_recorder.Recording())
        m_recorder.StopRecording();
}

void Rec::PlayCdTrackAlong()
{
    if (!(Engine()->recordingWord & kRecordingPlayCdAlong))
        return;
    StopCdTrackAlong();
    // A drive that cannot play the track itself plays it through the sound
    // card, which the slideshow needs when it plays along.
    bool const unitFree = !ThePlaybackState().playing;
    std::string const wave
        = unitFree ? (std::filesystem::path(Settings().HDDirectory) / "CdPreview.wav").string() : std::string();
    // The code here relies on two results: 2 means the track plays through the sound unit and must
    // be stopped there too, and 0 means it does not play.
    int32_t const played = Media().PlayCdTrack(std::string(), wave);
    m_cdThroughUnit = played == 2;
    if (played == 0 && !unitFree)
        Shell().SetStatusText("The CD track does not play along: its drive cannot play it while the slideshow plays.");
}

void Rec::StopCdTrackAlong()
{
    Media().StopCDAudio();
    // Sound unit playback is stopped just when the CD track went through it, so that the slideshow
    // is not cut off. Clearing the flag makes a second call harmless, and OnStop followed by
    // OnRecordingFinished does call twice.
    if (m_cdThroughUnit)
        StopSourcePlayback();
    m_cdThroughUnit = false;
}

// Tidies up after a recording, however it ended. The recorder can end one by itself at the time
// limit, without OnStop, so the CD, the playback and "Monitor" are put right here as well.
void Rec::OnRecordingFinished()
{
    StopCdTrackAlong();
    if (m_startedPlayback)
        StopPlayback();
    m_startedPlayback = false;
    Enable(kRecMonitor, true);
    ProjektInfo* take = m_recorder.LastTake();
    // A kept take ends playing the CD along. After a discard or a retry the flag stays, so the
    // next attempt plays the CD again.
    if (m_recorder.keepAnswer == 1)
        Engine()->recordingWord &= ~kRecordingPlayCdAlong;
    takePreview = take;
    takeObject = nullptr;
    // Looks through the tracks for the object made from this take. The loops do not stop at a
    // match, so with several the last one is used.
    if (take && host && host->kind == kProjektSlideshow)
        for (ListNode* t = FirstNode(&host->tracks); t; t = NextNode(t))
            for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n))
                if (AsEntry(n)->sourceProjekt == take)
                    takeObject = AsEntry(n);
    if (take) {
        // The new take gets a cursor entry at its start and one at its end, and its marked range
        // covers its full length.
        NewCursorEntry(take, 0, "S", nullptr);
        NewCursorEntry(take, take->length, "E", nullptr);
        take->markedRange.start = 0;
        take->markedRange.end = take->length;
    }
    m_recorder.elapsedMs = 0;
    OnTakeReady();
    RefreshDisplays();
    // "Retry take": a new recording at once.
    if (m_recorder.keepAnswer == 3)
        QTimer::singleShot(0, this, [this] { OnRecord(); });
}

void Rec::EnableFormatControls()
{
    for (int id : { kRecMono, kRecStereo, kRecLeftAndRight, kRecMemory, kRecFile, kRecBits16, kRecBits24 })
        Enable(id, true);
    for (const auto& button : kRateButtons)
        Enable(button.id, true);
}

// Asks for a take name until the user cancels or settles on one. Refusing to overwrite an existing
// wave file restores the old folder and name and asks again; cancelling restores them and leaves.
void Rec::ChooseTakeFile()
{
    bool const metering = m_recorder.Metering();
    if (metering)
        m_recorder.StopMetering();
    TakeSettings& takes = TheTakeSettings();
    std::string const oldFolder = TakeFolder();
    std::string const oldName = takes.takeBaseName;
    bool const memory = recordMode == 1;
    for (;;) {
        std::string folder = TakeFolder();
        // The file dialog deals in .WAV names while the settings hold .HDP: "Take1.HDP" is offered
        // as "Take1.WAV", and its stem is turned back into "Take1.HDP" below.
        std::string name = takes.takeBaseName.substr(0, takes.takeBaseName.rfind('.')) + (memory ? ".RAP" : ".WAV");
        std::string chosen;
        std::string const filter = res::LoadString(memory ? 1843 : 1845).value_or("");
        if (!FileDialogWithFilter(chosen, -1, &folder, &name, filter.c_str(), false, 0)) {
            m_waveFolder = oldFolder;
            takes.takeBaseName = oldName;
            break;
        }
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        m_waveFolder = folder;
        std::string stem = std::filesystem::path(name).stem().string();
        takes.takeBaseName = stem + (memory ? ".RAP" : ".HDP");
        // The consent belongs to one file, so each newly chosen name starts without it.
        takes.overwriteConfirmed = false;
        std::error_code ec;
        std::filesystem::path const file = std::filesystem::path(folder) / (stem + ".WAV");
        // The question comes up for file takes whose wave exists and which do not belong to an
        // open take project. The error code form of exists() returns false on failure instead of
        // throwing.
        if (!memory && !FindOpenTakeProjekt(takes.takeBaseName, folder) && std::filesystem::exists(file, ec)) {
            std::string const question = FormatTableText(2073, file.c_str());
            if (TwoRequesterText(question.c_str(), 2074, 1948) != 1) {
                // Back to where the user started, and the question again.
                m_waveFolder = oldFolder;
                takes.takeBaseName = oldName;
                continue;
            }
            takes.overwriteConfirmed = true;
        }
        // The takes recorded so far stay where they are; a wave project
        // that was the host is let go, so the takes go into the new file.
        takePreview = nullptr;
        takeObject = nullptr;
        if (host && host->kind == kProjektWave)
            host = nullptr;
        EnableFormatControls();
        break;
    }
    SetRateControls();
    RefreshDisplays();
    if (metering)
        StartMetering(true);
}

void Rec::ChooseSlideshow()
{
    bool const metering = m_recorder.Metering();
    if (metering)
        m_recorder.StopMetering();
    bool const slideshowHost = host && host->kind == kProjektSlideshow;
    std::string folder = slideshowHost ? std::string(host->folder) : s_memory.slideshowFolder;
    std::string name = slideshowHost ? std::string(host->name) : s_memory.slideshowName;
    std::string chosen;
    std::string const filter = res::LoadString(1844).value_or("");
    if (FileDialogWithFilter(chosen, -1, &folder, &name, filter.c_str(), true, 0)) {
        while (folder.size() > 1 && folder.back() == '/')
            folder.pop_back();
        // With a slideshow as host the choice does not replace the host; after a question it can
        // set the take folder. Without one, folder and name are remembered for later.
        if (slideshowHost) {
            if (TwoRequesterId(687, 1827, 1948) == 1)
                m_waveFolder = folder;
        } else {
            s_memory.slideshowFolder = folder;
            s_memory.slideshowName = name;
            EnableFormatControls();
        }
        if (auto* l = qobject_cast<QLabel*>(Control(kRecSlideshowPath)))
            l->setText(QString::fromStdString(chosen));
        SetRateControls();
        RefreshDisplays();
    }
    StartMetering(true);
}

void Rec::MarkCursor()
{
    if (!m_recorder.Recording())
        return;
    AudioInputUnit* unit = AudioInputUnitAt(0);
    std::string text;
    if (auto* name = qobject_cast<QLineEdit*>(Control(kRecMarkerName)))
        text = name->text().toStdString().substr(0, 24);
    char name[64];
    // A marker number of 3 and the text "Verse" give "3 Verse". The text was cut to 24 characters,
    // so the buffer has room for the number as well.
    std::snprintf(name, sizeof name, "%ld %s", long(unit->markerNumber), text.c_str());
    // The same marker goes into each active take at its current end and, below, into the
    // slideshow. m_lastMarker ends up as the last one made, and that is the one the name field
    // renames.
    for (UnitTake& take : unit->takes)
        if (take.active && take.projekt)
            if (PlayListEntry* marker = NewCursorEntry(take.projekt, take.takeEnd, name, nullptr))
                m_lastMarker = marker;
    if (unit->arrangement) {
        // The slideshow position is the start of the recording there plus the frames recorded:
        // 44100 and 22050 give 66150.
        if (PlayListEntry* marker = NewCursorEntry(unit->arrangement, unit->arrangementStart + int32_t(unit->framesRecorded), name, nullptr))
            m_lastMarker = marker;
        Shell().RedrawMarkers(unit->arrangement);
    }
    // Counted up after the markers are named, so takes and slideshow share one number and the
    // button shows the next.
    ++unit->markerNumber;
    if (auto* marker = qobject_cast<QAbstractButton*>(Control(kRecMarker)))
        marker->setText(QString::fromStdString(FormatTableText(1804, long(unit->markerNumber))));
}

void Rec::ShowLevels(int32_t left, int32_t right)
{
    UpdateLevelMeter(m_meters[0], left);
    UpdateLevelMeter(m_meters[1], right);
    for (QWidget* v : m_meterViews)
        if (v)
            v->update();
}

void Rec::accept()
{
    // Forgotten before the stop, which may discard the takes and their markers with them.
    m_lastMarker = nullptr;
    StopRecording();
    Enable(kRecMono, true);
    Enable(kRecRate44, true);
    Enable(kRecFile, true);
    Enable(kRecPlayWhileRecording, true);
    if (Checked(kRecLeftAndRight))
        s_memory.channelMode = kChannelsLeftAndRight;
    if (Checked(kRecStereo))
        s_memory.channelMode = kChannelsStereo;
    if (Checked(kRecMono))
        s_memory.channelMode = kChannelsMono;
    // Must follow StopRecording, because the recorder can start metering again when a recording
    // ends.
    m_recorder.StopMetering();
    s_keptPosition = pos();
    // A window that was accepted before its mode was decided is remembered as recording to files.
    s_memory.recordMode = recordMode < 0 ? 0 : recordMode;
    s_memory.rateIndex = sampleRateIndex;
    s_memory.rate = sampleRate;
    ThePlaybackState().spaceLatch = kLatchIdle;
    m_tick.stop();
    CMyBeautyDialog::accept();
}

// Stops the same work as accept() but leaves mode, rate, channels and position in the window
// memory as they were.
void Rec::reject()
{
    StopRecording();
    m_recorder.StopMetering();
    m_tick.stop();
    CMyBeautyDialog::reject();
}

} // namespace vistrel
