/*
 * Lets the user mark a loop in the source wave of an audio object, derives a tempo from its length
 * and beat count, and applies the result. RunLoopFinder prepares the object and the markers, runs
 * the dialog modally and acts on how it closed. Inside the dialog the loop lives in the wave
 * project's "S" and "E" markers: buttons, mouse and tapping write them through SetMarkers and read
 * them back. Crop and Transfer accept; the two fitting commands change the object themselves and
 * reject, with the fitted flag telling them from a cancel.
 */
#include "tempo/LoopFinderDialog.h"

#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/tool/TU_Fader.h"
#include "controls/tool/TU_UniButton.h"
#include "editing/Markers.h"
#include "engine/core/Lists.h"
#include "engine/core/Messages.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/Projects.h"
#include "engine/projects/Undo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/ShellService.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/WinMessages.h"
#include "tempo/FinderDialogControls.h"
#include "tempo/SelectedAudioObject.h"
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

namespace vistrel {

namespace {

    constexpr int kHideLoopHintsBit = 27;
    constexpr uint32_t kEntryLooped = 0x40;

    int32_t MarkerPos(const ProjektInfo* project, const char* name, int32_t fallback)
    {
        // A negative position means there is no such marker. Without markers the loop is therefore
        // the whole wave, from 0 to its length.
        int32_t const p = GetCursorEntryPos(project, name);
        return p < 0 ? fallback : p;
    }

} // namespace

CFindBPM::CFindBPM(ProjektInfo* wave, ProjektInfo* slideshow, PlayListEntry* object, QWidget* parent)
    : CMyBeautyDialog(kLoopFinderTemplate, parent)
    , m_wave(wave)
    , m_slideshow(slideshow)
    , m_object(object)
{
    clock = FinderSteadyMs;
    // The rate is a divisor in the time conversions, so it must not be 0.
    m_rate = std::max(wave->rate, 1);
    m_visibleLength = 6 * m_rate;
    // The wave's own tempo wins, then the slideshow's, then 120. A tempo below 1 counts as not
    // set.
    m_tempo = wave->tempo >= 1 ? wave->tempo : (slideshow->tempo >= 1 ? slideshow->tempo : 120.0);
    m_scan = { FirstTrack(wave), wave->length, m_rate };
    setWindowTitle(QStringLiteral("Loop Finder"));
    ApplySkinnedDialogLook(*this);
    Build();
    m_playTimer.setInterval(25);
    connect(&m_playTimer, &QTimer::timeout, this, [this] {
        PlaybackUnit* unit = PlaybackUnitAt(0);
        bool const ours = ThePlaybackState().playing && unit != nullptr;
        // The first 500 ms are exempt, because playback that has not yet reported itself as
        // running would otherwise look finished and release the button.
        if (!ours && m_playing && clock() - m_playStartTime > 500) {
            m_playing = false;
            m_playTimer.stop();
            m_buttons[kLoopPlay]->SetCheck(false);
        }
        // The play position is estimated from the clock, not read from the playback unit: 2000 ms
        // at 44100 is 88200 frames after m_playFrom. The product is taken in 64 bits because it
        // soon exceeds 32.
        m_playPosition = m_playFrom + int32_t(int64_t(clock() - m_playStartTime) * m_rate / 1000);
        if (m_playPosition >= m_display->ViewEnd() || m_playPosition < m_display->ViewStart())
            CentreView(m_playPosition);
        m_display->update();
    });
    // Each tap restarts this single-shot timer; when it runs out, the tapping session ends.
    m_tapTimer.setSingleShot(true);
    connect(&m_tapTimer, &QTimer::timeout, this, [this] { EndTapping(); });
}

// Covers closings that do not go through a command, so playback started here does not outlive the
// dialog.
CFindBPM::~CFindBPM() { StopPlaying(); }

QWidget* CFindBPM::Control(int id) const { return findChild<QWidget*>(FinderControlId(id)); }

int32_t CFindBPM::Start() const { return MarkerPos(m_wave, "S", 0); }
int32_t CFindBPM::End() const { return MarkerPos(m_wave, "E", m_wave->length); }

TU_UniButton* CFindBPM::AddButton(int id, const char* caption, const char* picture, QRect rect, uint32_t options)
{
    TU_UniButton* button = AddFinderButton(this, id, caption, picture, rect, options);
    m_buttons[id] = button;
    return button;
}

void CFindBPM::Build()
{
    constexpr uint32_t kPush = kTUButtonWindowText;
    AddFinderGroup(this, 715, QStringLiteral("BPM"), QRect(10, 6, 176, 50));
    m_fader = new TU_Fader(this);
    m_fader->setObjectName(FinderControlId(kLoopFader));
    m_fader->setGeometry(23, 28, 150, 18);
    // The fader counts in hundredths of a BPM: 127.5 is 12750, and its top of 30000 is 300 BPM.
    m_fader->Create(kLoopFader, 30000, 12000, 0, int(std::trunc(m_tempo * 100)), this, "Bitmaps\\ZRFader_Thumb.bmp",
        "Bitmaps\\ZRFader_Thumb.bmp", "Bitmaps\\ZRFadeBK_150_18.bmp", kTUFaderHorizontal);
    AddFinderLabel(this, 712, QStringLiteral("Beats per minute:"), QRect(12, 62, 108, 22));
    m_tempoEdit = new QLineEdit(FinderFormat("%.2f", m_tempo), this);
    m_tempoEdit->setObjectName(FinderControlId(kLoopTempoEdit));
    m_tempoEdit->setGeometry(120, 62, 66, 22);
    // The event filter sees the edit lose focus and applies the typed text then.
    m_tempoEdit->installEventFilter(this);
    AddFinderLabel(this, 713, QStringLiteral("Number of\nBeats:"), QRect(12, 88, 108, 34));
    m_beatsEdit = new QLineEdit(QString::number(m_beats), this);
    m_beatsEdit->setObjectName(FinderControlId(kLoopBeatsEdit));
    m_beatsEdit->setGeometry(120, 94, 66, 22);
    m_beatsEdit->installEventFilter(this);

    AddFinderGroup(this, 714, QStringLiteral("Tapping"), QRect(196, 6, 200, 116));
    AddButton(kLoopTap, "Tap tempo", "ZRBtn_150_30", QRect(221, 26, 150, 30), kPush)->installEventFilter(this);
    m_hint = AddFinderLabel(this, kLoopHint, QString::fromStdString(TableText(2163)), QRect(204, 60, 186, 58));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    AddButton(kLoopPlay, "Play/Stop", "ZRBtn_100_18", QRect(410, 10, 100, 18), kPush | kTUButtonToggle);
    AddButton(kLoopZoomIn, "Zoom In", "ZRBtn_60_18", QRect(410, 34, 60, 18), kPush);
    AddButton(kLoopZoomOut, "Zoom Out", "ZRBtn_60_18", QRect(476, 34, 60, 18), kPush);
    AddButton(kLoopCrop, "Crop", "ZRBtn_100_18", QRect(410, 58, 100, 18), kPush);
    m_looped = new QCheckBox(QStringLiteral("Looped object"), this);
    m_looped->setObjectName(FinderControlId(kLoopLooped));
    m_looped->setGeometry(410, 80, 150, 20);
    AddButton(kLoopTransfer, "Transfer BPM", "ZRBtn_100_18", QRect(410, 104, 100, 18), kPush);
    AddButton(kLoopTimestretch, "Timestretch", "ZRBtn_100_18", QRect(516, 104, 100, 18), kPush);
    AddButton(kLoopResample, "Resample", "ZRBtn_100_18", QRect(516, 128, 100, 18), kPush);
    AddButton(kLoopCancel, "Cancel", "ZRBtn_100_18", QRect(410, 128, 100, 18), kPush);
    AddButton(kLoopHelp, "Help", "ZRBtn_100_18", QRect(410, 152, 100, 18), kPush);

    // The marker buttons above the wave display.
    AddButton(kLoopShowStart, "", "ZRBtnToStart", QRect(10, 182, 24, 18), kPush);
    AddButton(kLoopStartPrevious, "", "ZRBtnSCLeft", QRect(40, 185, 20, 12), kPush);
    AddButton(kLoopStartNext, "", "ZRBtnSCRight", QRect(62, 185, 20, 12), kPush);
    AddButton(kLoopRangePrevious, "", "ZRBtnRangeLeft", QRect(258, 185, 20, 12), kPush);
    AddButton(kLoopRangeNext, "", "ZRBtnRangeRight", QRect(288, 185, 20, 12), kPush);
    AddButton(kLoopEndPrevious, "", "ZRBtnECLeft", QRect(486, 185, 20, 12), kPush);
    AddButton(kLoopEndNext, "", "ZRBtnECRight", QRect(508, 185, 20, 12), kPush);
    AddButton(kLoopShowEnd, "", "ZRBtnToEnd", QRect(540, 183, 16, 16), kPush);
    // Each id listed must already have its button: operator[] would create a null entry for a
    // missing one, and the tool tip call would go through it.
    for (auto [id, tip] : { std::pair { int(kLoopStartPrevious), "Move start marker to previous beat" },
             { int(kLoopStartNext), "Move start marker to next beat" },
             { int(kLoopEndNext), "Move end marker to next beat" },
             { int(kLoopEndPrevious), "Move end marker to previous beat" },
             { int(kLoopRangePrevious), "Move selected range to previous beat" },
             { int(kLoopRangeNext), "Move selected range to next beat" }, { int(kLoopShowStart), "Go to start marker" },
             { int(kLoopShowEnd), "Go to end marker" }, { int(kLoopCrop), "Cut selected range" },
             { int(kLoopTransfer), "Close dialog and set BPM for slideshow" },
             { int(kLoopTimestretch), "Close dialog and set tempo so that object plays with slideshow BPM" },
             { int(kLoopResample),
                 "Close dialog and resample (set tempo and pitch) so that object plays with slideshow BPM" },
             { int(kLoopCancel), "Close dialog without setting BPM for slideshow" } })
        m_buttons[id]->setToolTip(QString::fromUtf8(tip));

    m_display = new TempoWaveDisplay(this);
    m_display->setObjectName(FinderControlId(kLoopWave));
    m_display->setGeometry(10, 204, 546, 120);
    m_display->SetSource(m_wave);
    m_display->overlay = [this](QPainter& p) { DrawOverlay(p); };
    m_display->onMouse = [this](int button, int32_t position) { OnMouse(button, position); };
    auto* hide = new QCheckBox(QStringLiteral("Hide hints"), this);
    hide->setObjectName(FinderControlId(kLoopHideHints));
    hide->setGeometry(10, 332, 140, 20);
    hide->setChecked((Settings().Flags >> kHideLoopHintsBit) & 1);
    // QCheckBox::clicked reports user clicks only, so the setChecked call above does not write the
    // settings.
    connect(hide, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            Settings().Flags |= 1 << kHideLoopHintsBit;
        else
            Settings().Flags &= ~(1 << kHideLoopHintsBit);
        m_hint->setToolTip(on ? QString()
                              : QString::fromStdString(TableText(2586) + "\n" + TableText(2587) + "\n"
                                  + TableText(2588) + "\n" + TableText(2589) + "\n"));
    });
    int32_t const start = Start();
    m_display->SetView(start, start + m_visibleLength);
    resize(1, 1); // the controls give the size
    PlaceControlsInClient();
    setFixedSize(size());
}

void CFindBPM::SetHint(const QString& text) { m_hint->setText(text); }

void CFindBPM::SetMarkers(int32_t start, int32_t end)
{
    // Each end is limited to the wave on its own; their order is not checked here and is up to the
    // caller.
    start = std::clamp(start, 0, m_wave->length);
    end = std::clamp(end, 0, m_wave->length);
    if (PlayListEntry* s = FindCursorEntry(m_wave, "S"))
        SetCursorEntryPos(m_wave, s, start);
    if (PlayListEntry* e = FindCursorEntry(m_wave, "E"))
        SetCursorEntryPos(m_wave, e, end);
    // The marked range mirrors the markers and is written even if a marker entry does not exist.
    m_wave->markedRange.start = start;
    m_wave->markedRange.end = end;
    m_display->update();
}

void CFindBPM::SetTempo(double tempo, const char* format)
{
    m_tempo = tempo;
    m_tempoEdit->setText(FinderFormat(format, tempo));
    // The fader is set up again with the new value, so edit, fader and m_tempo agree after this
    // call.
    m_fader->Setup(kLoopFader, 30000, 12000, int(std::trunc(tempo * 100)), this, kTUFaderHorizontal);
    m_fader->update();
    // The wave project takes the tempo at once, not only when the dialog is accepted.
    m_wave->tempo = tempo;
}

void CFindBPM::SetTempoFromMarkers()
{
    // Markers at 44100 and 132300 at rate 44100 are 2000 ms apart, so 4 beats give 120 BPM.
    double const ms = double(End() - Start()) * 1000.0 / m_rate;
    SetTempo(TempoFromBeats(m_beats, ms), "%.2f");
}

void CFindBPM::MoveMarker(bool start, bool next, bool keepLength)
{
    int32_t const s = Start();
    int32_t const e = End();
    int32_t const from = start ? s : e;
    auto const found = next ? FindNextBeat(m_scan, from) : FindPreviousBeat(m_scan, from);
    // The second value is the window start, which puts the marker at the start of the detected
    // block instead of on its peak. A failed backward search gives 0 and a failed forward one the
    // wave's length, so the marker then goes to that end.
    int32_t const to = found.second;
    if (start)
        SetMarkers(to, keepLength ? std::min(m_wave->length, to + (e - s)) : e);
    else
        SetMarkers(s, to);
    SetTempoFromMarkers();
}

ui::LRESULT CFindBPM::WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_COMMAND && ui::HIWORD(wParam) == TU_BN_CLICKED) {
        Command(ui::LOWORD(wParam));
        return 0;
    }
    if (message == UM_TUFADER_HCHANGED && int(wParam) == kLoopFader) {
        // The lower limit of 1 BPM keeps the division below from reaching zero at the fader's
        // bottom.
        m_tempo = std::max(1.0, int(lParam) * 0.01);
        m_tempoEdit->setText(FinderFormat("%3.1f", m_tempo));
        // The end marker follows only while the pointer is over the fader, so a change message
        // from another source leaves the loop alone. 4 beats at 120 BPM and rate 44100 set a loop
        // of 88200 frames.
        if (m_fader->underMouse()) {
            int32_t const s = Start();
            SetMarkers(s, s + int32_t(std::trunc(m_beats * double(m_rate) * 60.0 / m_tempo)));
        }
        return 0;
    }
    return CMyBeautyDialog::WindowProc(message, wParam, lParam);
}

void CFindBPM::Command(int id)
{
    // Commands that can close the dialog return directly; the others break and share the redraw at
    // the end.
    switch (id) {
    case kLoopPlay:
        PlayStop();
        break;
    case kLoopTap:
        Tap();
        break;
    case kLoopZoomIn:
    case kLoopZoomOut: {
        int64_t const span = id == kLoopZoomIn ? m_visibleLength / 2 : int64_t(m_visibleLength) * 2;
        // The view spans a quarter of a second to ten seconds. From the initial 6 seconds, zooming
        // out would give 12 and stops at 10.
        m_visibleLength = int32_t(std::clamp<int64_t>(span, m_rate / 4, int64_t(m_rate) * 10));
        CentreView((Start() + End()) / 2);
        break;
    }
    case kLoopStartPrevious:
        MoveMarker(true, false, false);
        break;
    case kLoopStartNext:
        MoveMarker(true, true, false);
        break;
    case kLoopEndPrevious:
        MoveMarker(false, false, false);
        break;
    case kLoopEndNext:
        MoveMarker(false, true, false);
        break;
    case kLoopRangePrevious:
        MoveMarker(true, false, true);
        break;
    case kLoopRangeNext:
        MoveMarker(true, true, true);
        break;
    case kLoopShowStart:
        CentreView(Start());
        break;
    case kLoopShowEnd:
        CentreView(End());
        break;
    case kLoopCrop:
        Crop();
        return;
    case kLoopTransfer:
        Transfer();
        return;
    case kLoopTimestretch:
        FitToSlideshowTempo(false);
        return;
    case kLoopResample:
        FitToSlideshowTempo(true);
        return;
    case kLoopCancel:
        StopPlaying();
        reject();
        return;
    case kLoopHelp:
        MessageBoxText("Tap the rhythm with T or the \"Tap tempo\" button, or move the start and end markers to "
                       "the beats; the tempo is the number of beats over the marked loop.");
        break;
    default:
        break;
    }
    m_display->update();
}

void CFindBPM::CentreView(int32_t position)
{
    int32_t const span = m_visibleLength;
    int32_t const length = m_wave->length;
    int32_t start = 0;
    // The view is pushed back inside the wave at both ends. With length 1000000 and span 200000,
    // position 50000 starts at 0, 500000 at 400000 and 950000 at 800000. A wave shorter than the
    // span starts at 0.
    if (position < span / 2)
        start = 0;
    else if (position < length - span / 2)
        start = position - span / 2;
    else
        start = std::max(0, length - span);
    m_display->SetView(start, start + span);
}

void CFindBPM::PlayStop()
{
    m_tapTimer.stop();
    // Starting or stopping by hand ends a tapping session. Tap calls this method too and has to
    // set its counter again afterwards.
    m_taps = -1;
    SetHint(QString::fromStdString(TableText(2163)));
    if (m_playing) {
        StopPlaying();
        m_wave->markedRange.start = Start();
        m_wave->markedRange.end = End();
        if (Start() < m_display->ViewStart() || Start() >= m_display->ViewEnd())
            m_display->SetView(Start(), Start() + m_visibleLength);
    } else {
        m_wave->markedRange.start = Start();
        m_wave->markedRange.end = End();
        // Start frame and start time form the base of the timer's position estimate, so both are
        // set before the timer runs.
        m_playFrom = Start();
        m_playStartTime = clock();
        m_playing = true;
        m_playTimer.start();
        StartProjektPlayback(m_wave, 0);
    }
    m_buttons[kLoopPlay]->SetCheck(m_playing);
}

void CFindBPM::StopPlaying()
{
    // Repeated calls do nothing, so commands and the destructor can both call this. Playback that
    // the dialog did not start is left alone.
    if (!m_playing)
        return;
    m_playing = false;
    m_playTimer.stop();
    if (ThePlaybackState().playing)
        StopPlayback();
    // A negative position hides the play line.
    m_playPosition = -1;
    if (auto it = m_buttons.find(kLoopPlay); it != m_buttons.end())
        it->second->SetCheck(false);
}

void CFindBPM::EndTapping()
{
    m_taps = -1;
    SetHint(QString::fromStdString(TableText(2163)));
    StopPlaying();
    m_tapTimer.stop();
}

void CFindBPM::Tap()
{
    uint32_t const now = clock();
    m_visibleLength = 6 * m_rate;
    // m_taps is -1 outside a session. The first press only starts playback and counts as 0; after
    // it come m_beats + 1 counted taps, because 4 beats have 5 borders.
    if (m_taps < 0) {
        m_taps = 0;
        SetHint(QString::fromStdString(FormatTableText(2164, long(m_beats + 1))));
        // The end marker goes to the wave's end for the tapping and gets its real place after the
        // last tap.
        SetMarkers(Start(), m_wave->length);
        if (m_playing) {
            m_tapStart = m_playPosition;
        } else {
            m_tapStart = Start();
            PlayStop();
            // PlayStop has just set the counter to -1 and replaced the hint, so both are set
            // again.
            m_taps = 0;
            SetHint(QString::fromStdString(FormatTableText(2164, long(m_beats + 1))));
        }
        // Until the first counted tap the session may last as long as the remaining wave: 441000
        // frames at 44100 are 10000 ms.
        m_tapTimer.start(int(int64_t(m_wave->length - m_tapStart) * 1000 / m_rate));
        m_tapTime = now;
        return;
    }
    if (m_taps >= m_beats + 1)
        return; // taps beyond the loop are ignored
    m_taps += 1;
    // From here on a pause of 2 seconds ends the session, so beats slower than 30 BPM cannot be
    // tapped.
    m_tapTimer.start(2000);
    if (m_taps == 1) {
        if (!m_playing)
            return;
        m_firstBeatTime = now;
        // The tap's place in the wave is the session's start frame plus the time since the first
        // press.
        m_firstBeat = m_tapStart + int32_t(int64_t(now - m_tapTime) * m_rate / 1000);
        SetHint(QStringLiteral("Tap %1").arg(m_taps));
        return;
    }
    int64_t const elapsed = int64_t(now - m_firstBeatTime);
    if (elapsed <= 0)
        return;
    m_elapsed = int32_t(elapsed);
    int64_t const reached = m_firstBeat + elapsed * m_rate / 1000;
    // The tap lies past the end of the wave, so no loop can end there and the session is given up.
    if (reached >= m_wave->length) {
        StopPlaying();
        EndTapping();
        return;
    }
    SetHint(QStringLiteral("Tap %1").arg(m_taps));
    // Taps mark borders, so there is one beat fewer than taps: the third tap, 1000 ms after the
    // first, gives 2 beats and 120 BPM.
    SetTempo(TempoFromBeats(m_taps - 1, double(elapsed)), "%.2f");
    if (m_taps == m_beats + 1 && m_playing) {
        StopPlaying();
        int32_t s = m_firstBeat;
        int32_t e = int32_t(reached);
        // Each border snaps to an onset just before it.
        for (int32_t* m : { &s, &e }) {
            auto const [peak, windowStart] = FindPreviousBeat(m_scan, *m);
            (void)peak;
            // Only an onset less than 25 ms earlier counts, 1102 frames at 44100; otherwise the
            // tapped position stays.
            if (*m - windowStart < m_rate / 40)
                *m = windowStart;
        }
        SetMarkers(s, e);
        // The tempo is taken again from the snapped borders and replaces the one measured from the
        // taps.
        SetTempoFromMarkers();
        int32_t const c = (s + e) / 2;
        int32_t const from = std::max(c - 3 * m_rate, 0);
        m_display->SetView(from, std::min(c + 3 * m_rate, m_wave->length));
        // Ends the session without EndTapping, which would put the starting hint back.
        m_taps = -1;
        m_tapTimer.stop();
    }
    m_display->update();
}

void CFindBPM::ApplyTempoText()
{
    double tempo = 0;
    if (std::sscanf(m_tempoEdit->text().toUtf8().constData(), "%lf", &tempo) != 1)
        tempo = 0;
    // Unreadable text was read as 0 and so becomes 20, the lower limit. The markers do not move.
    if (tempo < 20)
        SetTempo(20.0, "%.1f");
    else if (tempo > 300)
        SetTempo(300.0, "%.1f");
    else
        SetTempo(tempo, "%.2f");
    m_display->update();
}

void CFindBPM::ApplyBeatsText()
{
    double beats = 0;
    if (std::sscanf(m_beatsEdit->text().toUtf8().constData(), "%lf", &beats) != 1 || beats < 1) {
        beats = 1;
        m_beatsEdit->setText(FinderFormat("%.1f", beats));
    }
    // The count keeps the whole part only, while the tempo below uses the typed value: 4.5 beats
    // over 88200 frames at 44100 are 19600 frames each, or 135 BPM.
    m_beats = std::max(1, int32_t(beats));
    int32_t const s = Start();
    int32_t const e = End();
    // An empty or reversed loop has no beat length, so the tempo stays.
    if (e > s) {
        double const beatLength = double(e - s) / beats;
        SetTempo(double(m_rate) * 60.0 / beatLength, "%.1f");
    }
    m_display->update();
}

void CFindBPM::ReadBeats()
{
    double beats = 0;
    // Takes over a beat count still being typed when a closing command arrives. Invalid text
    // leaves the last count in place, and the tempo is not recomputed.
    if (std::sscanf(m_beatsEdit->text().toUtf8().constData(), "%lf", &beats) == 1 && beats >= 1)
        m_beats = int32_t(beats);
}

void CFindBPM::Crop()
{
    ReadBeats();
    double const tempo = std::max(1.0, m_tempo);
    int32_t const s = Start();
    // A looped object ends its source at the loop end, an ordinary one at the source end; the crop
    // must not reach past either.
    int32_t const limit = (m_object->flags & kEntryLooped) ? m_object->loopEnd : m_object->sourceEnd;
    // The end comes from beats and tempo, not from the "E" marker.
    int32_t const e = std::min(limit, s + int32_t(std::trunc(m_beats * double(m_rate) * 60.0 / tempo)));
    // Nothing has been changed yet, so the dialog just stays open.
    if (e <= s)
        return;
    // The object moves right by what is cut off in front, which keeps the remaining sound at its
    // place in time. This needs the old sourceStart, so it comes before the assignment below.
    m_object->start += s - m_object->sourceStart;
    m_object->sourceStart = s;
    m_object->sourceEnd = e;
    int32_t const loop = e - s;
    // Rounds the start up to a multiple of the loop: start 100000 with loop 88200 becomes 176400.
    if (m_object->start % loop != 0)
        m_object->start += loop - m_object->start % loop;
    m_object->end = m_object->start + loop;
    m_object->displayEnd = 0;
    if (m_looped->isChecked()) {
        m_object->loopStart = s;
        m_object->loopEnd = e;
        m_object->flags |= kEntryLooped;
        m_object->unstretchedSourceStart = s;
        m_object->unstretchedSourceEnd = e;
    }
    // The slideshow is lengthened to hold the object and is not shortened here.
    if (m_object->end > m_slideshow->length)
        m_slideshow->length = m_object->end;
    StopPlaying();
    accept();
}

void CFindBPM::Transfer()
{
    ReadBeats();
    double const tempo = std::max(1.0, m_tempo);
    auto const loop = int32_t(std::trunc(m_beats * double(m_rate) * 60.0 / tempo));
    // The same rounding up as in Crop, but the whole object is shifted and its source span stays.
    // Testing the loop first avoids a modulo by zero.
    if (loop > 0 && m_object->start % loop != 0) {
        int32_t const shift = loop - m_object->start % loop;
        m_object->start += shift;
        m_object->end += shift;
        m_object->displayEnd = 0;
        if (m_object->end > m_slideshow->length)
            m_slideshow->length = m_object->end;
    }
    m_object->sourceTempo = float(tempo);
    StopPlaying();
    accept();
}

void CFindBPM::FitToSlideshowTempo(bool resample)
{
    StopPlaying();
    ReadBeats();
    PlayListEntry* o = m_object;
    // Bit 0 of the stretch kind resamples, bits 1-3 stretch.
    int32_t& kind = o->playState.stretchKind;
    // A kind that already has a suitable bit is kept, so a stretch kind of 4 stays 4 for
    // Timestretch; otherwise 1 or 2 is chosen.
    if (resample && !(kind & 1))
        kind = 1;
    if (!resample && !(kind & 0xE))
        kind = 2;
    double const showTempo = std::max(1.0, m_slideshow->tempo);
    // A slideshow at 120 and a loop at 96 give a speed of 1.25, and a source end of 100000 becomes
    // 80000.
    double const factor = m_tempo > 0.0 ? showTempo / m_tempo : 0.0;
    double const old = GetEntrySpeed(o);
    // At any other speed the stored positions are already the unstretched ones. Overwriting them
    // with divided values would make the next fit divide twice.
    if (old == 1.0) {
        // The positions at speed 1 the speed divides.
        o->unstretchedSourceStart = o->sourceStart;
        o->unstretchedSourceEnd = o->sourceEnd;
        o->unstretchedLoopStart = o->loopStart;
        o->unstretchedLoopEnd = o->loopEnd;
    }
    // An unchanged speed or one outside the limits alters no positions and leaves m_fitted false,
    // yet the dialog still closes.
    if (factor != old && factor >= kMinEntrySpeed && factor <= kMaxEntrySpeed) {
        SetEntrySpeed(o, factor);
        // Plain resampling shifts the pitch along with the speed: 1.25 is about 3.86 semitones, 2
        // is 12.
        if (kind == 1)
            o->playState.pitch = float(12.0 * std::log2(factor));
        o->loopStart = int32_t(o->unstretchedLoopStart / factor);
        o->loopEnd = int32_t(o->unstretchedLoopEnd / factor);
        o->sourceStart = int32_t(o->unstretchedSourceStart / factor);
        o->sourceEnd = int32_t(o->unstretchedSourceEnd / factor);
        o->end = o->start + o->sourceEnd - o->sourceStart;
        o->displayEnd = 0;
        o->sourceTempo = float(showTempo);
        o->flags |= kEntryChanged;
        if (o->end > m_slideshow->length)
            m_slideshow->length = o->end;
        m_slideshow->changeCounter += 1;
        m_fitted = true;
    }
    // Rejecting keeps the slideshow's tempo. RunLoopFinder therefore asks for the fitted flag
    // before it looks at the dialog result.
    reject();
}

void CFindBPM::OnMouse(int button, int32_t position)
{
    int32_t const s = Start();
    int32_t const e = End();
    // A nonzero button picks the nearer marker, the start on a tie; calls with button 0 go on
    // moving the same one, even when the other comes closer.
    if (button != 0)
        m_dragStart = std::abs(position - s) <= std::abs(position - e);
    if (m_dragStart)
        SetMarkers(std::min(position, e), e);
    else
        SetMarkers(s, std::max(position, s));
    SetTempoFromMarkers();
}

void CFindBPM::DrawOverlay(QPainter& p)
{
    int const h = m_display->height();
    int32_t const s = Start();
    int32_t const e = End();
    // The loop, inverted, unless it covers the whole view.
    if (!(s <= m_display->ViewStart() && e >= m_display->ViewEnd())) {
        // Limiting the edges to the view keeps the rectangle small when a marker lies far outside
        // it.
        int const left = std::clamp(m_display->XOf(s), -1, m_display->width());
        int const right = std::clamp(m_display->XOf(e), -1, m_display->width());
        if (right > left) {
            p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
            p.fillRect(QRect(left, 0, right - left, h), Qt::white);
            // The normal mode must be back before the marker lines are drawn, or they would be
            // inverted too.
            p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        }
    }
    for (auto [position, name] : { std::pair { s, "S" }, { e, "E" } }) {
        int const x = m_display->XOf(position);
        p.setPen(QPen(QColor(255, 210, 0), 1));
        p.drawLine(x, 0, x, h);
        p.drawText(x + 3, 12, QString::fromUtf8(name));
    }
    if (m_playing && m_playPosition >= 0) {
        int const x = m_display->XOf(m_playPosition);
        p.setPen(QPen(QColor(255, 60, 60), 1));
        p.drawLine(x, 0, x, h);
    }
}

bool CFindBPM::eventFilter(QObject* watched, QEvent* event)
{
    // The focus event is only observed; it still goes on to the base class below.
    if (event->type() == QEvent::FocusOut) {
        if (watched == m_tempoEdit)
            ApplyTempoText();
        else if (watched == m_beatsEdit)
            ApplyBeatsText();
    }
    // Uses find because events can arrive while Build is still adding controls, before the tap
    // button exists.
    auto it = m_buttons.find(kLoopTap);
    if (it != m_buttons.end() && watched == it->second
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Tap();
        return true;
    }
    return CMyBeautyDialog::eventFilter(watched, event);
}

void CFindBPM::keyPressEvent(QKeyEvent* event)
{
    bool const typing = m_tempoEdit->hasFocus() || m_beatsEdit->hasFocus();
    if (event->key() == Qt::Key_Space && !typing) {
        Command(kLoopPlay);
        return;
    }
    if (event->key() == Qt::Key_T && !typing) {
        Tap();
        return;
    }
    // Enter applies the edited value and stops here, since QDialog would otherwise use it to press
    // a default button.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (m_tempoEdit->hasFocus())
            ApplyTempoText();
        else if (m_beatsEdit->hasFocus())
            ApplyBeatsText();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        // Goes through the cancel command so that playback stops before the dialog closes.
        Command(kLoopCancel);
        return;
    }
    CMyBeautyDialog::keyPressEvent(event);
}

void RunLoopFinder(ProjektInfo* slideshow)
{
    PlayListEntry* object = FindSelectedAudioObject(slideshow);
    if (!object)
        return;
    if (object->sourceTrack->memBytesPerSample == 1) {
        MessageBoxId(2455, ui::MB_OK);
        return;
    }
    // A speed of 0 counts as unstretched, like 1. For any other speed the user has to agree first,
    // and the question's default button is No.
    if (object->playState.speed != 0.0 && object->playState.speed != 1.0
        && MessageBoxId(2228, ui::MB_YESNO | ui::MB_ICONQUESTION | ui::MB_DEFBUTTON2) != ui::IDYES)
        return;
    // The backup is what a cancelled dialog puts back.
    StretchBackup const backup = ResetObjectStretch(slideshow, object);
    ProjektInfo* wave = object->sourceProjekt;
    wave->showGrid = 0;
    wave->timeFormat = 6;
    StopPlayback();
    // The loop: the object's source span, cut by the slideshow's markers
    // that lie inside the object.
    int32_t p = object->sourceStart;
    int32_t const s = GetCursorEntryPos(slideshow, "S");
    // For a looped object only the first pass up to the loop end maps directly onto the source;
    // later repeats do not.
    int32_t const firstPassEnd = (object->flags & kEntryLooped)
        ? object->start + (object->loopEnd - object->sourceStart)
        : object->end;
    // An object starting at 10000 with source start 5000 and "S" at 12000 gives a loop start of
    // 7000. A marker outside the object is ignored.
    if (s > object->start && s < firstPassEnd)
        p += s - object->start;
    int32_t r = (object->flags & kEntryLooped) ? object->loopEnd : object->sourceEnd;
    int32_t const e = GetCursorEntryPos(slideshow, "E");
    if (e > object->start && e < object->start + (r - object->sourceStart))
        r = object->sourceStart + (e - object->start);
    for (auto [name, position] : { std::pair { "S", p }, { "E", r } }) {
        // Existing markers are moved, not added a second time.
        PlayListEntry* marker = FindCursorEntry(wave, name);
        if (!marker)
            marker = NewCursorEntry(wave, position, name, nullptr);
        if (marker)
            SetCursorEntryPos(wave, marker, position);
        SetCursorEntryFlags(wave, name, 0x200);
    }
    wave->markedRange.start = p;
    wave->markedRange.end = r;
    int result = QDialog::Rejected;
    double tempo = 0;
    bool fitted = false;
    {
        CFindBPM dialog(wave, slideshow, object);
        result = RunDialog(dialog);
        tempo = std::max(1.0, dialog.Tempo());
        fitted = dialog.Fitted();
    }
    // Checked before the result because a fitted dialog closes as rejected and would otherwise be
    // undone as a cancel.
    if (fitted) {
        // The object plays at its new speed; the slideshow keeps its tempo.
        CreateUndoProjekt(slideshow);
        Shell().RedrawProjekt(slideshow);
        return;
    }
    if (result != QDialog::Accepted) {
        if (backup.taken) {
            RestoreObjectStretch(object, backup);
            Shell().RedrawProjekt(slideshow);
        }
        return;
    }
    wave->tempo = tempo;
    slideshow->tempo = tempo;
    slideshow->gridDivision = std::max(slideshow->gridDivision, 1);
    // 240 is the seconds of four beats at 1 BPM: rate 44100, division 4 and tempo 120 give 22050
    // frames. The line above keeps the division at 1 or more, so the divisor is not 0.
    slideshow->gridLength = double(slideshow->rate) * 240.0 / (slideshow->gridDivision * tempo);
    UpdateGridDisplay(slideshow);
    CreateUndoProjekt(slideshow);
    Shell().RedrawProjekt(slideshow);
    slideshow->changeCounter += 1;
}

} // namespace vistrel
