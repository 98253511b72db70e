// Playback latency on the file sound device, side by side in one run:
//   play     StartProjektPlayback of a memory wave project until its first
//            sample is handed to the device (the first queued buffer);
//   direct   opening the same device and handing it one ready buffer;
// the ratio play / direct is printed at the end. A second benchmark plays
// for half a second and measures the play clock (GetPlayTimeSamples)
// against the device's own position every 20 ms, as the play display reads
// it: the mean absolute error in frames, and that error over one buffer.

#include "audio/MixSettings.h"
#include "audio/PlaybackControl.h"
#include "audio/PlaybackUnit.h"
#include "audio/ProjectOutput.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/samples/VPointer.h"
#include "engine/testing/FakeSlideshow.h"
#include "platform/sound/SimulatedSoundOutput.h"
#include "platform/sound/SoundDevices.h"
#include "platform/ui/QtInterfaceThread.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace {

using namespace vistrel;
using Clock = std::chrono::steady_clock;

// A wrapper around the simulated device stamps the moment the first buffer arrives, and the
// latency benchmarks subtract their start time from that stamp. The session builds the engine, a
// four-second stereo track and a device list that yields this wrapper, then takes them down in
// reverse dependency order. The play benchmark leaves its mean in a file-level variable which the
// direct one divides by its own, so it has to run first. No event loop runs here; posted events
// are delivered by hand.
constexpr int32_t kFrames = 44100 * 4;
// Overwritten whenever the benchmark library calls the function again to settle its iteration
// count, so the last call's mean remains. It stays 0 when a filter leaves the play benchmark out,
// and the ratio is then 0 too.
double s_playNs = 0;
double s_directNs = 0;

std::string OutPath() { return (std::filesystem::temp_directory_path() / "vistrel-latency-bench.wav").string(); }

// A file device that notes when its first buffer is handed over.
class TimingOutput : public sound::SoundOutput {
public:
    // The time point is borrowed from the caller and has to outlive this device.
    explicit TimingOutput(Clock::time_point* first)
        : m_inner(sound::CreateSimulatedSoundOutput("timing", OutPath()))
        , m_first(first)
    {
    }
    std::string Name() const override { return m_inner->Name(); }
    bool Open(const sound::SoundFormat& f, sound::SoundMode m, int32_t r, sound::SoundDoneFunction d,
        std::string& e) override
    {
        return m_inner->Open(f, m, r, std::move(d), e);
    }
    bool Supports(const sound::SoundFormat& f, std::string& e) override { return m_inner->Supports(f, e); }
    void Close() override { m_inner->Close(); }
    bool Write(const void* data, int32_t bytes, void* cookie) override
    {
        // A default time point means "nothing written yet", so later buffers leave the stamp alone
        // until the caller clears it. The stamp is taken before forwarding, which keeps the inner
        // device's own writing out of the latency.
        if (*m_first == Clock::time_point {})
            *m_first = Clock::now();
        return m_inner->Write(data, bytes, cookie);
    }
    void Pause() override { m_inner->Pause(); }
    void Restart() override { m_inner->Restart(); }
    void Reset() override { m_inner->Reset(); }
    int32_t RingBytes() const override { return m_inner->RingBytes(); }
    void WriteRing(int32_t o, const void* d, int32_t b) override { m_inner->WriteRing(o, d, b); }
    bool PlayRing() override { return m_inner->PlayRing(); }
    void StopRing() override { m_inner->StopRing(); }
    int32_t RingPlayCursor() override { return m_inner->RingPlayCursor(); }
    int64_t Position() override { return m_inner->Position(); }

private:
    std::unique_ptr<sound::SoundOutput> m_inner;
    Clock::time_point* m_first;
};

struct Session {
    Session()
    {
        // QCoreApplication keeps references to argc and argv, so these are static. The application
        // is created once and shared by later sessions, because a process may hold only one at a
        // time.
        static int argc = 1;
        static char name[] = "bench";
        static char* argv[] = { name, nullptr };
        static QCoreApplication* app = new QCoreApplication(argc, argv);
        (void)app;
        InitEngine();
        Settings().PlayBufferNumber = 4;
        Settings().PlayDevice = 0;
        show = std::make_unique<testing::FakeSlideshow>(0);
        project = show->Project();
        project->kind = kProjektWave;
        project->rate = 44100;
        project->length = kFrames;
        project->markedRange.start = project->markedRange.end = 0;
        track = CreateSample(nullptr, kFrames, 16, kSampleInMemory | kSampleStereo, "", false);
        // Two interleaved channels make 352,800 values, and the write below passes that count
        // rather than the number of frames.
        std::vector<int16_t> values(size_t(2 * kFrames));
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = int16_t((i * 7919) & 0x3FFF);
        VPointer* w = CreateShortPointer(track, 0, kPointerWrite, __FILE__, __LINE__);
        WriteShortSamples(w, values.data(), int64_t(values.size()));
        FreeVPointer(w, __FILE__, __LINE__);
        AddTail(&project->tracks, &track->node, &project->trackCount);
        // The factory captures this session, so any device it makes stamps this session's
        // firstWrite; the destructor empties the list again.
        sound::SetSoundDevicesForTests(
            { { "timing", {}, true, [this] { return std::make_unique<TimingOutput>(&firstWrite); } } });
        // The device's reports reach the unit through the event loop, as in
        // the program.
        ui::InstallQtInterfaceThread();
    }
    // Playback is stopped and its units closed first, and events still posted are delivered while
    // the track and project exist. The track leaves the project's list before it is deleted, and
    // before the slideshow goes, since the list and its counter belong to the project.
    ~Session()
    {
        StopPlayback();
        CloseAllPlaybackUnits();
        QCoreApplication::sendPostedEvents();
        ClearPositionQueue();
        SetPlaybackMixProjekt(nullptr);
        DeleteMasterMixSettings(*project);
        RemoveNode(&track->node, &project->trackCount);
        DeleteSample(nullptr, track);
        show.reset();
        sound::SetSoundDevicesForTests({});
        ExitEngine();
        std::filesystem::remove(OutPath());
    }
    std::unique_ptr<testing::FakeSlideshow> show;
    ProjektInfo* project = nullptr;
    SampleInfo* track = nullptr;
    Clock::time_point firstWrite {};
};

void BM_PlayToFirstSample(benchmark::State& state)
{
    Session s;
    double total = 0;
    for (auto _ : state) {
        // Clearing the stamp lets the next first write register; otherwise the previous
        // iteration's time would stay.
        s.firstWrite = {};
        Clock::time_point const t0 = Clock::now();
        StartProjektPlayback(s.project, 0);
        // The stamp is read as soon as the start call returns, so this relies on the first buffer
        // being handed over within that call.
        double const ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(s.firstWrite - t0).count());
        state.SetIterationTime(ns / 1e9);
        total += ns;
        // Stopping and delivering events lie outside the manually reported time.
        StopPlayback();
        QCoreApplication::sendPostedEvents();
    }
    s_playNs = total / double(state.iterations());
}
BENCHMARK(BM_PlayToFirstSample)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_DirectFirstSample(benchmark::State& state)
{
    // 16,384 bytes are 4096 stereo 16-bit frames, about 93 ms at 44,100 Hz.
    std::vector<uint8_t> buffer(4096 * 4, 1);
    double total = 0;
    for (auto _ : state) {
        Clock::time_point first {};
        // The clock starts before the device object is built, so creating and opening it both
        // count, while closing does not.
        Clock::time_point const t0 = Clock::now();
        TimingOutput out(&first);
        std::string error;
        out.Open({ 2, 44100, 16 }, sound::SoundMode::Queued, 0, [](void*) {}, error);
        out.Write(buffer.data(), int32_t(buffer.size()), nullptr);
        double const ns = double(std::chrono::duration_cast<std::chrono::nanoseconds>(first - t0).count());
        state.SetIterationTime(ns / 1e9);
        total += ns;
        out.Close();
    }
    s_directNs = total / double(state.iterations());
    state.counters["play/direct"] = s_directNs > 0 ? s_playNs / s_directNs : 0;
    std::printf("play to first sample: %.1f us, direct: %.1f us, ratio %.2f\n", s_playNs / 1000,
        s_directNs / 1000, s_directNs > 0 ? s_playNs / s_directNs : 0.0);
}
BENCHMARK(BM_DirectFirstSample)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PlayCursorError(benchmark::State& state)
{
    Session s;
    double errorSum = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        StartProjektPlayback(s.project, 0);
        PlaybackUnit* unit = PlaybackUnitAt(0);
        // 25 waits of 20 ms cover half a second, giving up to 50 readings over the two iterations.
        for (int i = 0; i < 25; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            // This thread sleeps instead of running an event loop, so the device's reports would
            // stay queued without this call.
            QCoreApplication::sendPostedEvents();
            // The device pointer can become null once playback ends, and the reading below
            // dereferences it.
            if (!unit->waveOut)
                break;
            // Absolute values keep leads and lags from cancelling: +100 and -100 frames average to
            // 100, not 0.
            errorSum += std::abs(double(GetPlayTimeSamples() - unit->waveOut->Position()));
            samples += 1;
        }
        StopPlayback();
        QCoreApplication::sendPostedEvents();
    }
    double const mean = samples ? errorSum / double(samples) : 0;
    state.counters["error_frames"] = mean;
    state.counters["error_ms"] = mean * 1000.0 / 44100.0;
    // A mean of 441 frames, for example, is 10 ms and about 0.054 of the 8192-frame buffer.
    state.counters["error/buffer"] = mean / 8192.0;
    std::printf("play cursor error against the device: %.1f frames (%.2f ms), %.4f of a buffer\n", mean,
        mean * 1000.0 / 44100.0, mean / 8192.0);
}
BENCHMARK(BM_PlayCursorError)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace
