/*
 * Measures elapsed time as the difference of two monotonic counter readings and turns finished
 * measurements into current, minimum, maximum and average milliseconds. Start and Stop bracket a
 * measurement, Pause and Resume cut time out of it, and Record takes the resulting ticks into the
 * statistics, from Stop directly or from EndAccumulate as a sum. The pipeline stages use one
 * process-wide set of watches unless a thread has switched itself to its own set.
 */
#include "video/StopWatch.h"

#include <chrono>
#include <cfloat>
#include <cstdio>
#include <cstring>

namespace vistrel {

namespace {

// "No value yet" is the largest double (its negative for the maximum).
constexpr double kNoValue = DBL_MAX;

double ValueOrZero(double v) { return (v == kNoValue || v == -kNoValue) ? 0.0 : v; }

} // namespace

int64_t PerformanceCounter()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t PerformanceFrequency() { return 1000000000; }

CStopWatch::CStopWatch(const char* name)
    : m_frequency(PerformanceFrequency())
    , m_current(kNoValue)
    , m_minimum(kNoValue)
    , m_maximum(-kNoValue)
    , m_average(kNoValue)
{
    if (name) {
        // strncpy writes no terminator when the name fills the space, so the last byte is set by
        // hand.
        std::strncpy(m_name, name, sizeof m_name - 1);
        m_name[sizeof m_name - 1] = 0;
    }
}

void CStopWatch::Start()
{
    m_running = true;
    m_start = PerformanceCounter();
}

// Stopping a held measurement ends it at the moment of the hold: Start at 0 ms, Pause at 5 and
// Stop at 9 records 5. While accumulating, the result is still the last recorded time, since these
// ticks reach Record later.
double CStopWatch::Stop()
{
    if (m_held) {
        m_stop = m_hold;
        m_held = false;
    } else {
        m_stop = PerformanceCounter();
    }
    if (m_running && m_enabled) {
        int64_t const ticks = m_stop - m_start;
        if (m_accumulating)
            m_accumulated += ticks;
        else
            Record(ticks);
    }
    m_running = false;
    return GetCurrent();
}

double CStopWatch::Pause()
{
    m_hold = PerformanceCounter();
    m_held = true;
    return double(m_hold - m_start) * 1000.0 / double(m_frequency);
}

void CStopWatch::Resume()
{
    m_continue = PerformanceCounter();
    if (m_held) {
        // Moving the start forward takes the held time out of the later subtraction: start 100,
        // hold 150 and continue 180 give start 130, so a stop at 200 counts 70 ticks, 50 before
        // the hold and 20 after it.
        m_start += m_continue - m_hold;
        m_held = false;
    }
}

void CStopWatch::BeginAccumulate()
{
    m_accumulating = true;
    m_accumulated = 0;
}

void CStopWatch::EndAccumulate()
{
    m_accumulating = false;
    if (m_enabled)
        Record(m_accumulated);
}

void CStopWatch::Record(int64_t ticks)
{
    double const ms = double(ticks) * 1000.0 / double(m_frequency);
    m_current = ms;
    // A negative time (a counter read across a hold) is shown but kept out
    // of the statistics.
    if (ms < 0)
        return;
    if (ms < m_minimum)
        m_minimum = ms;
    if (ms > m_maximum)
        m_maximum = ms;
    m_sum += ms;
    ++m_count;
    m_average = m_sum / m_count;
}

void CStopWatch::Reset()
{
    // Stop runs before the clearing so that a measurement it records is wiped too, instead of
    // becoming the first of the new statistics.
    if (m_running)
        Stop();
    m_sum = 0;
    m_count = 0;
    m_start = m_stop = 0;
    m_current = m_minimum = m_average = kNoValue;
    m_maximum = -kNoValue;
}

double CStopWatch::GetCurrent() const { return ValueOrZero(m_current); }
double CStopWatch::GetMin() const { return ValueOrZero(m_minimum); }
double CStopWatch::GetMax() const { return ValueOrZero(m_maximum); }
double CStopWatch::GetAverage() const { return ValueOrZero(m_average); }

const char* CStopWatch::GetReportText()
{
    if (m_name[0])
        std::snprintf(m_reportText, sizeof m_reportText, "%21s   Average %7.2f, Min %7.2f, Max %7.2f, Current: %7.2f",
            m_name, GetAverage(), GetMin(), GetMax(), GetCurrent());
    else
        std::snprintf(m_reportText, sizeof m_reportText, "Average %7.2f, Min %7.2f, Max %7.2f, Current: %7.2f",
            GetAverage(), GetMin(), GetMax(), GetCurrent());
    return m_reportText;
}

namespace {

CStopWatch s_stageWatches[kVideoStageCount];

// A thread that composes frames beside the renderer's thread times its
// stages on watches of its own, which nothing displays.
thread_local bool t_ownWatches = false;
thread_local CStopWatch t_stageWatches[kVideoStageCount];

constexpr const char* kStageNames[kVideoStageCount]
    = { "DrawBMP/AVI", "PrepareGBuff", "FrameRead", "Decompress", "MoveZoomRot", "DoSingleFX", "Mix", "PaintVideo" };

} // namespace

CStopWatch& VideoStopWatch(VideoStage stage)
{
    // The set is chosen at the moment of the call. StageTimer keeps the returned reference, so its
    // Start and Stop reach the same watch; a reference to a thread's own watch must not outlive
    // that thread.
    return t_ownWatches ? t_stageWatches[int32_t(stage)] : s_stageWatches[int32_t(stage)];
}

void UseThreadStopWatches() { t_ownWatches = true; }

bool IsFrameWorkerThread() { return t_ownWatches; }

const char* VideoStageName(VideoStage stage) { return kStageNames[int32_t(stage)]; }

void ResetVideoStopWatches()
{
    for (CStopWatch& watch : s_stageWatches)
        watch.Reset();
}

void EnableVideoStopWatches(bool on)
{
    for (CStopWatch& watch : s_stageWatches)
        watch.SetEnabled(on);
}

VideoPerformanceTexts& TheVideoPerformanceTexts()
{
    static VideoPerformanceTexts texts;
    return texts;
}

} // namespace vistrel
