#pragma once
// Helpers of the slot effect tests: an effect of the factory switched on
// in a format, buffers run through it in place as a chain runs its members,
// and raw sample files for sox and the numpy models.

#include "AudioEffects/AudioEffect.h"
#include "AudioEffects/EffectFactory.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel::testing {

/// The factory's effect `typeId`, switched on, in stereo at 44.1 kHz: format
/// 6 (16-bit) or 7 (float).
inline CAudioEffect* SwitchedOnIn(int32_t typeId, int32_t format = 6)
{
    CAudioEffect* e = CreateAudioEffect(typeId);
    EXPECT_NE(e, nullptr) << typeId;
    if (!e)
        return nullptr;
    e->SetFormat(4, format);
    e->SetFormat(5, format);
    e->SetOn(true, true, false);
    return e;
}

/// `samples` run through `effect` in place in blocks of `blockBytes`.
template <typename T> std::vector<T> RunInPlace(CAudioEffect* effect, std::vector<T> samples, int32_t blockBytes = 4096)
{
    int32_t const total = int32_t(samples.size() * sizeof(T));
    for (int32_t done = 0; done < total; done += blockBytes)
        effect->ProcessInPlace(reinterpret_cast<uint8_t*>(samples.data()) + done, std::min(blockBytes, total - done));
    return samples;
}

template <typename T> std::vector<T> ReadSamples(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    std::vector<T> s(bytes.size() / sizeof(T));
    std::memcpy(s.data(), bytes.data(), s.size() * sizeof(T));
    return s;
}

template <typename T> void WriteSamples(const std::filesystem::path& path, const std::vector<T>& s)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(s.data()), std::streamsize(s.size() * sizeof(T)));
}

/// sox's raw format arguments: stereo 44.1 kHz, 16-bit signed or 32-bit float.
inline std::vector<std::string> RawFormat(bool isFloat)
{
    return { "-t", "raw", "-e", isFloat ? "floating-point" : "signed", "-b", isFloat ? "32" : "16", "-c", "2", "-r",
        "44100" };
}

/// Runs sox with `before` (input side), then `output` in `format`, then
/// `effects`; true when it succeeded.
inline bool Sox(std::vector<std::string> input, const std::vector<std::string>& format,
    const std::filesystem::path& output, const std::vector<std::string>& effects)
{
    std::vector<std::string> args = { "sox", "-D" };
    args.insert(args.end(), input.begin(), input.end());
    args.insert(args.end(), format.begin(), format.end());
    args.push_back(output.string());
    args.insert(args.end(), effects.begin(), effects.end());
    return RunProgram(args) == 0;
}

inline int32_t PresetIndexOf(CAudioEffect* effect, const char* name)
{
    for (int32_t i = 0; i < effect->GetPresetCount(); ++i)
        if (std::strcmp(effect->GetPresetName(i), name) == 0)
            return i;
    return -1;
}

} // namespace vistrel::testing
