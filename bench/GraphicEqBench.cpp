// The graphic equaliser with all ten bands active on 60 s of 16-bit stereo
// pink noise, file to file, in process: reads the WAVE, pulls it through the
// effect chain in blocks of 4096 bytes as the mixer does, and writes the
// WAVE. For finding where the time goes; the ratio against sox's equalizer
// chain is measured on whole processes by vistrel_audio_bench (bench/audio).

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

// Times a complete equaliser run per iteration, with file reading and writing included. TheFiles
// makes the input once; OurEqualiser then reads it afresh each time, renders the samples in place
// and overwrites the same output file. The chain gets its input by calling back FillFromBytes,
// whose read position lives in a ByteSource on OurEqualiser's stack. None of these gains is zero.
constexpr float kGains[10] = { 4.0f, -3.0f, 2.5f, -4.0f, 3.0f, -2.0f, 5.0f, -5.0f, 3.5f, -6.0f };

struct Files {
    std::string folder;
    std::string input, ours;
    Files()
    {
        folder = (std::filesystem::temp_directory_path() / ("vistrel-geq-bench-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(folder);
        input = folder + "/pink.wav";
        ours = folder + "/ours.wav";
        // At 4 bytes a stereo frame, the samples come to 60 x 44100 x 4 = 10,584,000 bytes.
        bench::RunToolQuietly({ "sox", "-D", "-n", "-b", "16", "-c", "2", "-r", "44100", input, "synth", "60",
            "pinknoise", "vol", "0.3" });
    }
    ~Files() { std::filesystem::remove_all(folder); }
};

const Files& TheFiles()
{
    // Built on the first call and kept until normal exit, when the destructor removes the folder.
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
    // Input that runs out is padded with silence: with 4096 bytes asked for and 4032 left, 4032
    // are copied and 64 zeroed.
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
    // Chunks start after the 12-byte RIFF header and are padded to even length: a 16-byte chunk at
    // 12 puts the next at 36.
    for (size_t at = 12; at + 8 <= wav.size();) {
        uint32_t chunk = 0;
        std::memcpy(&chunk, &wav[at + 4], 4);
        if (std::memcmp(&wav[at], "data", 4) == 0) {
            offset = at + 8;
            // The declared length is capped at the bytes the file holds.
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
    // Source and output are the same array, so samples must be pulled before their block is
    // overwritten.
    ByteSource source { wav.data() + offset, size };
    FillSourceDescription description { { &source, nullptr, nullptr, nullptr, nullptr, nullptr } };
    bool ok = true;
    int32_t position = 0;
    for (size_t done = 0; done < size; done += 4096) {
        int32_t const bytes = int32_t(std::min<size_t>(4096, size - done));
        // The call stands before "&& ok", so later blocks are still rendered after a failure,
        // which stays recorded.
        ok = chain->RenderThroughEffect(wav.data() + offset + done, bytes, &description, kFillSourceObject, position, 6,
                 6, &FillFromBytes)
                == 0
            && ok;
        // Counts stereo frames: a full block advances it by 1024.
        position += bytes / 4;
    }
    chain->GlobalPlayStop();
    chain->Release();
    std::ofstream out(f.ours, std::ios::binary);
    out.write(reinterpret_cast<const char*>(wav.data()), std::streamsize(wav.size()));
    return ok && bool(out);
}

void GraphicEqualiserFileToFile(benchmark::State& state)
{
    // Fetched before the loop, so that making the clip is not timed.
    const Files& f = TheFiles();
    for (auto _ : state) {
        bench::Timing const t = bench::Timed([&] {
            if (!OurEqualiser(f))
                state.SkipWithError("the equaliser run failed");
        });
        state.SetIterationTime(t.wall);
        state.counters["cpu_s"] = t.cpu;
    }
}
BENCHMARK(GraphicEqualiserFileToFile)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
