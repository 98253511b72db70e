// The restoration effect of an object's default chain baked into its sound
// through the apply-effects command: a noise print captured from the noise
// lead-in of the object's source into the compound's denoiser face, the face
// switched on, and the command renders the sound with the noise taken down
// and the tone kept, on both channels alike.

#include "audio/tests/BakingFixture.h"
#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/AudioFXMainTavu.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "audio/ObjectRendering.h"
#include "audio/PlaybackControl.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectRiff.h"
#include "editing/DocumentCommands.h"
#include "editing/DocumentWindowService.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/ObjectProcessing.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/TrackObjects.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/VPointer.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "platform/ProgramFolder.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "AudioEffects/CompoundDenoisDehiss.h"
#include "Dsp/restoration/FFTOfflineDenoiser.h"

#include <cmath>

namespace vistrel {
namespace {

    using vistrel::testing::PlaybackTest;
    using vistrel::testing::ReadBytes;
    using vistrel::testing::RunProgram;

    // Measures a bake from outside: TrackValues takes a copy of a track's samples before and after
    // the command, and Level turns a stretch of one channel into a figure, so the test compares
    // loudness and not single samples.
    class RestorationBakeTest : public testing::BakingTest {
    protected:
        static std::vector<float> TrackValues(SampleInfo* track)
        {
            // Level reads these values as left, right, left, right: frame n is at 2n and 2n + 1.
            std::vector<float> values(size_t(track->length));
            VPointer* p = CreateSamplePointer(track, 0, kPointerRead, __FILE__, __LINE__);
            EXPECT_EQ(ReadFloatSamples(p, values.data(), int64_t(values.size())), int64_t(values.size()));
            DeleteVPointer(p, __FILE__, __LINE__);
            return values;
        }

        // RMS level in dB of channel `c` (of two interleaved) over frames
        // [first, end), optionally band-passed around 1 kHz by sox.
        double Level(const std::vector<float>& values, int c, int64_t first, int64_t end, bool band)
        {
            std::vector<int16_t> part;
            for (int64_t i = first; i < end; ++i)
                part.push_back(int16_t(values[size_t(2 * i + c)]));
            if (band) {
                std::string const in = PathOf("part.raw"), out = PathOf("band.raw");
                // The stream is a temporary, closed at the end of this statement, so the samples
                // are on disk before sox opens the file.
                std::ofstream(in, std::ios::binary)
                    .write(reinterpret_cast<const char*>(part.data()), std::streamsize(part.size() * 2));
                // Raw files carry no header, so the format is spelled out for the input; the
                // output keeps it, and the bytes can be copied straight back into 16-bit values.
                EXPECT_EQ(RunProgram({ "sox", "-t", "raw", "-r", "44100", "-c", "1", "-e", "signed", "-b", "16", in,
                              "-t", "raw", out, "sinc", "900-1100" }),
                    0);
                std::vector<uint8_t> const bytes = ReadBytes(out);
                part.assign(bytes.size() / 2, 0);
                std::memcpy(part.data(), bytes.data(), part.size() * 2);
            }
            double sum = 0.0;
            for (int16_t v : part)
                sum += double(v) * v;
            // An empty stretch divides by 1 instead of 0, and the floor of 1e-9 keeps silence at
            // -90 dB instead of minus infinity. The level is relative to a sample value of 1, not
            // to full scale, so only differences between two levels count.
            return 10.0 * std::log10(std::max(sum / double(std::max<size_t>(part.size(), 1)), 1e-9));
        }

        std::string wave;
    };

    TEST_F(RestorationBakeTest, TheDenoiserWithACapturedPrintIsBakedByTheApplyEffectsCommand)
    {
        document = OpenShow();
        ASSERT_NE(document, nullptr);
        // 2 s of white noise at -30 dBFS, then 3 s of a 1 kHz sine over it.
        std::string const noise = PathOf("noise.wav"), tone = PathOf("tone.wav");
        wave = PathOf("narration.wav");
        // White noise spread evenly up to a peak of 0.0548 has an RMS of 0.0548 / sqrt(3) =
        // 0.0316, which is -30 dBFS. -R makes sox produce the same noise on every run, and -D
        // keeps dither out of it.
        ASSERT_EQ(RunProgram({ "sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", noise, "synth", "5",
                      "whitenoise", "vol", "0.0548" }),
            0);
        // The pad puts 2 s of silence before the tone, which leaves the lead-in pure noise and
        // makes both files 5 s long.
        ASSERT_EQ(RunProgram({ "sox", "-R", "-D", "-n", "-r", "44100", "-c", "2", "-b", "16", tone, "synth", "3",
                      "sine", "1000", "vol", "0.5", "pad", "2" }),
            0);
        // The explicit volumes of 1 stop sox from scaling the inputs down as it mixes; the peak of
        // about 0.5 + 0.0548 does not clip.
        ASSERT_EQ(RunProgram({ "sox", "-R", "-D", "-m", "-v", "1", noise, "-v", "1", tone, wave }), 0);
        PlayListEntry* sound = InsertFileAtPosition(wave, wave.c_str(), 1, 0, document->Projekt(), kInsertAll, true, 0, 1);
        ASSERT_NE(sound, nullptr);
        TrackObjectOperation(FindTrackOfEntry(sound), sound->start, sound->end, TrackOperation::SelectOverlapping);
        CreateObjectFxPair(sound, nullptr, -1);
        ASSERT_NE(ObjectFxPair(*sound), nullptr);
        CAudioEffect* found = ObjectFxPair(*sound)[0]->FindFirst(203, 0);
        ASSERT_NE(found, nullptr);
        // The cast is not checked at run time: it relies on the id 203 belonging to the compound
        // effect.
        auto* compound = static_cast<CCompoundDenoisDehiss*>(found);
        CAudioEffect* denoiser = compound->Face(200);
        {
            // The print is taken from the first 88200 frames, before the tone starts; with tone in
            // it, the denoiser would take the tone for noise too.
            CFFTOfflineDenoiser analysis(denoiser);
            analysis.RunDenoiserAnalysis(sound->sourceProjekt, 0, 0, 2 * 44100);
        }
        ASSERT_TRUE(denoiser->SetOn(true, true, false));
        // Has to be read before the command, since afterwards the object's source track gives the
        // baked sound.
        std::vector<float> const original = TrackValues(sound->sourceTrack);

        EXPECT_TRUE(DispatchDocumentCommand(*document, 3031));

        std::vector<float> const baked = TrackValues(sound->sourceTrack);
        // Both levels below use the same frame numbers, so the two tracks must be equally long.
        ASSERT_EQ(baked.size(), original.size());
        for (int c = 0; c < 2; ++c) {
            SCOPED_TRACE(c);
            // The lead-in after the stream has settled.
            EXPECT_GE(Level(original, c, 8192, 88200, false) - Level(baked, c, 8192, 88200, false), 10.0);
            // The tone starts at frame 88200, so this window lies well inside it. The band around
            // 1 kHz shuts out most of the noise, whose removal would otherwise count as a change
            // of the tone.
            EXPECT_LT(std::abs(Level(original, c, 97000, 114000, true) - Level(baked, c, 97000, 114000, true)), 1.0);
        }
    }

} // namespace
} // namespace vistrel
