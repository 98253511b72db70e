/*
 * Runs recording and level metering on audio input unit 0, which serves one of the two at a time.
 * Start opens the unit, settles the take names and targets, and then preloads and starts it;
 * StopRecording stops it, settles whether the take is kept, inserts the takes and closes the unit.
 * The wish to meter is held apart from the metering state, so that metering interrupted by a take
 * can resume afterwards. Reaching the time limit in RefreshRecordDisplay ends a recording the same
 * way as a direct stop.
 */
#include "audio/RecordControl.h"

#include "audio/PlaybackUnit.h"
#include "engine/core/Messages.h"
#include "engine/projects/ProjektInfo.h"
#include "platform/ui/EventPump.h"

namespace vistrel {

// The callbacks go first, so that stopping no longer calls into the owner. StopRecording may start
// metering again, so the metering check has to come after it.
RecordControl::~RecordControl()
{
    onFinished = nullptr;
    onMetering = nullptr;
    if (m_recording)
        StopRecording();
    m_meteringWanted = false;
    if (m_metering)
        EndMeteringUnit();
    if (TheRecordWindow() == this)
        SetRecordWindow(nullptr);
}

bool RecordControl::Start(const RecordRequest& request)
{
    if (m_recording)
        return false;
    // Metering and recording never share the unit: metering stops and
    // starts again when the recording ends.
    if (m_metering) {
        EndMeteringUnit();
        m_meteringWanted = true;
    }
    AudioInputUnit* unit = AudioInputUnitAt(0);
    bool const split = request.channelMode == kChannelsLeftAndRight;
    int32_t flags = request.inFile ? (kRecordInFile | kRecordPassThrough) : kRecordInMemory;
    flags |= request.channelMode == kChannelsMono ? kRecordMono : kRecordStereo;
    // Left and right are recorded as two mono takes, so the stereo flag set above is exchanged for
    // mono.
    if (split)
        flags = (flags & ~kRecordStereo) | kRecordMono;

    // The play position when playback already runs: the take starts there.
    PlaybackState const& playback = ThePlaybackState();
    // Read before the unit is opened; -1 means nothing is playing. The test further down is for
    // more than 0, so a cursor at 0 leaves arrangementStart alone as well.
    int32_t const playPosition = playback.playing ? PlaybackUnitAt(0)->cursor : -1;

    if (!OpenAudioInputUnit(unit, request.rate, 16, flags, split ? 2 : 1, request.device, nullptr,
            request.framesPerBuffer, request.bufferCount, true))
        return false;
    unit->inUse = 1;
    unit->host = request.host;
    // Clears what an earlier recording left in the takes before the active ones are marked.
    for (UnitTake& take : unit->takes)
        take = UnitTake {};
    unit->takes[0].active = 1;
    unit->takes[1].active = split ? 1 : 0;
    // A take name in use by an open take project records on in it.
    std::string const folder = TheTakeSettings().folder;
    for (int32_t n = 0; n < 2; ++n) {
        if (!unit->takes[n].active)
            continue;
        unit->takes[n].projekt = FindOpenTakeProjekt(TakeFileName(n), folder);
        // A new take never writes over a file that is there already,
        // unless the user chose that file and confirmed it.
        bool const confirmed = n == 0 && TheTakeSettings().overwriteConfirmed;
        if (!unit->takes[n].projekt && !confirmed) {
            std::string const name = TakeFileName(n);
            std::string const unique = MakeUniqueTakeFileName(nullptr, name, folder, flags);
            // The names are compared without their extensions, so a difference in the extension
            // alone does not replace the user's name.
            if (unique.substr(0, unique.rfind('.')) != name.substr(0, name.rfind('.'))) {
                if (n == 0)
                    TheTakeSettings().takeBaseName = unique;
                else
                    TheTakeSettings().secondTakeName = unique;
            }
        }
    }
    ClearRecordMarks();
    // Cleared before the targets are prepared, so that finding it set after a failure means this
    // attempt asked for a new project.
    TheTakeSettings().newProjectWanted = false;
    if (!PrepareRecordTargets(unit, request.host)) {
        CloseAIU(unit);
        unit->inUse = 0;
        if (TheTakeSettings().newProjectWanted) {
            TheTakeSettings().newProjectWanted = false;
            if (onChooseTakeFile)
                onChooseTakeFile();
        }
        return false;
    }
    // The confirmation to overwrite counts for one take only; it is kept when preparing the
    // targets fails.
    TheTakeSettings().overwriteConfirmed = false;
    if (playPosition > 0 && unit->arrangement)
        unit->arrangementStart = playPosition;
    commandState = 0;
    elapsedMs = 0;
    m_lastTake = nullptr;
    // The window and the recording flags are set before the unit starts, so they are in place when
    // the first buffer arrives. A failed start takes the flags back and inserts the takes with a
    // keep value of 0.
    SetRecordWindow(this);
    TheRecordingState().recordingActive = 1;
    m_recording = true;
    if (!PreloadAIU(unit, kPurposeRecording) || !StartAIU(unit)) {
        m_recording = false;
        TheRecordingState().recordingActive = 0;
        InsertRecordedTakes(unit, 0, false);
        CloseAIU(unit);
        unit->inUse = 0;
        return false;
    }
    // The take runs from the message loop, buffer by buffer: the end of the
    // program waits for it to stop as Escape stops it.
    ui::BeginLoopJob();
    return true;
}

// Ends the take and, if metering was wanted, starts it again. Does nothing when no recording runs,
// so EndLoopJob stays paired with the BeginLoopJob of a successful Start.
void RecordControl::StopRecording()
{
    if (!m_recording)
        return;
    // Cleared first, so that a nested call returns at once and StartMetering below is not refused.
    m_recording = false;
    AudioInputUnit* unit = AudioInputUnitAt(0);
    StopAIU(unit);
    TheRecordingState().recordingActive = 0;
    // Fetched while the unit still holds its takes, before they are inserted and the unit is
    // closed.
    ProjektInfo* target = GetRecordTargetProjekt(unit);
    // Without a form there is no question and the take is kept.
    keepAnswer = keepForm ? AskKeepTake(target, keepForm) : 1;
    InsertRecordedTakes(unit, keepAnswer == 1 ? 1 : 0, true);
    m_lastTake = keepAnswer == 1 ? target : nullptr;
    CloseAIU(unit);
    unit->inUse = 0;
    if (m_meteringWanted)
        StartMetering(m_meterDevice, m_meterRate);
    ui::EndLoopJob();
    if (onFinished)
        onFinished();
}

// Opens the unit in memory mode for its peaks only. Running metering is restarted with the new
// device and rate; during a recording the call is refused.
bool RecordControl::StartMetering(int32_t device, int32_t rate, bool report)
{
    if (m_recording)
        return false;
    if (m_metering)
        EndMeteringUnit();
    m_meterDevice = device;
    m_meterRate = rate;
    // Stays set even if opening fails, so the end of the next recording tries again with the same
    // device and rate.
    m_meteringWanted = true;
    AudioInputUnit* unit = AudioInputUnitAt(0);
    if (!OpenAudioInputUnit(unit, rate, 16, kRecordInMemory, 2, device, nullptr, 4096, 2, report))
        return false;
    unit->peakLeft = unit->peakRight = 0;
    SetRecordWindow(this);
    TheRecordingState().meteringActive = 1;
    if (!PreloadAIU(unit, kPurposeMetering) || !StartAIU(unit)) {
        TheRecordingState().meteringActive = 0;
        CloseAIU(unit);
        return false;
    }
    m_metering = true;
    if (onMetering)
        onMetering(true);
    return true;
}

void RecordControl::StopMetering()
{
    m_meteringWanted = false;
    if (m_metering)
        EndMeteringUnit();
}

// Leaves m_meteringWanted as it is: StopMetering clears it, while Start relies on it to resume
// later.
void RecordControl::EndMeteringUnit()
{
    AudioInputUnit* unit = AudioInputUnitAt(0);
    StopAIU(unit);
    TheRecordingState().meteringActive = 0;
    CloseAIU(unit);
    m_metering = false;
    if (onMetering)
        onMetering(false);
}

void RecordControl::RefreshRecordDisplay()
{
    if (onTime)
        onTime();
    // A limit of 0 or less means no limit. The time display is updated first, so it shows the
    // final time before the take ends.
    if (m_recording && timeLimitMs > 0 && elapsedMs >= timeLimitMs)
        StopRecording();
}

void RecordControl::ShowInputLevels(AudioInputUnit* unit)
{
    if (onLevels && unit)
        onLevels(unit->peakLeft, unit->peakRight);
}

} // namespace vistrel
