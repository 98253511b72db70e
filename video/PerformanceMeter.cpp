/*
 * Times the span between Start and Stop and gathers minimum, maximum and sum until enough samples
 * are in, then publishes the figures and calls the virtual Report. The file meter overrides Report
 * to append to a log, while the asynchronous meter adds a locked global list and the starting
 * thread's id. The call rate comes either from counting Start calls over a little more than a
 * second or from the average time. The meters of the JPEG code are created on first use.
 */
#include "video/PerformanceMeter.h"

#include "video/StopWatch.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace vistrel {

// A rate point is moved once more than a second has passed. With a Start every 40 ms, 25 calls are
// counted up to 1.00 s; the next, at 1.04 s, gives (25 + 1) / 1.04 = 25 calls per second, or the
// raw count 25 when scaledRate is 0.
void CPerformanceMeter::Start()
{
    m_running = 1;
    m_start = PerformanceCounter();
    if (!rateFromStarts)
        return;
    int64_t const frequency = PerformanceFrequency();
    int64_t const elapsed = m_start - m_ratePoint;
    if (elapsed <= frequency) {
        ++rateCalls;
        return;
    }
    rate = scaledRate ? float(double(frequency) / double(elapsed) * (rateCalls + 1)) : float(rateCalls);
    m_ratePoint = m_start;
    rateCalls = 0;
}

// A Stop without a Start returns -1 and adds no sample.
float CPerformanceMeter::Stop()
{
    if (!m_running)
        return -1;
    float const ms = float(double(PerformanceCounter() - m_start) * 1000.0 / double(PerformanceFrequency()));
    m_runningMinimum = std::min(m_runningMinimum, ms);
    m_runningMaximum = std::max(m_runningMaximum, ms);
    m_runningSum += ms;
    m_running = 0;
    // The public figures are set before Report, which reads them, and the running ones are cleared
    // after it. Ten samples of 40 ms sum to 400 and give an average of 40, hence a rate of 25 when
    // rateFromStarts is 0.
    if (++m_samples >= samplesPerReport) {
        average = m_runningSum / float(m_samples);
        reportReady = 1;
        minimum = m_runningMinimum;
        maximum = m_runningMaximum;
        if (!rateFromStarts && average > 0)
            rate = 1000.0f / average;
        Report();
        m_runningSum = 0;
        m_runningMinimum = 1e32f;
        m_runningMaximum = -1;
        m_samples = 0;
    }
    return ms;
}

CFilePerformanceMeter::CFilePerformanceMeter(
    const char* name, const char* path, int32_t samples, bool enabled, bool rawMode)
    : m_name(name ? name : "")
    , m_enabled(enabled)
    , m_rawMode(rawMode)
{
    samplesPerReport = samples;
    if (path)
        Reopen(path);
}

CFilePerformanceMeter::~CFilePerformanceMeter()
{
    if (m_file)
        std::fclose(m_file);
}

// A null path just closes the log. If the file cannot be opened, m_file is null and Report writes
// nothing.
void CFilePerformanceMeter::Reopen(const char* path)
{
    if (m_file)
        std::fclose(m_file);
    m_file = path ? std::fopen(path, m_rawMode ? "ab" : "a") : nullptr;
}

void CFilePerformanceMeter::Report()
{
    // Text from AddLine is kept on this early return and goes out with the first report that
    // reaches a file.
    if (!m_enabled || !m_file)
        return;
    std::fprintf(m_file, "%s: [%d x] \t\t%.3f Cps \t = %.3f \t( %.3f , \t%.3f) [ms]\n", m_name.c_str(),
        samplesPerReport, double(rate), double(average), double(minimum), double(maximum));
    if (!m_pending.empty()) {
        std::fprintf(m_file, "%s\n", m_pending.c_str());
        m_pending.clear();
    }
    std::fflush(m_file);
}

namespace {

// The lock and the list are made on first use, inside the constructor of the first meter. They are
// therefore complete before any static meter is, and are destroyed after it, so its destructor can
// still use them.
std::mutex& MeterListLock()
{
    static std::mutex lock;
    return lock;
}

std::vector<CAsynchPerformanceMeter*>& MeterList()
{
    static std::vector<CAsynchPerformanceMeter*> list;
    return list;
}

} // namespace

CAsynchPerformanceMeter::CAsynchPerformanceMeter(const char* name, int32_t samples, const char* group)
    : m_name(name ? name : "")
    , m_group(group ? group : "")
{
    samplesPerReport = samples;
    std::lock_guard guard(MeterListLock());
    MeterList().push_back(this);
}

CAsynchPerformanceMeter::~CAsynchPerformanceMeter()
{
    std::lock_guard guard(MeterListLock());
    auto& list = MeterList();
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// Hides the base Start, which is not virtual: a call through a CPerformanceMeter reference
// measures time but records no thread.
void CAsynchPerformanceMeter::Start()
{
    m_started = true;
    size_t const id = std::hash<std::thread::id>()(std::this_thread::get_id());
    if (!m_threadSeen || id != m_threadId) {
        m_threadSeen = true;
        m_threadId = id;
    }
    CPerformanceMeter::Start();
}

int32_t CAsynchPerformanceMeter::RegisteredCount()
{
    std::lock_guard guard(MeterListLock());
    return int32_t(MeterList().size());
}

// The meter joins the list on the first call, so RegisteredCount leaves it out until then.
CAsynchPerformanceMeter& ReadJpgAllMeter()
{
    static CAsynchPerformanceMeter meter("ReadJpgAll", 25, "Video");
    return meter;
}

CAsynchPerformanceMeter& ReadJpg1Meter()
{
    static CAsynchPerformanceMeter meter("ReadJpg1", 25, "Video");
    return meter;
}

CAsynchPerformanceMeter& ReadJpg2Meter()
{
    static CAsynchPerformanceMeter meter("ReadJpg2", 25, "Video");
    return meter;
}

CFilePerformanceMeter& JpgEncodingMeter()
{
    static CFilePerformanceMeter meter("JpgEncoding", nullptr, 25, true, false);
    return meter;
}

} // namespace vistrel
