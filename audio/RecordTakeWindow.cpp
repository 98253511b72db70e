/*
 * Builds the record window on top of Rec, shows the last take in a view and lets the user play,
 * normalise or trim it before OK keeps it or Cancel removes it from the slideshow. The constructor
 * creates the controls under their ids, then ConnectControls lets the base class hook its own
 * handlers to them. At most one window is registered in s_window, which the open, close, key and
 * stop-request functions all go through. OK and Cancel pressed during a recording only stop it;
 * pressed again they close the window, which then deletes itself.
 */
#include "audio/RecordTakeWindow.h"

#include "audio/DestructiveProcessing.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/TakeView.h"
#include "controls/TU_Menu.h"
#include "controls/dialogs/DialogLook.h"
#include "editing/RangeCommands.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/ShellService.h"
#include "engine/wave/WaveFile.h"
#include "platform/sound/SoundInputDevices.h"
#include "resources/MenuResources.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace vistrel {

namespace {

    QString TakeWindowId(int id) { return QString::number(id); }

    // The open record window, or null. OpenRecordWindow sets it; accept, reject and the destructor
    // clear it, so code outside the class has to test it before each use.
    CRecordTavu* s_window = nullptr;

    /// 'N' and 'S' while the record window is open.
    class RecordKeyFilter final : public QObject {
    protected:
        bool eventFilter(QObject* watched, QEvent* event) override { return RecordDialogKeys(watched, event); }
    };
    // One filter on the application object, created by the first window and removed by the
    // destructor once no window is registered.
    RecordKeyFilter* s_keys = nullptr;

    /// Object flag: the object's source range was fitted to a kept take.
    constexpr int32_t kEntryTakeFitted = 0x40;

} // namespace

CRecordTavu::CRecordTavu(ProjektInfo* projectHost, QWidget* parent)
    : Rec(kRecordWindowTemplate, parent)
{
    host = projectHost;
    setWindowTitle(QStringLiteral("Audio Record"));
    ApplySkinnedDialogLook(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);
    // With auto-default off, Enter pressed in one of the text fields does not click a button of
    // the dialog.
    auto button = [this](const char* text, int id, QWidget* parentWidget = nullptr) {
        auto* b = new QPushButton(QString::fromUtf8(text), parentWidget ? parentWidget : this);
        b->setObjectName(TakeWindowId(id));
        b->setAutoDefault(false);
        return b;
    };
    auto label = [this](const char* text, int id = -1, QWidget* parentWidget = nullptr) {
        auto* l = new QLabel(QString::fromUtf8(text), parentWidget ? parentWidget : this);
        // Labels without an id get no object name, so they cannot be looked up as controls; they
        // are plain captions.
        if (id >= 0)
            l->setObjectName(TakeWindowId(id));
        return l;
    };

    // Input.
    auto* input = new QHBoxLayout;
    input->addWidget(label("Input:"));
    auto* devices = new QComboBox(this);
    devices->setObjectName(TakeWindowId(kRecDeviceList));
    devices->setMinimumWidth(200);
    input->addWidget(devices, 1);
    input->addWidget(button("Devices \xE2\x96\xBE", kRecDeviceMenu));
    input->addWidget(button("Properties", kRecProperties));
    auto* monitor = new QCheckBox(QStringLiteral("Monitor"), this);
    monitor->setObjectName(TakeWindowId(kRecMonitor));
    input->addWidget(monitor);
    layout->addLayout(input);

    auto* middle = new QHBoxLayout;
    // Format.
    auto* format = new QGroupBox(QStringLiteral("Format"), this);
    auto* formatGrid = new QGridLayout(format);
    auto radio = [format](const char* text, int id) {
        auto* r = new QRadioButton(QString::fromUtf8(text), format);
        r->setObjectName(TakeWindowId(id));
        // The radio buttons share the group box as parent, and Qt would treat them as one
        // exclusive group: choosing a rate would clear the channel mode. With this off, code has
        // to clear the other buttons of a choice itself.
        r->setAutoExclusive(false);
        return r;
    };
    formatGrid->addWidget(radio("Mono", kRecMono), 0, 0);
    formatGrid->addWidget(radio("Stereo", kRecStereo), 0, 1);
    formatGrid->addWidget(radio("Left and right", kRecLeftAndRight), 0, 2, 1, 2);
    const struct {
        const char* text;
        int id;
    } rates[8] = { { "11 kHz", kRecRate11 }, { "16 kHz", kRecRate16 }, { "22 kHz", kRecRate22 },
        { "32 kHz", kRecRate32 }, { "44.1 kHz", kRecRate44 }, { "48 kHz", kRecRate48 }, { "88.2 kHz", kRecRate88 },
        { "96 kHz", kRecRate96 } };
    // Four rates a row below the channel modes: i = 5 (48 kHz) lands in row 2, column 1.
    for (int i = 0; i < 8; ++i)
        formatGrid->addWidget(radio(rates[i].text, rates[i].id), 1 + i / 4, i % 4);
    formatGrid->addWidget(label("Rate:", -1, format), 3, 0);
    auto* rateField = new QLineEdit(format);
    rateField->setObjectName(TakeWindowId(kRecRateField));
    rateField->setMaximumWidth(80);
    formatGrid->addWidget(rateField, 3, 1);
    auto* resampling = new QCheckBox(QStringLiteral("Realtime resampling to slideshow sample rate"), format);
    resampling->setObjectName(TakeWindowId(kRecResampling));
    formatGrid->addWidget(resampling, 4, 0, 1, 4);
    formatGrid->addWidget(radio("16 bit", kRecBits16), 5, 0);
    formatGrid->addWidget(radio("24 bit", kRecBits24), 5, 1);
    formatGrid->addWidget(radio("In memory", kRecMemory), 5, 2);
    formatGrid->addWidget(radio("In a file", kRecFile), 5, 3);
    middle->addWidget(format, 1);

    // Levels and times.
    auto* levels = new QGroupBox(QStringLiteral("Levels"), this);
    auto* levelGrid = new QGridLayout(levels);
    levelGrid->addWidget(MakeMeter(0), 0, 0, 4, 1);
    levelGrid->addWidget(MakeMeter(1), 0, 1, 4, 1);
    levelGrid->addWidget(label("Time:", -1, levels), 0, 2);
    levelGrid->addWidget(label("00:00:00:000", kRecTime, levels), 0, 3);
    levelGrid->addWidget(label("Time left:", -1, levels), 1, 2);
    levelGrid->addWidget(label("", kRecTimeLeft, levels), 1, 3);
    levelGrid->addWidget(label("Disk capacity:", kRecCapacityLabel, levels), 2, 2);
    levelGrid->addWidget(label("", kRecCapacity, levels), 2, 3);
    levelGrid->addWidget(label("", kRecFormatText, levels), 3, 2);
    levelGrid->addWidget(button("Reset Pk.", kRecResetPeaks, levels), 3, 3);
    auto* limit = new QCheckBox(QStringLiteral("Time limit"), levels);
    limit->setObjectName(TakeWindowId(kRecTimeLimitSwitch));
    levelGrid->addWidget(limit, 4, 2);
    auto* limitField = new QLineEdit(levels);
    limitField->setObjectName(TakeWindowId(kRecTimeLimitField));
    levelGrid->addWidget(limitField, 4, 3);
    levelGrid->addWidget(label("", kRecDeviceName, levels), 5, 0, 1, 4);
    middle->addWidget(levels, 1);
    layout->addLayout(middle);

    // Take and slideshow.
    auto* take = new QGroupBox(QStringLiteral("Take"), this);
    auto* takeGrid = new QGridLayout(take);
    takeGrid->addWidget(label("", kRecTakePath, take), 0, 0, 1, 3);
    takeGrid->addWidget(button("Take file...", kRecTakeFileButton, take), 0, 3);
    auto* play = new QCheckBox(QStringLiteral("Playback while recording"), take);
    play->setObjectName(TakeWindowId(kRecPlayWhileRecording));
    takeGrid->addWidget(play, 1, 0);
    auto* into = new QCheckBox(QStringLiteral("Record into the slideshow"), take);
    into->setObjectName(TakeWindowId(kRecIntoArrangement));
    takeGrid->addWidget(into, 1, 1);
    takeGrid->addWidget(label("", kRecSlideshowPath, take), 2, 0, 1, 3);
    takeGrid->addWidget(button("Slideshow...", kRecSlideshowButton, take), 2, 3);
    takeGrid->addWidget(label("Record offset:", -1, take), 3, 0);
    auto* offset = new QLineEdit(take);
    offset->setObjectName(TakeWindowId(kRecRecordOffset));
    offset->setMaximumWidth(90);
    takeGrid->addWidget(offset, 3, 1);
    takeGrid->setColumnStretch(2, 1);
    layout->addWidget(take);

    // Transport and markers.
    auto* transport = new QHBoxLayout;
    transport->addWidget(button("Record", kRecRecord));
    transport->addWidget(button("Stop", kRecStop));
    transport->addSpacing(16);
    transport->addWidget(button("Mark cursor 1", kRecMarker));
    auto* markerName = new QLineEdit(this);
    markerName->setObjectName(TakeWindowId(kRecMarkerName));
    markerName->setPlaceholderText(QStringLiteral("marker text"));
    transport->addWidget(markerName, 1);
    layout->addLayout(transport);
    // Why nothing can be recorded, in the window's own layout; hidden while
    // all is well.
    auto* notice = new QLabel(this);
    // ShowDeviceNotice depends on this exact name; a renamed label would no longer receive the
    // text.
    notice->setObjectName(QStringLiteral("deviceNotice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: #FF6060;"));
    notice->hide();
    layout->addWidget(notice);

    // The take view and its commands.
    m_view = new TakeView(this);
    layout->addWidget(m_view, 1);
    auto* viewRow = new QHBoxLayout;
    viewRow->addWidget(button("Play take", kRecPlayTake));
    viewRow->addWidget(button("Play slideshow", kRecPlayHost));
    viewRow->addWidget(button("Zoom +", kRecZoomIn));
    viewRow->addWidget(button("Zoom \xE2\x88\x92", kRecZoomOut));
    viewRow->addWidget(button("Normalise", kRecNormalise));
    viewRow->addWidget(button("Keep range...", kRecKeepRange));
    viewRow->addStretch(1);
    layout->addLayout(viewRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* ok = button("OK", 1);
    QPushButton* cancel = button("Cancel", 2);
    ok->setMinimumWidth(88);
    cancel->setMinimumWidth(88);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    // The static casts hold because the `button` helper above made each of these ids a
    // QPushButton. An id moved to another kind of widget must change here as well. The lambdas
    // call the virtual handlers, so an override in a deriving class is the one that runs.
    connect(static_cast<QPushButton*>(Control(kRecRecord)), &QPushButton::clicked, this, [this] { OnRecord(); });
    connect(static_cast<QPushButton*>(Control(kRecStop)), &QPushButton::clicked, this, [this] { OnStop(); });
    connect(static_cast<QPushButton*>(Control(kRecPlayTake)), &QPushButton::clicked, this, [this] { OnPlayTake(); });
    connect(static_cast<QPushButton*>(Control(kRecPlayHost)), &QPushButton::clicked, this, [this] { OnPlayHost(); });
    connect(static_cast<QPushButton*>(Control(kRecZoomIn)), &QPushButton::clicked, this, [this] { OnZoom(true); });
    connect(static_cast<QPushButton*>(Control(kRecZoomOut)), &QPushButton::clicked, this, [this] { OnZoom(false); });
    connect(static_cast<QPushButton*>(Control(kRecNormalise)), &QPushButton::clicked, this, [this] { OnNormalise(); });
    connect(static_cast<QPushButton*>(Control(kRecKeepRange)), &QPushButton::clicked, this, [this] { OnKeepRange(); });
    connect(static_cast<QPushButton*>(Control(kRecDeviceMenu)), &QPushButton::clicked, this, [this] { OnDeviceMenu(); });
    connect(ok, &QPushButton::clicked, this, [this] { accept(); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    // The slideshow is redrawn only when the take has become an object in it; otherwise a new
    // range in the view changes nothing there.
    m_view->onRangeChanged = [this] {
        if (host && takeObject)
            Shell().RedrawProjekt(host);
    };
    // Fires once, a second after OnRecord was called during a stop, and calls OnRecord again. If
    // the stop is still going on, OnRecord simply starts the timer anew.
    m_retry.setSingleShot(true);
    m_retry.setInterval(1000);
    connect(&m_retry, &QTimer::timeout, this, [this] { OnRecord(); });
    // Has to follow the creation of all controls: a control that does not exist yet counts as left
    // out, and its feature would stay unconnected.
    ConnectControls();

    if (!s_keys) {
        s_keys = new RecordKeyFilter;
        qApp->installEventFilter(s_keys);
    }
}

CRecordTavu::~CRecordTavu()
{
    // s_window is cleared first because the test below reads it. When a new window was opened
    // before this one's deferred deletion ran, s_window points to the new one; it is then left
    // alone, and the key filter stays installed for it.
    if (s_window == this)
        s_window = nullptr;
    if (s_keys && !s_window) {
        qApp->removeEventFilter(s_keys);
        delete s_keys;
        s_keys = nullptr;
    }
}

void CRecordTavu::OnRecord()
{
    // `stopping` is set only while OnStop runs, so this branch catches a record command that
    // arrives in the middle of a stop. The command is postponed, not lost.
    if (stopping) {
        m_retry.start();
        return;
    }
    Rec::OnRecord();
}

void CRecordTavu::OnStop()
{
    // Both marks must be up before Rec::OnStop and down after it: `stopping` holds back OnRecord,
    // and commandState is 1 for the length of the call. Going back to 0 also clears a command that
    // RecordStopRequest may have left there.
    stopping = true;
    Recorder().commandState = 1;
    Rec::OnStop();
    Recorder().commandState = 0;
    stopping = false;
}

void CRecordTavu::StopRecording() { Rec::StopRecording(); }

void CRecordTavu::OnTakeReady()
{
    // takePreview is null when the recording left no take; the view is then given null, as reject
    // does too.
    m_view->SetTake(takePreview);
}

void CRecordTavu::OnPlayTake()
{
    // The button works as a toggle on the program's playback as a whole: if anything is playing,
    // even the slideshow, a press stops it instead of starting the take.
    if (!ThePlaybackState().playing && takePreview)
        StartProjektPlayback(takePreview, 0);
    else
        StopPlayback();
}

void CRecordTavu::OnPlayHost()
{
    if (!ThePlaybackState().playing && host)
        StartProjektPlayback(host, 0);
    else
        StopPlayback();
}

void CRecordTavu::OnZoom(bool in)
{
    if (in)
        m_view->ZoomIn();
    else
        m_view->ZoomOut();
}

void CRecordTavu::OnNormalise()
{
    if (!takePreview)
        return;
    // The user's range is set aside so that the marked range spans the whole take while
    // NormalizeProjekt runs, and is put back afterwards. Without the restore, a later OK would no
    // longer trim to what the user had marked.
    BlockRange const range = takePreview->markedRange;
    takePreview->markedRange.start = 0;
    takePreview->markedRange.end = takePreview->length;
    NormalizeProjekt(takePreview);
    takePreview->markedRange = range;
    m_view->Reload();
    if (host && host->kind == kProjektSlideshow) {
        // The samples changed but the object did not, so it has to be flagged by hand before the
        // slideshow is redrawn.
        if (takeObject)
            takeObject->flags |= kEntryChanged;
        Shell().RedrawProjekt(host);
    }
}

void CRecordTavu::OnKeepRange()
{
    // When ExtractRange reports failure, nothing is reloaded or exported.
    if (!takePreview || !ExtractRange(takePreview))
        return;
    m_view->Reload();
    ExportWaveFile(takePreview, nullptr, std::string());
}

void CRecordTavu::BuildDeviceMenu(TU_Menu& menu) const
{
    // The resource is registered on the first call only; later calls find it by its id. It holds
    // just an empty popup, since the device entries are appended to each new menu below.
    if (!res::FindMenuResource(kDeviceMenuId))
        res::RegisterMenuResource({ kDeviceMenuId, { res::MenuPopup("IN devices", {}) } });
    menu.LoadMenu(kDeviceMenuId, "bitmaps\\menu.bmp", 1);
    menu.SetBackColors(0x673938, 0x3EA4FF);
    menu.SetTextColors(0xFFFFFF, 0);
    gdi::LogFont font;
    font.height = -11;
    font.weight = 400;
    font.faceName = "Arial";
    menu.SetFontHeights(11, 11);
    menu.SetFont(font);
    auto* devices = qobject_cast<QComboBox*>(Control(kRecDeviceList));
    int const count = devices ? std::min(devices->count(), kMaxDeviceMenuEntries) : 0;
    // The command id carries the row of the device list: row 2 becomes kDeviceMenuFirst + 2, and
    // OnDeviceCommand subtracts the base again. Rows from kMaxDeviceMenuEntries on are left out,
    // so ids stay inside the range that OnDeviceCommand accepts.
    for (int n = 0; n < count; ++n)
        menu.AppendItem(kDeviceMenuFirst + uint32_t(n), devices->itemText(n).toStdString(),
            MF_OWNERDRAW | (n == devices->currentIndex() ? MF_CHECKED : 0));
}

void CRecordTavu::OnDeviceMenu()
{
    QWidget* anchor = Control(kRecDeviceMenu);
    if (!anchor)
        return;
    TU_Menu menu;
    BuildDeviceMenu(menu);
    QPoint const at = anchor->mapToGlobal(QPoint(0, anchor->height()));
    // exec waits until the menu closes and returns null when nothing was chosen. The local `menu`
    // outlives the call, so the action can still be matched to its item.
    if (QAction* chosen = menu.Menu().exec(at))
        if (const TU_Menu::Item* item = menu.ItemOfAction(chosen))
            OnDeviceCommand(item->id);
}

void CRecordTavu::OnDeviceCommand(uint32_t command)
{
    // Done in signed numbers, so a command below kDeviceMenuFirst turns negative and is refused
    // below rather than wrapping to a large row.
    int const n = int(command) - int(kDeviceMenuFirst);
    auto* devices = qobject_cast<QComboBox*>(Control(kRecDeviceList));
    if (n < 0 || n >= kMaxDeviceMenuEntries || !devices || n >= devices->count())
        return;
    // Read before StopMetering, which would make the answer false. Recording and metering both end
    // before the device changes, and metering comes back only if it was running.
    bool const metering = Recorder().Metering();
    StopRecording();
    StopMetering();
    Settings().RecordDevice = n;
    devices->setCurrentIndex(n);
    OnShowWindow();
    if (metering)
        StartMetering(true);
}

void CRecordTavu::accept()
{
    StopPlayback();
    // The first OK during a recording only ends it and leaves the window open, so the user can
    // look at the take and mark a range. A second OK goes on to close.
    if (Recorder().Recording()) {
        OnStop();
        return;
    }
    Rec::StopRecording();
    // Read after StopRecording, since that call may still settle whether there is a take.
    ProjektInfo* take = takePreview;
    // Trims only for a range that is not empty and leaves something out: of 10000 samples, 2000 to
    // 10000 is trimmed, while 0 to 10000 or 500 to 500 leaves the take whole.
    if (take && take->markedRange.end > take->markedRange.start
        && (take->markedRange.start > 0 || take->markedRange.end < take->length)) {
        PlayListEntry* object = takeObject;
        int32_t const s = take->markedRange.start;
        int32_t const e = take->markedRange.end;
        // The object plays only the kept part while the rest goes.
        if (object) {
            // If ExtractRange then fails, the object keeps this range and still plays just the
            // marked part of the untrimmed take.
            object->sourceStart = s;
            object->sourceEnd = e;
        }
        if (ExtractRange(take) && object) {
            int32_t const hostRate = host && host->rate > 0 ? host->rate : take->rate;
            // The kept samples now begin at 0 in the take, so the old offsets would point to the
            // wrong place and are replaced by the full new length.
            object->sourceStart = 0;
            object->sourceEnd = take->length;
            // Converts the take's length to the host's rate: 88200 samples at 44100 become 96000
            // at 48000. That product exceeds 32 bits, hence the int64_t, and std::max keeps a rate
            // of 0 from dividing by zero.
            object->end = object->start + int32_t(int64_t(take->length) * hostRate / std::max(1, take->rate));
            object->flags |= kEntryTakeFitted;
            if (host)
                Shell().RedrawProjekt(host);
        }
    }
    Rec::accept();
    if (s_window == this)
        s_window = nullptr;
    // Deletion waits for the event loop because this may be running inside a click handler of one
    // of the window's own buttons.
    deleteLater();
}

void CRecordTavu::reject()
{
    StopPlayback();
    // As with OK, the first call during a recording only stops it, and the window stays open until
    // reject is called again. The base version is called directly, so `stopping` and commandState
    // are not touched here.
    if (Recorder().Recording()) {
        Rec::OnStop();
        return;
    }
    // The take recorded into the slideshow goes again: its object leaves
    // the slideshow and the take project is emptied.
    if (host && host->kind == kProjektSlideshow && takePreview) {
        if (takeObject) {
            // Removing an object needs its track, so all tracks are searched for it. takeObject is
            // only compared, not followed, so an object that has already left the slideshow is
            // simply not found. The return leaves both loops at once, before NextEntry could be
            // called on the removed object.
            [this] {
                for (ListNode* t = FirstNode(&host->tracks); t; t = NextNode(t))
                    for (PlayListEntry* o = FirstTrackEntry(AsTrack(t)); o; o = NextEntry(o))
                        if (o == takeObject) {
                            RemoveObjectFromTrack(AsTrack(t), o);
                            return;
                        }
            }();
            takeObject = nullptr;
            Shell().RedrawProjekt(host);
        }
        for (ListNode* t = FirstNode(&takePreview->tracks); t; t = NextNode(t))
            SetSampleSize(takePreview, AsTrack(t), 0);
        takePreview->length = 0;
        // The view lets go of the take before the pointer is cleared, so it does not go on showing
        // the emptied project.
        m_view->SetTake(nullptr);
        takePreview = nullptr;
    }
    Rec::reject();
    if (s_window == this)
        s_window = nullptr;
    deleteLater();
}

CRecordTavu* TheRecordTakeWindow() { return s_window; }

QWidget* RecordWindowWidget() { return s_window; }

CRecordTavu* OpenRecordWindow(ProjektInfo* project, QWidget* parent)
{
    Settings().Flags &= ~(0x4 | 0x8);
    // If a window already exists, `project` and `parent` are ignored: it keeps the host it was
    // created with and is only brought to the front or shown again.
    if (!s_window) {
        SetRecordStopRequest(RecordStopRequest);
        s_window = new CRecordTavu(project, parent);
        // Closing must not delete the window by itself, because accept and reject already do so
        // through deleteLater.
        s_window->setAttribute(Qt::WA_DeleteOnClose, false);
    }
    if (s_window->isVisible()) {
        s_window->raise();
        s_window->activateWindow();
    } else {
        s_window->show();
    }
    return s_window;
}

void CloseRecorder()
{
    if (s_window) {
        // Metering ends before reject. s_window may be null once reject returns, so nothing may
        // use it after that line.
        s_window->StopMetering();
        s_window->reject();
    }
}

void CloseRecorderForProjekt(ProjektInfo* project)
{
    // A null project matches whatever window is open; otherwise only the window recording for that
    // project is closed.
    if (s_window && (!project || s_window->host == project)) {
        s_window->StopMetering();
        s_window->reject();
    }
}

// Sees the events of the whole application, so N and S work whichever of its windows has the
// focus. Returning true swallows the key; every other case returns false and lets it travel on.
bool RecordDialogKeys(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !s_window || !s_window->isVisible())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Ignoring repeats keeps a held key from queuing one command after another. Ctrl and Alt
    // combinations pass through to their own shortcuts, while Shift makes no difference.
    if (key->isAutoRepeat() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Typing into a text field keeps its letters.
    if (qobject_cast<QLineEdit*>(QApplication::focusWidget()))
        return false;
    // The command is queued and runs after this key event is done, by which time the window may be
    // gone. The QPointer turns null in that case, and the lambda then does nothing.
    QPointer<CRecordTavu> window = s_window;
    if (!window->Recorder().Recording()) {
        if (key->key() != Qt::Key_N)
            return false;
        QMetaObject::invokeMethod(window, [window] { if (window) window->OnRecord(); }, Qt::QueuedConnection);
        return true;
    }
    if (key->key() != Qt::Key_S)
        return false;
    QMetaObject::invokeMethod(window, [window] { if (window) window->OnStop(); }, Qt::QueuedConnection);
    return true;
}

void RecordStopRequest()
{
    // Stops nothing itself: it only leaves a command in the recorder's state, and only while the
    // window is visible and recording and playback run together.
    if (s_window && s_window->isVisible() && s_window->Recorder().Recording() && ThePlaybackState().playing)
        s_window->Recorder().commandState = kRecordCommandTransportStop;
}

} // namespace vistrel
