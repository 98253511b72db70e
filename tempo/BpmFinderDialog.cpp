/*
 * Runs the tempo search for one audio object of a slideshow, from checking the object to writing
 * the accepted tempo back. RunBpmFinder prepares the wave and its range, runs the modal dialog and
 * then either applies the tempo or restores the object's stretch. Inside the dialog, buttons, keys
 * and faders end up in Command, Tap or ApplyTempoText, which change both the dialog's members and
 * the shared BpmFinderEngine. A 25 ms timer follows playback and repaints the wave display, whose
 * overlay reads the dialog through OpenBpmFinder. Beat positions in the engine count from the
 * start of the range, play positions from the start of the wave.
 */
#include "tempo/BpmFinderDialog.h"


#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tool/TU_Fader.h"
#include "controls/tool/TU_UniButton.h"
#include "editing/Markers.h"
#include "editing/ObjectSplitting.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/WinMessages.h"
#include "tempo/BpmFinderBeatView.h"
#include "tempo/GlobalStretchCore.h"
#include "tempo/PJ_Status.h"
#include "tempo/RelatedTempos.h"
#include "tempo/FinderDialogControls.h"
#include "tempo/SelectedAudioObject.h"
#include "tempo/TempoEstimation.h"
#include "tempo/TempoWaveDisplay.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vistrel {

namespace {

    // The constructor sets this and the destructor clears it, so it is null whenever no finder
    // exists; the paint code has to test for that.
    CFindBPMNew* s_open = nullptr;

    // A set bit means that the hints are hidden, so cleared flags show them.
    constexpr int kHideHintsBit = 26;
    constexpr int32_t kMinimumSeconds = 10;

    bool HintsHidden() { return (Settings().Flags >> kHideHintsBit) & 1; }

} // namespace

CFindBPMNew* OpenBpmFinder() { return s_open; }

CFindBPMNew::CFindBPMNew(ProjektInfo* wave, ProjektInfo* slideshow, PlayListEntry* object, int32_t rangeStart,
    int32_t rangeEnd, QWidget* parent)
    : CMyBeautyDialog(kBpmFinderTemplate, parent)
    , m_wave(wave)
    , m_slideshow(slideshow)
    , m_object(object)
    , m_rangeStart(rangeStart)
    , m_rangeEnd(rangeEnd)
{
    clock = FinderSteadyMs;
    // The rate is a divisor in PlayStop and sets the zoom limits, so it is kept at 1 or more;
    // without a wave it is 44100.
    m_rate = std::max(wave ? wave->rate : 44100, 1);
    // The wave's own tempo wins, then the slideshow's, then 120; a stored tempo below 1 counts as
    // not set.
    m_tempo = wave && wave->tempo >= 1 ? wave->tempo : (slideshow && slideshow->tempo >= 1 ? slideshow->tempo : 120.0);
    m_tap = MakeTapState(rangeStart, rangeEnd);
    // The display opens on one second of sound, or on the whole range when that is shorter.
    m_visibleLength = std::min(m_rate, rangeEnd - rangeStart);
    setWindowTitle(QStringLiteral("BPM Finder"));
    ApplySkinnedDialogLook(*this);
    Build();
    s_open = this;
    BpmFinderEngine& e = TheBpmFinderEngine();
    // The engine is shared and outlives the dialog, so the choices and results of an earlier run
    // are cleared before this one fills in its range and tempo.
    e.exchange = {};
    e.result = {};
    e.result.rangeStart = rangeStart;
    e.result.rangeEnd = rangeEnd;
    e.view = this;
    e.shownTempo = float(m_tempo);
    e.metronomeMuted = 0;
    e.downbeatIndex = 0;

    m_playTimer.setInterval(25);
    connect(&m_playTimer, &QTimer::timeout, this, [this] { OnPlayTick(); });
    // Either timer ends the tap sequence and stops the other as well, so a leftover timeout cannot
    // cut off a sequence that begins afterwards.
    for (QTimer* t : { &m_tapEndTimer, &m_rangeEndTimer })
        connect(t, &QTimer::timeout, this, [this] {
            m_tap.taps = kNoTapSequence;
            m_tapEndTimer.stop();
            m_rangeEndTimer.stop();
        });
    m_tapEndTimer.setSingleShot(true);
    m_rangeEndTimer.setSingleShot(true);
    m_tapTimeout.setSingleShot(true);
    connect(&m_tapTimeout, &QTimer::timeout, this, [this] { TapTimeout(); });
}

CFindBPMNew::~CFindBPMNew()
{
    // Playback stops first, while the engine still has its project and tracks; only then are those
    // pointers cleared and the input buffers freed.
    StopPlaying();
    BpmFinderEngine& e = TheBpmFinderEngine();
    // The engine is detached only if it still points at this dialog, so a finder that has
    // registered itself since keeps its view.
    if (e.view == this) {
        e.view = nullptr;
        e.project = nullptr; // play mode 39 has nothing to play from now on
        e.tracks[0] = e.tracks[1] = nullptr;
    }
    if (s_open == this)
        s_open = nullptr;
    FreeBeatInputBuffers();
}

QWidget* CFindBPMNew::Control(int id) const { return findChild<QWidget*>(FinderControlId(id)); }

TU_UniButton* CFindBPMNew::AddButton(int id, const char* caption, const char* picture, QRect rect, uint32_t options)
{
    TU_UniButton* button = AddFinderButton(this, id, caption, picture, rect, options);
    m_buttons[id] = button;
    return button;
}

void CFindBPMNew::Build()
{
    constexpr uint32_t kPush = kTUButtonWindowText;
    constexpr uint32_t kToggle = kTUButtonWindowText | kTUButtonToggle;

    AddFinderGroup(this, 715, QStringLiteral("BPM"), QRect(10, 6, 176, 50));
    m_fader = new TU_Fader(this);
    m_fader->setObjectName(FinderControlId(kBpmFader));
    m_fader->setGeometry(23, 28, 150, 18);
    // The fader counts hundredths of a BPM above 20: 20 BPM is 0, 120 BPM is 10000 and 300 BPM is
    // 28000. WindowProc turns the value back with (value + 2000) * 0.01, so both formulas must
    // change together.
    m_fader->Create(kBpmFader, 28000, 10000, 0, int(std::trunc(m_tempo * 100 - 2000)), this,
        "Bitmaps\\ZRFader_Thumb.bmp", "Bitmaps\\ZRFader_Thumb.bmp", "Bitmaps\\ZRFadeBK_150_18.bmp",
        kTUFaderHorizontal);
    AddFinderLabel(this, 712, QStringLiteral("Beats per minute:"), QRect(12, 62, 108, 22));
    m_edit = new QLineEdit(FinderFormat("%.2f", m_tempo), this);
    m_edit->setObjectName(FinderControlId(kBpmTempoEdit));
    m_edit->setGeometry(120, 62, 66, 22);
    m_edit->installEventFilter(this);
    connect(m_edit, &QLineEdit::returnPressed, this, [this] { ApplyTempoText(); });

    AddFinderGroup(this, 717, QStringLiteral("Detection"), QRect(10, 90, 176, 66));
    m_detection = AddFinderLabel(this, kBpmDetection, QStringLiteral("???"), QRect(16, 108, 164, 18), Qt::AlignHCenter);
    AddButton(kBpmSetTempo, "Set tempo", "ZRBtn_75_18", QRect(60, 130, 75, 18), kPush);

    AddFinderGroup(this, 718, QStringLiteral("Metronome volume"), QRect(10, 162, 176, 70));
    m_metronome = new TU_Fader(this);
    m_metronome->setObjectName(FinderControlId(kBpmMetronomeFader));
    m_metronome->setGeometry(23, 182, 150, 18);
    // The start volume comes to (20 - 8.109) * 5 = 59.45, cut to 59 on the fader's scale of 100.
    m_metronomeValue = int(std::trunc((20 - 20 * std::log(1.5)) * 5));
    m_metronome->Create(kBpmMetronomeFader, 100, m_metronomeValue, 0, m_metronomeValue, this,
        "Bitmaps\\ZRFader_Thumb.bmp", "Bitmaps\\ZRFader_Thumb.bmp", "Bitmaps\\ZRFadeBK_150_18.bmp",
        kTUFaderHorizontal);
    AddButton(kBpmMute, "Mute", "ZRBtn_75_18", QRect(60, 206, 75, 18), kToggle);

    AddFinderGroup(this, 714, QStringLiteral("Correction"), QRect(196, 6, 200, 150));
    // The event filter lets a tap count when the mouse button goes down; a click would be reported
    // only on release, which would blur the rhythm.
    AddButton(kBpmTap, "Tap tempo", "ZRBtn_150_30", QRect(221, 26, 150, 30), kPush)->installEventFilter(this);
    struct Row {
        int label;
        const char* text;
        int minus;
        int value;
        int plus;
        const char* minusPicture;
        const char* plusPicture;
    };
    // Each row becomes a label, a minus button, a value and a plus button. Rows are 28 pixels
    // apart, at y 66, 94 and 122.
    Row const rows[] = {
        { 1036, "BPM", kBpmCandidateDown, kBpmCandidateText, kBpmCandidateUp, "ZRBtnBPMMinus", "ZRBtnBPMPlus" },
        { 1037, "Beat", kBpmBeatDown, kBpmBeatIndexText, kBpmBeatUp, "ZRBtnBeatMinus", "ZRBtnBeatPlus" },
        { 1042, "Off-Beat", kBpmOffBeat, kBpmOffBeatText, kBpmOnBeat, "ZRBtnOffBeatMinus", "ZRBtnOffBeatPlus" },
    };
    int y = 66;
    for (Row const& row : rows) {
        AddFinderLabel(this, row.label, QString::fromUtf8(row.text), QRect(212, y, 70, 18));
        AddButton(row.minus, "", row.minusPicture, QRect(288, y + 1, 24, 16), kPush);
        AddFinderLabel(this, row.value, QStringLiteral("0"), QRect(314, y, 22, 18), Qt::AlignHCenter);
        AddButton(row.plus, "", row.plusPicture, QRect(338, y + 1, 24, 16), kPush);
        y += 28;
    }

    m_status = new PJ_Status(this);
    m_status->setObjectName(FinderControlId(kBpmStatus));
    m_status->setGeometry(196, 162, 200, 18);
    m_status->setToolTip(QStringLiteral("Progress bar"));
    // The hint box ends above the wave display.
    m_hints = AddFinderLabel(this, kBpmHints, QString(), QRect(196, 184, 204, 58));
    m_hints->setWordWrap(true);
    m_hints->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_hints->installEventFilter(this);
    // SetHintText fits the font to the label's size, so the geometry and word wrap have to be set
    // before this call.
    SetHintText(QStringLiteral("Analysing the music ..."));

    AddButton(kBpmPlay, "Play/Stop", "ZRBtn_100_18", QRect(410, 10, 100, 18), kToggle);
    AddButton(kBpmZoomIn, "Zoom In", "ZRBtn_60_18", QRect(410, 34, 60, 18), kPush);
    AddButton(kBpmZoomOut, "Zoom Out", "ZRBtn_60_18", QRect(476, 34, 60, 18), kPush);
    AddButton(kBpmSplit, "Split object", "ZRBtn_100_18", QRect(410, 58, 100, 18), kPush);
    AddButton(kBpmOk, "OK", "ZRBtn_100_18", QRect(410, 106, 100, 18), kPush);
    AddButton(kBpmCancel, "Cancel", "ZRBtn_100_18", QRect(410, 130, 100, 18), kPush);
    AddButton(kBpmHelp, "Help", "ZRBtn_100_18", QRect(410, 154, 100, 18), kPush);
    for (auto [id, text] : { std::pair { 1046, "Quantize to grid" }, { 1047, "Use new BPM" }, { int(kBpmLooped), "Looped" } }) {
        auto* box = new QCheckBox(QString::fromUtf8(text), this);
        box->setObjectName(FinderControlId(id));
        box->setGeometry(410, 180, 140, 20);
        box->hide();
        box->setEnabled(false);
        box->setChecked(id == 1047);
    }
    auto* hide = new QCheckBox(QStringLiteral("Hide hints"), this);
    hide->setObjectName(FinderControlId(kBpmHideHints));
    hide->setGeometry(410, 226, 140, 20);
    // Qt emits clicked only for the user's own action, so the setChecked call in SetHintsVisible
    // does not come back here. Once the box has hidden the hints, a click on the hint label brings
    // them back.
    connect(hide, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            SetHintsVisible(false);
    });

    m_display = new TempoWaveDisplay(this);
    m_display->setObjectName(FinderControlId(kBpmWave));
    m_display->setGeometry(10, 244, 546, 110);
    m_display->setToolTip(QStringLiteral("Wave display with beat markers"));
    m_display->SetSource(m_wave);
    m_display->SetView(m_rangeStart, m_rangeStart + m_visibleLength);
    m_display->SetMarkerStrip(kBpmFinderMarkerStrip);
    m_display->overlay = [this](QPainter& p) { DrawBpmFinderView(p, m_wave, *m_display); };

    auto* frame = new QLabel(this);
    frame->setObjectName(FinderControlId(1057));
    frame->setGeometry(10, 362, 546, 112);
    frame->setStyleSheet(QStringLiteral("background: white; color: black; padding: 4px; font-size: 11px;"));
    frame->setWordWrap(true);
    frame->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    frame->setText(QString::fromStdString(TableText(2583) + "\n" + TableText(2584) + "\n"));
    resize(1, 1); // the controls give the size
    PlaceControlsInClient();
    m_fullHeight = height();
    // Hiding the hints keeps the margin below the frame but drops the frame itself and 4 more
    // pixels. With a frame 112 pixels high, the collapsed dialog is 116 pixels lower than the full
    // one.
    m_collapsedHeight = frame->y() + (height() - frame->geometry().bottom() - 1) - 4;
    SetHintsVisible(!HintsHidden());
    RefreshCorrectionDisplay();
}

// Stores the choice in the program settings, then brings the frame, the dialog height and the
// check box into line with it. It needs both heights, so Build calls it only after measuring them.
void CFindBPMNew::SetHintsVisible(bool show)
{
    if (show)
        Settings().Flags &= ~(1 << kHideHintsBit);
    else
        Settings().Flags |= 1 << kHideHintsBit;
    if (QWidget* frame = Control(1057))
        frame->setVisible(show);
    setFixedSize(width(), show ? m_fullHeight : m_collapsedHeight);
    if (auto* box = qobject_cast<QCheckBox*>(Control(kBpmHideHints)))
        box->setChecked(!show);
}

void CFindBPMNew::SetHintText(const QString& text)
{
    m_hints->setText(text);
    int const width = m_hints->width() - m_hints->contentsMargins().left() - m_hints->contentsMargins().right();
    int const height = m_hints->height() - m_hints->contentsMargins().top() - m_hints->contentsMargins().bottom();
    // Tries font sizes from 10 down to 7 pixels and keeps the first at which the wrapped text fits
    // the label. If none fits, the text stays at 7.
    for (int size = 10; size >= 7; --size) {
        m_hints->setStyleSheet(QStringLiteral("font-size: %1px;").arg(size));
        // The style sheet must be applied before measuring, or the font metrics could still be
        // those of the previous size.
        m_hints->ensurePolished();
        QRect const needed = m_hints->fontMetrics().boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text);
        if (needed.height() <= height && needed.width() <= width)
            break;
    }
}

void CFindBPMNew::showEvent(QShowEvent* event)
{
    CMyBeautyDialog::showEvent(event);
    // The first showing starts analysis and playback through a posted message, so that the show
    // event can finish first. PlayStop sets m_analysed, which keeps a later showing from starting
    // it again.
    if (!m_analysed && !Playing())
        postMessage(ui::WM_COMMAND, kBpmPlay, 0);
}

ui::LRESULT CFindBPMNew::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_COMMAND && ui::HIWORD(wParam) == TU_BN_CLICKED) {
        Command(ui::LOWORD(wParam));
        return 0;
    }
    if (message == UM_TUFADER_HCHANGED) {
        int const value = int(lParam);
        if (int(wParam) == kBpmFader) {
            m_tempo = std::max(1.0, (value + 2000) * 0.01);
            // The tempo goes through the edit field and is read back by ApplyTempoText, which
            // rounds it to one decimal: fader value 10043 means 120.43 BPM and ends up as 120.4.
            m_edit->setText(FinderFormat("%3.1f", m_tempo));
            ApplyTempoText();
        } else if (int(wParam) == kBpmMetronomeFader) {
            m_metronomeValue = value;
            TheBpmFinderEngine().metronomeLevel = MetronomeLevel(value);
            // Moving the volume fader also lifts the mute, so that the new level can be heard.
            TheBpmFinderEngine().metronomeMuted = 0;
        }
        return 0;
    }
    return CMyBeautyDialog::WindowProc(message, wParam, lParam);
}

void CFindBPMNew::Command(int id)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    RelatedTempoTable const& table = TheRelatedTempos();
    switch (id) {
    case kBpmPlay:
        PlayStop();
        break;
    case kBpmTap:
        Tap();
        break;
    case kBpmZoomIn:
    case kBpmZoomOut: {
        int64_t const span = id == kBpmZoomIn ? m_visibleLength / 2 : int64_t(m_visibleLength) * 2;
        // The visible span halves or doubles between a quarter of a second and ten seconds, which
        // is 11025 to 441000 samples at 44100 Hz. The doubling is done in 64 bits so that it
        // cannot overflow before the clamp.
        m_visibleLength = int32_t(std::clamp<int64_t>(span, m_rate / 4, int64_t(m_rate) * 10));
        // While playing, zooming centres on the play position but does not go left of the range;
        // when stopped, the left edge stays where it is.
        int32_t const start = Playing() ? std::max(m_rangeStart, m_playPosition - m_visibleLength / 2)
                                        : m_display->ViewStart();
        m_display->SetView(start, start + m_visibleLength);
        break;
    }
    case kBpmSetTempo: {
        std::string const text = m_detection->text().toStdString();
        size_t const blank = text.rfind(' ');
        std::string const number = (blank == std::string::npos ? text : text.substr(blank + 1)).substr(0, 20);
        if (std::strtod(number.c_str(), nullptr) > 0) {
            m_edit->setText(QString::fromStdString(number));
            ApplyTempoText();
            e.result.tempoSetByHand = 1;
            // Taken after ApplyTempoText, so the engine receives the tempo as limited to 20 to 300
            // BPM and not the raw detection text.
            e.exchange.chosenTempo = float(m_tempo);
        }
        break;
    }
    case kBpmMute:
        e.metronomeMuted = m_buttons[kBpmMute]->GetCheck() == 1 ? 1 : 0;
        break;
    case kBpmCandidateDown:
    case kBpmCandidateUp: {
        int32_t index = e.exchange.chosenCandidate < 0 ? 0 : e.exchange.chosenCandidate;
        if (table.count > 0) {
            // Stepping up wraps to 0 at the end of the table or ahead of an entry whose tempo is
            // 0. With three filled entries, index 2 is followed by 0.
            if (id == kBpmCandidateUp)
                index = index + 1 >= table.count || table.entries[index + 1].tempo == 0 ? 0 : index + 1;
            else
                index = index == 0 ? table.count - 1 : index - 1;
            ChooseCandidate(index);
        }
        break;
    }
    case kBpmBeatDown:
    case kBpmBeatUp:
        m_beatIndex += id == kBpmBeatUp ? 1 : -1;
        e.exchange.chosenBeatIndex = m_beatIndex;
        // The remainder of a negative number is negative in C++, so 4 is added and the remainder
        // taken again: a beat index of -1 gives -1, then 3. m_beatIndex itself runs on without a
        // limit.
        e.downbeatIndex = ((m_beatIndex % 4) + 4) % 4;
        break;
    case kBpmOffBeat:
    case kBpmOnBeat:
        m_offBeat = id == kBpmOffBeat ? 1 : 0;
        if (e.exchange.chosenCandidate >= 0 && e.exchange.chosenCandidate < table.count) {
            RelatedTempoEntry const& entry = table.entries[e.exchange.chosenCandidate];
            // Each candidate tempo has two possible phases. Off-Beat takes the row of the second
            // one, and that row's aligned beat becomes the origin of the grid.
            int32_t const row = m_offBeat ? entry.secondPhaseRow : entry.firstPhaseRow;
            if (row >= 0 && row < kRelatedTempoRows)
                e.chosenBeat = e.exchange.firstBeat = entry.rows[row].alignedBeat;
        } else if (e.shownTempo > 0) {
            // Without candidates the grid moves by half a beat.
            float const half = 1323000.0f / e.shownTempo;
            // At a shown tempo of 120, half is 11025, so Off-Beat adds 11025 to the chosen beat
            // and On-Beat takes it off again.
            e.chosenBeat = e.exchange.firstBeat = int32_t(e.chosenBeat + (m_offBeat ? half : -half));
        }
        break;
    case kBpmSplit:
        SplitObject();
        break;
    case kBpmOk:
        OnOk();
        // OK and Cancel return at once, because the dialog is closing and the refresh after the
        // switch has no more use.
        return;
    case kBpmCancel:
        StopPlaying();
        reject();
        return;
    case kBpmHelp:
        MessageBoxText("The BPM Finder plays the object with a metronome on the detected beats. Tap the rhythm "
                       "with T or correct the tempo with the BPM, Beat and Off-Beat buttons; OK gives the slideshow "
                       "the tempo.");
        break;
    case kBpmHints:
        // Works as a toggle: hidden hints pass true, meaning show, and visible hints pass false.
        SetHintsVisible(HintsHidden());
        break;
    default:
        break;
    }
    RefreshCorrectionDisplay();
    m_display->update();
}

// Makes one entry of the related tempo table the current tempo and moves the grid to the beat
// aligned for the phase in use. An index outside the table changes nothing, so callers may pass
// one unchecked.
void CFindBPMNew::ChooseCandidate(int32_t index)
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    RelatedTempoTable const& table = TheRelatedTempos();
    if (index < 0 || index >= table.count)
        return;
    RelatedTempoEntry const& entry = table.entries[index];
    e.exchange.chosenCandidate = index;
    int32_t const row = m_offBeat ? entry.secondPhaseRow : entry.firstPhaseRow;
    if (row >= 0 && row < kRelatedTempoRows)
        e.chosenBeat = e.exchange.firstBeat = entry.rows[row].alignedBeat;
    // Choosing a candidate drops the tapped measurements, so the tempo no longer rests on taps
    // made before the choice.
    e.exchange.firstTapQuarter = e.exchange.lastTapQuarter = e.exchange.elapsedQuarter = e.exchange.tapCount = 0;
    TheGlobalStretchCore().core.tracker.analysis.referenceTempo = entry.tempo;
    SetTempo(entry.tempo, true);
    e.exchange.chosenTempo = entry.tempo;
}

// Copies the engine's choice into the labels and decides whether the Off-Beat row can be used. It
// only reads the engine, so the play timer can call it regularly to pick up changes made
// elsewhere.
void CFindBPMNew::RefreshCorrectionDisplay()
{
    BpmFinderEngine const& e = TheBpmFinderEngine();
    // A negative candidate means that none has been chosen yet; it is displayed as 0.
    int32_t const candidate = std::max(e.exchange.chosenCandidate, 0);
    int32_t beat = m_beatIndex;
    if (beat < 0)
        beat += 4;
    if (auto* label = qobject_cast<QLabel*>(Control(kBpmCandidateText)))
        label->setText(QString::number(candidate));
    if (auto* label = qobject_cast<QLabel*>(Control(kBpmBeatIndexText)))
        label->setText(QString::number(((beat % 4) + 4) % 4));
    RelatedTempoTable const& table = TheRelatedTempos();
    bool same = true;
    // When both phases lead to the same row there is nothing to switch, so the Off-Beat row is
    // disabled and its value blank. With an empty table the row stays enabled, because Command
    // then shifts the grid by half a beat.
    if (candidate < table.count)
        same = table.entries[candidate].firstPhaseRow == table.entries[candidate].secondPhaseRow;
    same = same && table.count > 0;
    for (int id : { 1042, int(kBpmOffBeat), int(kBpmOnBeat), int(kBpmOffBeatText) })
        if (QWidget* w = Control(id))
            w->setEnabled(!same);
    if (auto* label = qobject_cast<QLabel*>(Control(kBpmOffBeatText)))
        label->setText(same ? QString() : QString::number(m_offBeat));
}

// Shows a tempo that is already decided: it neither limits the value nor looks for a matching
// candidate. The tracker's reference tempo stays untouched too, so ChooseCandidate sets that
// itself.
void CFindBPMNew::SetTempo(double tempo, bool moveFader)
{
    m_tempo = tempo;
    TheBpmFinderEngine().shownTempo = float(tempo);
    m_edit->setText(FinderFormat("%.2f", tempo));
    if (moveFader)
        m_fader->Setup(kBpmFader, 28000, 10000, int(std::trunc(tempo * 100 - 2000)), this, kTUFaderHorizontal);
    m_fader->update();
}

// Takes the tempo from the edit field, and is the shared path for typing, the tempo fader and Set
// tempo. Unlike SetTempo it matches the value to a candidate, limits it and passes it to the
// tracker as the reference tempo.
void CFindBPMNew::ApplyTempoText()
{
    std::string const text = m_edit->text().left(12).toStdString();
    double tempo = 0;
    // Unreadable text counts as 0, which the limit below turns into 20 BPM.
    if (std::sscanf(text.c_str(), "%lf", &tempo) != 1)
        tempo = 0;
    BpmFinderEngine& e = TheBpmFinderEngine();
    RelatedTempoTable const& table = TheRelatedTempos();
    for (int32_t i = 0; i < table.count; ++i) {
        RelatedTempoEntry const& entry = table.entries[i];
        // A candidate matches within 1.5 BPM, with the lower bound included and the upper one not:
        // an entry of 120 takes 118.5 up to just under 121.5. The first match wins, and the
        // comparison uses the tempo as typed, before it is limited.
        if (entry.tempo - 1.5 <= tempo && tempo < entry.tempo + 1.5) {
            e.exchange.chosenCandidate = i;
            e.exchange.chosenTempo = float(tempo);
            int32_t const row = entry.selection;
            if (row >= 0 && row < kRelatedTempoRows)
                e.chosenBeat = e.exchange.firstBeat = entry.rows[row].alignedBeat;
            e.exchange.firstTapQuarter = e.exchange.lastTapQuarter = e.exchange.elapsedQuarter = 0;
            e.exchange.tapCount = 0;
            break;
        }
    }
    // The limits equal the two ends of the tempo fader, so the fader value computed below stays
    // between 0 and 28000.
    if (tempo < 20) {
        tempo = 20.0;
        m_edit->setText(FinderFormat("%.1f", tempo));
    } else if (tempo > 300) {
        tempo = 300.0;
        m_edit->setText(FinderFormat("%.1f", tempo));
    }
    m_tempo = tempo;
    e.shownTempo = float(tempo);
    TheGlobalStretchCore().core.tracker.analysis.referenceTempo = float(tempo);
    m_fader->Setup(kBpmFader, 28000, 10000, int(std::trunc(tempo * 100 - 2000)), this, kTUFaderHorizontal);
    m_fader->update();
    m_display->update();
    RefreshCorrectionDisplay();
}

// Toggles playback. The first start also runs the analysis; later starts reuse its result and keep
// any tempo corrected since. Both directions end the current tap sequence and clear the tap marks.
void CFindBPMNew::PlayStop()
{
    m_tapEndTimer.stop();
    m_rangeEndTimer.stop();
    m_tap.taps = kNoTapSequence;
    BpmFinderEngine& e = TheBpmFinderEngine();
    if (!Playing()) {
        if (!m_analysed) {
            e.exchange.firstTapQuarter = e.exchange.lastTapQuarter = e.exchange.elapsedQuarter = 0;
            e.exchange.tapCount = e.exchange.firstBeat = 0;
            e.result.tempoSetByHand = 0;
            int32_t const savedStart = m_wave->markedRange.start;
            int32_t const savedEnd = m_wave->markedRange.end;
            // The wave's marked range is replaced by the finder's range only for the analysis and
            // put back right after it.
            m_wave->markedRange.start = m_rangeStart;
            m_wave->markedRange.end = m_rangeEnd;
            SetTempo(PrepareBpmFinder(m_wave), true);
            m_wave->markedRange.start = savedStart;
            m_wave->markedRange.end = savedEnd;
            m_analysed = true;
            TempoAnalysis const& a = TheGlobalStretchCore().core.tracker.analysis;
            // If the tracker gives no text, a substitute is built from the analysed tempo. It ends
            // with the number, which is where Set tempo looks for it.
            SetDetectionText(a.detectionText[0] ? a.detectionText : FinderFormat("Auto %.1f", m_tempo).toStdString());
        }
        // The split table accepts only rising positions, so it has to be emptied before a new pass
        // from the start of the range.
        m_split.clear();
        m_earliestBeat = INT32_MAX;
        // The start time is taken at the first timer tick, not here, so the time spent starting
        // playback does not count as played.
        m_firstTick = true;
        m_ticks = 0;
        m_playTimer.start();
        StartBpmFinderPlayback(m_wave, m_metronomeValue);
        long const hint = e.result.resultCode == kBpmFound ? 2171 : e.result.resultCode == kBpmAutomatic ? 2202 : 2215;
        SetHintText(QString::fromStdString(TableText(hint)));
        int32_t const seconds = (m_rangeEnd - m_rangeStart) / m_rate;
        char text[96];
        // The length is shown as minutes and seconds: 95 seconds become 01:35.
        std::snprintf(text, sizeof text, "%s - %02d:%02d", TableText(2236).c_str(), seconds / 60, seconds % 60);
        m_status->SetText(QString::fromUtf8(text));
        SetStatusRange(m_rangeStart, m_rangeEnd, m_rangeStart);
        m_tapMarks.clear();
    } else {
        StopPlaying();
        m_playPosition = m_rangeStart;
        m_status->Reset();
        m_tapMarks.clear();
    }
    m_buttons[kBpmPlay]->SetCheck(Playing());
}

// Does nothing when the play timer is idle, so OK, Cancel and the destructor can each call it in
// turn.
void CFindBPMNew::StopPlaying()
{
    if (!m_playTimer.isActive())
        return;
    m_playTimer.stop();
    PlaybackUnit* unit = PlaybackUnitAt(0);
    // Playback is stopped only if unit 0 is playing in the finder's mode; sound started by another
    // part of the program goes on.
    if (ThePlaybackState().playing && unit && unit->playMode == kPlayBpmFinder)
        StopSourcePlayback();
    if (auto it = m_buttons.find(kBpmPlay); it != m_buttons.end())
        it->second->SetCheck(false);
}

void CFindBPMNew::OnPlayTick()
{
    uint32_t const now = clock();
    if (m_firstTick) {
        m_firstTick = false;
        m_playStart = now;
        m_playPosition = m_rangeStart;
    } else {
        PlaybackUnit* unit = PlaybackUnitAt(0);
        bool const ours = ThePlaybackState().playing && unit && unit->playMode == kPlayBpmFinder;
        // Without finder playback on unit 0 the position is worked out from the clock: 2000 ms at
        // 44100 Hz is 88200 samples past the range start. The product needs 64 bits, since at that
        // rate it passes the 32-bit limit after about 48 seconds.
        m_playPosition = ours ? GetBpmFinderPlayPosition() : m_rangeStart + int32_t(int64_t(now - m_playStart) * m_rate / 1000);
        // A position past the end is ignored during the first second, so a wrong reading just
        // after the start does not stop playback.
        if (m_playPosition >= m_rangeEnd && now - m_playStart > 1000) {
            PlayStop();
            return;
        }
    }
    ++m_ticks;
    // Follow the play position.
    if (m_playPosition >= m_display->ViewEnd() || m_playPosition < m_display->ViewStart()) {
        // The view turns like a page: it stays still until the play position leaves it, then
        // begins again at that position.
        int32_t const start = std::max(m_rangeStart, m_playPosition);
        m_display->SetView(start, start + m_visibleLength);
    }
    m_display->update();
    // With 25 ms ticks the status bar moves about four times a second, the mute button is updated
    // twice a second and the correction row once a second.
    if (m_ticks % 10 == 0)
        SetStatusPosition(m_playPosition);
    if (m_ticks % 20 == 0)
        m_buttons[kBpmMute]->SetCheck(TheBpmFinderEngine().metronomeMuted || m_tap.taps > 0);
    if (m_ticks % 40 == 0)
        RefreshCorrectionDisplay();
}

// Handles one tap: TapBpmFinder updates the sequence and reports what to do, and this method
// carries that out on the timers, playback and marks. Afterwards the tempo estimation works out a
// tempo from the taps.
void CFindBPMNew::Tap()
{
    // The time is read before any other work, so that work does not add to the measured interval.
    uint32_t const now = clock();
    m_tapTimeout.start(2000);
    BpmFinderEngine& e = TheBpmFinderEngine();
    // Has to be read before TapBpmFinder changes the sequence. It keeps the first tap of a
    // sequence from starting the end timer.
    bool const wasIdle = m_tap.taps == kNoTapSequence;
    TapOutcome const outcome = TapBpmFinder(m_tap, e.exchange, now, Playing(), m_playPosition, m_rate, m_rangeStart);
    if (outcome.startPlayback)
        PlayStop();
    if (outcome.rangeTimerMs >= 0)
        m_rangeEndTimer.start(outcome.rangeTimerMs);
    if (!wasIdle && !outcome.ended)
        m_tapEndTimer.start(2000);
    if (outcome.ended)
        m_tapEndTimer.stop();
    if (outcome.marked)
        m_tapMarks.push_back(outcome.mark);
    // The metronome is silent during a tap sequence, so that its clicks do not lead the user;
    // TapTimeout turns it on again.
    e.metronomeMuted = m_tap.taps > 0 ? 1 : 0;
    // The tapped tempo, as the tempo estimation reads the tap words.
    if (e.exchange.tapCount > 0) {
        BeatTracker& t = TheGlobalStretchCore().core.tracker;
        // The exchange holds the elapsed time divided by four, so 500 there becomes 2000 for the
        // estimation.
        t.analysis.tapElapsed = e.exchange.elapsedQuarter * 4;
        t.analysis.tapCount = e.exchange.tapCount;
        UpdateTempoText(t, t.analysis, BeatSourceInfo {});
        SetDetectionText(t.analysis.detectionText);
        if (t.analysis.shownKind == 2 && t.analysis.referenceTempo > 0) {
            SetTempo(t.analysis.referenceTempo, true);
            // The first tapped beat is a wave position, while the grid origin counts from the
            // range start, hence the subtraction.
            if (!m_tapMarks.empty())
                e.chosenBeat = e.exchange.firstBeat = m_tap.firstBeatPosition - m_rangeStart;
        }
    }
    m_display->update();
}

// Runs when two seconds have passed without a tap, since every tap restarts the timer. It ends the
// sequence, clears its offset and count, and lets the metronome sound again.
void CFindBPMNew::TapTimeout()
{
    BpmFinderEngine& e = TheBpmFinderEngine();
    m_tap.tapOffset = 0;
    m_tap.engineTapCount = 0;
    e.metronomeMuted = 0;
    m_tap.taps = kNoTapSequence;
}

// Cuts the object at every bar start of the tempo grid. The positions are computed afresh from the
// tempo and the chosen beat, replacing those collected while painting. If no position is found or
// the object is on no track, the dialog stays open with playback stopped.
void CFindBPMNew::SplitObject()
{
    StopPlaying();
    double tempo = 0;
    if (std::sscanf(m_edit->text().toUtf8().constData(), "%lf", &tempo) != 1 || tempo < 1)
        tempo = 1.0;
    m_division = 4;
    // The bar starts of the grid from the first beat, relative to the range.
    BpmFinderEngine const& e = TheBpmFinderEngine();
    double const beat = double(m_rate) * 60.0 / tempo;
    m_split.clear();
    // Starts at the chosen downbeat and steps back whole bars to the earliest one in the range. At
    // 44100 Hz and 120 BPM a bar is 88200 samples, so a first beat at 100000 moves back to 11800.
    double first = e.chosenBeat + beat * (((m_beatIndex % 4) + 4) % 4);
    while (first - 4 * beat >= 0)
        first -= 4 * beat;
    for (double p = first; p < m_rangeEnd - m_rangeStart; p += 4 * beat)
        if (p >= 0)
            m_split.push_back(uint32_t(p));
    if (m_split.empty()) {
        MessageBoxText("No cut sample available");
        return;
    }
    SampleInfo* track = nullptr;
    // The object does not name its track here, so the track is found by searching every play list
    // for the same entry.
    for (ListNode* t = FirstNode(&m_slideshow->tracks); t && !track; t = NextNode(t))
        for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o))
            if (AsEntry(o) == m_object)
                track = AsTrack(t);
    if (!track)
        return;
    // The offset turns wave positions into slideshow positions. An object at 500000 whose source
    // begins at 200000 has offset 300000, so with the range also starting at 200000 a bar start at
    // 11800 is cut at 511800.
    int32_t const offset = m_object->start - m_object->sourceStart;
    int32_t const base = m_rangeStart + offset;
    int32_t const limit = offset + std::min(m_object->sourceEnd, m_wave->length);
    int32_t last = -1;
    int32_t splits = 0;
    for (uint32_t entry : m_split) {
        int32_t const at = int32_t(entry) + base;
        // A cut must lie strictly inside the object and after the previous cut, so no empty piece
        // arises at an edge. The split call comes last in the condition and runs only for
        // positions that passed; only successful splits are counted.
        if (at > base && at < limit && at > last && at < m_slideshow->length && SplitTrackObjectsAt(track, at)) {
            last = at;
            ++splits;
        }
    }
    // Without a successful split there is no undo step or redraw here.
    if (splits > 0) {
        CreateUndoProjekt(m_slideshow);
        Shell().RedrawProjekt(m_slideshow);
        m_slideshow->changeCounter += 1;
    }
    accept();
}

// Moves the object forward to the next bar line of the slideshow and records its source tempo. The
// tempo of the wave and the slideshow is written by RunBpmFinder once the dialog has been
// accepted.
void CFindBPMNew::OnOk()
{
    StopPlaying();
    m_division = 4;
    if (m_tempo < 1)
        m_tempo = 1.0;
    auto const bar = int32_t(std::trunc(double(m_slideshow ? m_slideshow->rate : m_rate) * 240.0 / m_tempo));
    if (m_object && bar > 0 && m_object->start % bar != 0) {
        // At 44100 Hz and 120 BPM a bar is 88200 samples. An object at 100000 lies 11800 past a
        // bar line, so it moves by 76400 to 176400, the start of the third bar. One already on a
        // bar line stays.
        int32_t const shift = bar - m_object->start % bar;
        m_object->start += shift;
        m_object->end += shift;
        m_object->displayEnd = 0;
        // The shift may push the object past the end of the slideshow, which is then lengthened to
        // hold it.
        if (m_slideshow && m_object->end > m_slideshow->length)
            m_slideshow->length = m_object->end;
    }
    if (m_object)
        m_object->sourceTempo = float(m_tempo);
    accept();
}

// Painting offers the same bar starts again and again, so only a position beyond the last stored
// one is added. This keeps the table rising and free of duplicates; negative positions are
// dropped.
void CFindBPMNew::AddSplitPosition(int32_t position)
{
    if (position >= 0 && (m_split.empty() || uint32_t(position) > m_split.back()))
        m_split.push_back(uint32_t(position));
}

bool CFindBPMNew::eventFilter(QObject* watched, QEvent* event)
{
    // Leaving the field applies the typed tempo. The event is passed on so that the edit can
    // finish its own focus handling.
    if (watched == m_edit && event->type() == QEvent::FocusOut)
        ApplyTempoText();
    auto it = m_buttons.find(kBpmTap);
    // A fast second tap arrives as a double click instead of a press, so both count. Returning
    // true keeps the event from the button, so one press is one tap.
    if (it != m_buttons.end() && watched == it->second
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            Tap();
            return true;
        }
    }
    if (watched == m_hints && event->type() == QEvent::MouseButtonPress) {
        Command(kBpmHints);
        return true;
    }
    return CMyBeautyDialog::eventFilter(watched, event);
}

void CFindBPMNew::keyPressEvent(QKeyEvent* event)
{
    // Space and T are left to the tempo field while it has the focus; otherwise they play and tap.
    if (event->key() == Qt::Key_Space && !m_edit->hasFocus()) {
        Command(kBpmPlay);
        return;
    }
    if (event->key() == Qt::Key_T && !m_edit->hasFocus()) {
        Tap();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter in the tempo field applies the number and leaves the dialog open; elsewhere it
        // means OK.
        if (m_edit->hasFocus())
            ApplyTempoText();
        else
            Command(kBpmOk);
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        Command(kBpmCancel);
        return;
    }
    CMyBeautyDialog::keyPressEvent(event);
}

void CFindBPMNew::SetStatusRange(int32_t start, int32_t end, int32_t position)
{
    m_status->SetRange(start, end);
    m_status->SetPos(position);
}

void CFindBPMNew::SetStatusPosition(int32_t position) { m_status->SetPos(position); }

void CFindBPMNew::SetStatusText(const std::string& text) { m_status->SetText(QString::fromStdString(text)); }

void CFindBPMNew::SetDetectionText(const std::string& text)
{
    if (m_detection)
        m_detection->setText(QString::fromStdString(text));
}

// Runs the finder on the selected audio object and writes the result to the wave and the
// slideshow. Unsuitable objects are turned away before anything is changed. From the stretch reset
// on, every way out other than acceptance has to call restore.
void RunBpmFinder(ProjektInfo* slideshow)
{
    PlayListEntry* object = FindSelectedAudioObject(slideshow);
    if (!object)
        return;
    SampleInfo* track = object->sourceTrack;
    ProjektInfo* wave = object->sourceProjekt;
    if (track->memBytesPerSample == 1) {
        MessageBoxId(2455, ui::MB_OK);
        return;
    }
    // A track with fewer than two channels passes only if its wave project has at least two
    // tracks.
    if (track->channels < 2 && !(wave && wave->trackCount >= 2)) {
        MessageBoxId(2481, ui::MB_OK);
        return;
    }
    // An object with a changed play speed needs the user's consent, with No as the default button;
    // speeds of 0 and 1 count as unchanged.
    if (object->playState.speed != 0.0 && object->playState.speed != 1.0
        && MessageBoxId(2228, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES)
        return;
    StretchBackup const backup = ResetObjectStretch(slideshow, object);
    if (backup.taken)
        Shell().RedrawProjekt(slideshow);
    auto const restore = [&] {
        if (backup.taken) {
            RestoreObjectStretch(object, backup);
            Shell().RedrawProjekt(slideshow);
        }
    };
    int32_t const rate = std::max(wave->rate, 1);
    wave->showGrid = 0;
    wave->timeFormat = 6;
    // The analysed range: the object's source span, from the slideshow's
    // start marker when it lies inside the object.
    int32_t start = object->sourceStart;
    bool limitedByMarker = false;
    int32_t const marker = GetCursorEntryPos(slideshow, "S");
    if (marker > object->start && marker < object->end) {
        // The marker's distance into the object is carried over to the source: with the object at
        // 500000, its source at 200000 and the marker at 600000, the range begins at 300000.
        start += marker - object->start;
        // True only if the whole object would have been long enough, so that the message below
        // names the marker as the cause only when it is.
        limitedByMarker = (int64_t(object->sourceEnd) - object->sourceStart) >= int64_t(kMinimumSeconds) * rate;
    }
    int32_t const end = object->sourceEnd;
    if (!FindCursorEntry(wave, "S"))
        NewCursorEntry(wave, start, "S", nullptr);
    if (!FindCursorEntry(wave, "E"))
        NewCursorEntry(wave, end, "E", nullptr);
    SetCursorEntryFlags(wave, "S", 0x200);
    SetCursorEntryFlags(wave, "E", 0x200);
    // Existing markers keep their old places until this point, so both are moved to the range
    // whether or not they were just created.
    SetCursorEntryPos(wave, FindCursorEntry(wave, "S"), start);
    SetCursorEntryPos(wave, FindCursorEntry(wave, "E"), end);
    StopPlayback();
    // Both the range and the wave itself must last at least ten seconds, which is 441000 samples
    // at 44100 Hz.
    if (int64_t(end) - start < int64_t(kMinimumSeconds) * rate || wave->length < kMinimumSeconds * rate) {
        if (limitedByMarker)
            MessageBoxId(2227, ui::MB_OK | ui::MB_ICONINFORMATION);
        else
            MessageBoxText(FormatTableText(1815, long(kMinimumSeconds)).c_str());
        restore();
        return;
    }
    wave->markedRange.start = start;
    wave->markedRange.end = end;
    int result = QDialog::Rejected;
    {
        // The block ends the dialog's life before the steps below. Its values are read while it
        // exists, and its destructor has detached the engine before the stretch is restored or the
        // slideshow redrawn.
        CFindBPMNew dialog(wave, slideshow, object, start, end);
        result = RunDialog(dialog);
        if (result == QDialog::Accepted) {
            double const t = std::max(1.0, dialog.Tempo());
            wave->tempo = t;
            slideshow->tempo = t;
            slideshow->gridDivision = std::max(dialog.Division(), 1);
            // A bar of four beats is divided by the grid division. At 44100 Hz, 120 BPM and
            // division 4 this gives 22050 samples, one beat.
            slideshow->gridLength = double(slideshow->rate) * 240.0 / (slideshow->gridDivision * t);
        }
    }
    if (result != QDialog::Accepted)
        restore();
    if (result == QDialog::Accepted) {
        UpdateGridDisplay(slideshow);
        // The undo step comes after the tempo and grid have been written, so it is made from the
        // finished state.
        CreateUndoProjekt(slideshow);
        Shell().RedrawProjekt(slideshow);
        slideshow->changeCounter += 1;
    }
}

} // namespace vistrel
