// A stereo block pulled through a chain of eight inert effects (switched off,
// so each passes its input on), side by side with a memcpy of the same block.
// The fill function is itself a memcpy from the source, so the chain's cost
// over the baseline is what the chain adds.

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/EffectFactory.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace vistrel;

namespace {

constexpr int32_t kBlockBytes = 16384; // 4096 frames of 16-bit stereo

struct Source {
    std::vector<uint8_t> bytes = std::vector<uint8_t>(kBlockBytes, 0x5A);
};

int32_t FillFromSource(EffectFillRecord* record)
{
    auto* source = static_cast<Source*>(record->description[0]);
    std::memcpy(record->buffer, source->bytes.data(), size_t(record->bytes));
    return 1;
}

// The ratio of the last (longest) sizing pass, printed once when the program
// ends.
struct FinalRatio {
    double chainSeconds = 0;
    double copySeconds = 0;
    ~FinalRatio()
    {
        if (chainSeconds > 0 && copySeconds > 0)
            std::printf("chain of 8 inert effects / memcpy of the block: %.2fx (goal <= 2x)\n",
                chainSeconds / copySeconds);
    }
};
FinalRatio s_final;

// A chain of eight effects that are switched off, so that the chain's own
// block handling is what is measured.
CAudioEffChain* ChainOfEightInertEffects()
{
    auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    for (int i = 0; i < 8; ++i) {
        CAudioEffect* e = CreateAudioEffect(i % 2 ? 3 : 192);
        e->SetOn(false, false, false);
        chain->Append(e);
    }
    return chain;
}

void BM_MemcpyBlock(benchmark::State& state)
{
    Source source;
    std::vector<uint8_t> block(kBlockBytes);
    for (auto _ : state) {
        std::memcpy(block.data(), source.bytes.data(), kBlockBytes);
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
}

void BM_ChainOfEightInertEffects(benchmark::State& state)
{
    Source source;
    FillSourceDescription description { { &source, nullptr, nullptr, nullptr, nullptr, nullptr } };
    CAudioEffChain* chain = ChainOfEightInertEffects();
    std::vector<uint8_t> block(kBlockBytes);
    int32_t position = 0;
    for (auto _ : state) {
        chain->RenderThroughEffect(block.data(), kBlockBytes, &description, kFillSourceObject, position, 6, 6,
            &FillFromSource);
        position += kBlockBytes / 4;
        benchmark::DoNotOptimize(block.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * kBlockBytes);
    chain->Release();
}

// Both paths in one run, alternating, so that the ratio compares like with like.
void BM_ChainVersusMemcpyRatio(benchmark::State& state)
{
    Source source;
    FillSourceDescription description { { &source, nullptr, nullptr, nullptr, nullptr, nullptr } };
    CAudioEffChain* chain = ChainOfEightInertEffects();
    std::vector<uint8_t> block(kBlockBytes);
    int32_t position = 0;
    double chainTime = 0, copyTime = 0;
    for (auto _ : state) {
        auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 64; ++k) {
            chain->RenderThroughEffect(block.data(), kBlockBytes, &description, kFillSourceObject, position, 6, 6,
                &FillFromSource);
            position += kBlockBytes / 4;
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
        auto t1 = std::chrono::steady_clock::now();
        for (int k = 0; k < 64; ++k) {
            std::memcpy(block.data(), source.bytes.data(), kBlockBytes);
            benchmark::DoNotOptimize(block.data());
            benchmark::ClobberMemory();
        }
        auto t2 = std::chrono::steady_clock::now();
        chainTime += std::chrono::duration<double>(t1 - t0).count();
        copyTime += std::chrono::duration<double>(t2 - t1).count();
    }
    chain->Release();
    s_final.chainSeconds = chainTime;
    s_final.copySeconds = copyTime;
    state.counters["ratio"] = copyTime > 0 ? chainTime / copyTime : 0;
}

} // namespace

BENCHMARK(BM_MemcpyBlock);
BENCHMARK(BM_ChainOfEightInertEffects);
BENCHMARK(BM_ChainVersusMemcpyRatio);
