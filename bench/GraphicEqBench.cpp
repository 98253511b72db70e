// The graphic equaliser with all ten bands active on 60 s of 16-bit stereo
// pink noise, file to file, beside sox running a chain of ten "equalizer"
// effects with the same centre frequencies, bandwidths and gains, in the
// same run and paired. Ours reads the WAVE, pulls it through the effect
// chain in blocks of 4096 bytes as the mixer does, and writes the WAVE.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/GraphicEQ.h"
#include "BenchTools.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using namespace vistrel;

constexpr float kGains[10] = { 4.0f, -3.0f, 2.5f, -4.0f, 3.0f, -2.0f, 5.0f, -5.0f, 3.5f, -6.0f };

struct Files {
    std::string folder;
    std::string input, ours, theirs;
    Files()
    {
        folder = (std::filesystem::temp_directory_path() / ("vistrel-geq-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        input = folder + "/pink.wav";
        ours = folder + "/ours.wav";
        theirs = folder + "/sox.wav";
        bench::RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", input, "synth", "60",
            "pinknoise", "vol", "0.3" });
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

const Files& TheFiles()
{
    static Files files;
    return files;
}

struct ByteSource {
    const uint8_t* bytes;
    size_t size;
    size_t at = 0;
};

int32_t FillFromBytes(EffectFillRecord* record)
{
    auto* source = static_cast<ByteSource*>(record->description[0]);
    auto* out = static_cast<uint8_t*>(record->buffer);
    size_t const n = std::min(size_t(record->bytes), source->size - source->at);
    std::memcpy(out, source->bytes + source->at, n);
    std::memset(out + n, 0, size_t(record->bytes) - n);
    source->at += n;
    return 1;
}

bool OurEqualiser(const Files& f)
{
    std::ifstream in(f.input, std::ios::binary);
    std::vector<uint8_t> wav((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t offset = 0, size = 0;
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t chunk = 0;
        std::memcpy(&chunk, &wav[at + 4], 4);
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            offset = at + 8;
            size = std::min<size_t>(chunk, wav.size() - offset);
            break;
        }
        at += 8 + chunk + (chunk & 1);
    }
    if (size == 0)
        return false;
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    auto* eq = static_cast<CGraphicEQ*>(CreateAudioEffect(101));
    for (int32_t i = 0; i < 10; ++i)
        eq->SetParameterValue(i, kGains[i], false, false);
    eq->SetOn(true, false, false);
    chain->Append(eq);
    ByteSource source { wav.data() + offset, size };
    FillSourceDescription description { { &source, nullptr, nullptr, nullptr, nullptr, nullptr } };
    bool ok = true;
    int32_t position = 0;
    for (size_t done = 0; done < size; done += 4096) {
        int32_t const bytes = int32_t(std::min<size_t>(4096, size - done));
        ok = chain->RenderThroughEffect(wav.data() + offset + done, bytes, &description, kFillSourceObject, position, 6,
                 6, &FillFromBytes)
                == 0
            && ok;
        position += bytes / 4;
    }
    chain->GlobalPlayStop();
    chain->Release();
    std::ofstream out(f.ours, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    return ok && bool(out);
}

bool SoxEqualiser(const Files& f)
{
    std::vector<std::string> args { "sox", "-D", f.input, f.theirs };
    for (int i = 0; i < 10; ++i) {
        float const f0 = kGraphicEqFrequencies[i];
        // Our bands: quality 1, so the bandwidth is f0 for a boost, 2 f0 for a cut.
        float const bandwidth = kGains[i] > 0 ? f0 : 2 * f0;
        args.insert(args.end(), { "equalizer", std::to_string(f0), std::to_string(bandwidth) + "h",
                                    std::to_string(kGains[i]) });
    }
    return bench::RunToolQuietly(args);
}

void GraphicEqualiserVersusSox(benchmark::State& state)
{
    const Files& f = TheFiles();
    if (!OurEqualiser(f) || !SoxEqualiser(f))
        return state.SkipWithError("an equaliser run failed");
    bench::Pairs pairs;
    int turn = 0;
    for (auto _ : state) {
        bench::Timing ours, theirs;
        bool ok = true;
        if (turn++ % 2 == 0) {
            ours = bench::Timed([&] { ok = OurEqualiser(f) && ok; });
            theirs = bench::Timed([&] { ok = SoxEqualiser(f) && ok; });
        } else {
            theirs = bench::Timed([&] { ok = SoxEqualiser(f) && ok; });
            ours = bench::Timed([&] { ok = OurEqualiser(f) && ok; });
        }
        if (!ok)
            return state.SkipWithError("an equaliser run failed");
        pairs.Add(ours, theirs);
        state.SetIterationTime(ours.wall);
    }
    bench::Timing const mine = pairs.OursMedian(), sox = pairs.BaselineMedian();
    state.counters["vistrel_s"] = mine.wall;
    state.counters["sox_s"] = sox.wall;
    state.counters["sox_over_vistrel_wall"] = pairs.WallRatio();
    state.counters["sox_over_vistrel_cpu"] = pairs.CpuRatio();
    std::printf("\ngraphic equaliser, 10 active bands, 60 s stereo, file to file: Vistrel %.3f s (cpu %.3f), "
                "sox equalizer x10 %.3f s (cpu %.3f)\n  sox time / Vistrel time (same bands, so per band too): %s "
                "(goal >= 2x)\n",
        mine.wall, mine.cpu, sox.wall, sox.cpu, pairs.Describe().c_str());
}
BENCHMARK(GraphicEqualiserVersusSox)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
