#pragma once
// Performance meters: a series of measurements condensed every N calls into
// minimum, maximum, average and a call rate, handed to a report slot. The
// file meter writes each report as a line of a log file; the asynchronous
// meter remembers the thread that started it. A meter is used by one thread
// at a time; only the list of asynchronous meters is locked.

#include <cstdint>
#include <cstdio>
#include <string>

namespace vistrel {

class CPerformanceMeter {
public:
    CPerformanceMeter() = default;
    virtual ~CPerformanceMeter() = default;

    void Start();
    /// The milliseconds since Start, or -1 when the meter is not running.
    /// Every N-th Stop computes a report and calls Report.
    float Stop();

    int32_t samplesPerReport = 10; ///< N
    float minimum = 0; ///< milliseconds of the last report
    float maximum = 0;
    float average = 0;
    float rate = 0; ///< calls per second
    int32_t rateFromStarts = 1; ///< 1: rate from the Start calls; 0: 1000 / average
    int32_t scaledRate = 1; ///< 1: calls per second; 0: the raw call count of the last second
    int32_t reportReady = 0;
    int32_t rateCalls = 0; ///< Start calls since the last rate point

protected:
    /// Called with every report; the base does nothing.
    virtual void Report() {}

private:
    int32_t m_running = 0;
    int64_t m_start = 0;
    int32_t m_samples = 0;
    float m_runningMinimum = 1e32f;
    float m_runningMaximum = -1;
    float m_runningSum = 0;
    int64_t m_ratePoint = 0;
};

/// A meter that appends each report as a line to a text file.
class CFilePerformanceMeter : public CPerformanceMeter {
public:
    /// `path` may be null (no file until Reopen).
    CFilePerformanceMeter(const char* name, const char* path, int32_t samples, bool enabled, bool rawMode);
    ~CFilePerformanceMeter() override;
    CFilePerformanceMeter(const CFilePerformanceMeter&) = delete;
    CFilePerformanceMeter& operator=(const CFilePerformanceMeter&) = delete;

    /// Text written after the next report line.
    void AddLine(const std::string& text) { m_pending += text; }
    /// Closes the open file and opens `path` for appending.
    void Reopen(const char* path);

protected:
    void Report() override;

private:
    std::string m_name;
    std::string m_pending;
    bool m_enabled;
    bool m_rawMode;
    std::FILE* m_file = nullptr;
};

/// A meter listed in a process-wide list, which remembers the thread that
/// started it last.
class CAsynchPerformanceMeter : public CPerformanceMeter {
public:
    CAsynchPerformanceMeter(const char* name, int32_t samples, const char* group);
    ~CAsynchPerformanceMeter() override;
    CAsynchPerformanceMeter(const CAsynchPerformanceMeter&) = delete;
    CAsynchPerformanceMeter& operator=(const CAsynchPerformanceMeter&) = delete;

    void Start();
    size_t ThreadId() const { return m_threadId; }
    /// Meters registered now.
    static int32_t RegisteredCount();

private:
    std::string m_name;
    std::string m_group;
    bool m_started = false;
    bool m_threadSeen = false;
    size_t m_threadId = 0;
};

/// The meters of the JPEG reading and writing code.
CAsynchPerformanceMeter& ReadJpgAllMeter();
CAsynchPerformanceMeter& ReadJpg1Meter();
CAsynchPerformanceMeter& ReadJpg2Meter();
CFilePerformanceMeter& JpgEncodingMeter();

} // namespace vistrel
