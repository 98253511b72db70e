#pragma once
// Stop-watches for the stages of the frame pipeline. Each reads the
// high-resolution counter (a monotonic nanosecond clock) and reports
// milliseconds. A stop-watch is used by one thread at a time and takes no
// lock; start and stop are a counter read and a few arithmetic steps.

#include <cstdint>
#include <string>

namespace vistrel {

/// The monotonic high-resolution counter and its ticks per second.
int64_t PerformanceCounter();
int64_t PerformanceFrequency();

class CStopWatch {
public:
    /// A stop-watch with `name` (at most 20 characters kept) or none.
    explicit CStopWatch(const char* name = nullptr);

    void Start();
    /// Ends the running measurement and records it (or, while accumulating,
    /// adds it to the accumulation). A stop-watch that was not started
    /// records nothing. Returns the last recorded milliseconds.
    double Stop();
    /// Holds the measurement; returns the milliseconds since its start.
    double Pause();
    /// Continues a held measurement; the held time does not count.
    void Resume();
    void BeginAccumulate();
    /// Ends the accumulation and records its sum as one measurement.
    void EndAccumulate();
    /// While disabled nothing is recorded; Start and Stop still run.
    void SetEnabled(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }
    /// Stops a running measurement and forgets every statistic.
    void Reset();
    /// The statistics in milliseconds; 0 while nothing is recorded.
    double GetCurrent() const;
    double GetMin() const;
    double GetMax() const;
    double GetAverage() const;
    int32_t GetCount() const { return m_count; }
    /// "<name>   Average ..., Min ..., Max ..., Current: ..." (without the
    /// name part when the watch has none), at most 255 characters.
    const char* GetReportText();

private:
    void Record(int64_t ticks);

    int64_t m_frequency;
    int32_t m_count = 0;
    int64_t m_start = 0;
    int64_t m_stop = 0;
    int64_t m_hold = 0;
    int64_t m_continue = 0;
    double m_sum = 0;
    double m_current;
    double m_minimum;
    double m_maximum;
    double m_average;
    int64_t m_accumulated = 0;
    bool m_running = false;
    bool m_held = false;
    bool m_accumulating = false;
    bool m_enabled = true;
    char m_name[21] = {};
    char m_reportText[256] = {};
};

/// The eight stages of the frame pipeline, in the row order of the
/// performance display.
enum class VideoStage : int32_t {
    DrawBmpAvi = 0, ///< "DrawBMP/AVI": the whole frame composition
    PrepareGBuff, ///< "PrepareGBuff": object layers
    FrameRead, ///< "FrameRead": reading video frames
    Decompress, ///< "Decompress": decoding video frames
    MoveZoomRot, ///< "MoveZoomRot": layer geometry
    DoSingleFX, ///< "DoSingleFX": picture effects
    Mix, ///< "Mix": blending
    PaintVideo, ///< "PaintVideo": presenting a frame
};
constexpr int32_t kVideoStageCount = 8;

/// The stage's process-wide stop-watch and its display name. On a thread
/// that called UseThreadStopWatches, the thread's own watch of the stage.
CStopWatch& VideoStopWatch(VideoStage stage);
/// Gives the calling thread stop-watches of its own (a thread that
/// composes frames beside the renderer's thread); IsFrameWorkerThread tells
/// such a thread, which leaves the performance display alone.
void UseThreadStopWatches();
bool IsFrameWorkerThread();
const char* VideoStageName(VideoStage stage);

/// Resets, or enables and disables the recording of, all eight stages.
void ResetVideoStopWatches();
void EnableVideoStopWatches(bool on);

/// Starts a stage stop-watch and stops it at the end of the scope.
class StageTimer {
public:
    explicit StageTimer(VideoStage stage)
        : m_watch(VideoStopWatch(stage))
    {
        m_watch.Start();
    }
    ~StageTimer() { m_watch.Stop(); }
    StageTimer(const StageTimer&) = delete;
    StageTimer& operator=(const StageTimer&) = delete;

private:
    CStopWatch& m_watch;
};

/// The texts the renderer writes into the "Video Performance" display:
/// the frame rate (control 551), the mixing time (control 552) and the time
/// of the object picture effects (control 550). They are written only once
/// the display exists (`created`). Thread: the renderer's.
struct VideoPerformanceTexts {
    bool created = false;
    std::string frameRate;
    std::string mixing;
    std::string effects;
};
VideoPerformanceTexts& TheVideoPerformanceTexts();

} // namespace vistrel
