// An object effects file holding the reverb "Long" dropped on a sound of a
// slideshow made as the program makes one: the arrangement mixer keeps the
// sound's effects running after its end, so the reverb's tail is in the mix,
// and the mix is the reverb rendered alone on the sound (halved by the
// slideshow's headroom).

#include "AudioEffects/AudioEffChain.h"
#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/EffectFactory.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/EffectPersistence.h"
#include "AudioEffects/EffectRiff.h"
#include "AudioEffects/Reverb.h"
#include "audio/ArrangementMixer.h"
#include "audio/MixSettings.h"
#include "audio/MixUnit.h"
#include "audio/MixingState.h"
#include "audio/ObjectRendering.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/MixCrossfades.h"
#include "shell/tests/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vistrel::testing {

namespace {

    namespace fs = std::filesystem;

    using vistrel::testing::FileBytes;

    // An object effects file as the program stores one: a "PRDL" form with
    // the "SAFX" header and an object list holding the donor's LIST "AUFX".
    std::vector<uint8_t> ObjectEffectsFile(const PlayListEntry& donor)
    {
        EffectRiffWriter file;
        size_t const form = file.Open(EffectFourCC('R', 'I', 'F', 'F'));
        file.WriteU32(EffectFourCC('P', 'R', 'D', 'L'));
        uint8_t header[kSlideshowHeaderBytes];
        StoreSlideshowHeader(SlideshowHeader {}, header);
        file.Chunk(EffectFourCC('S', 'A', 'F', 'X'), header, sizeof header);
        size_t const objects = file.OpenList(EffectFourCC('o', 'b', 'j', 's'));
        EXPECT_TRUE(WriteObjectAudioFx(file, donor));
        file.Close(objects);
        file.Close(form);
        return file.bytes;
    }

} // namespace

class SlideshowEffectTailTest : public SlideshowPlacingTest {
protected:
    void SetUp() override
    {
        SlideshowPlacingTest::SetUp();
        InstallAudioEffectsService(true);
        InstallMixCrossfades(true);
        saved = TheMixingState();
        ResetClipCounters();
    }

    void TearDown() override
    {
        ReleaseMixReadPointers();
        for (ProjektInfo* p : slideshows)
            if (p->masterMixSettings) {
                SetPlaybackMixProjekt(nullptr);
                DeleteMasterMixSettings(*p);
            }
        TheMixingState() = saved;
        InstallMixCrossfades(false);
        SlideshowPlacingTest::TearDown();
        InstallAudioEffectsService(false);
    }

    std::string Sox(const std::string& name, double seconds, const std::string& synth)
    {
        std::string const path = (dir / name).string();
        std::string const cmd
            = "sox -q -n -r 44100 -c 2 -b 16 '" + path + "' synth " + std::to_string(seconds) + " " + synth;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }

    std::vector<int16_t> SoxValues(const std::string& path)
    {
        fs::path const raw = dir / "values.raw";
        std::string const cmd = "sox '" + path + "' -t raw -e signed -b 16 '" + raw.string() + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        std::vector<uint8_t> const bytes = FileBytes(raw);
        std::vector<int16_t> values(bytes.size() / 2);
        std::memcpy(values.data(), bytes.data(), values.size() * 2);
        return values;
    }

    PlayListEntry* Drop(ProjektInfo* show, const std::string& path, int32_t track, int32_t position)
    {
        show->gridSwitch = 0;
        show->snapMode = 0;
        PlayListEntry* e = InsertFileAtPosition(path, path.c_str(), track, position, show, kInsertAll, true, 0, 1);
        show->gridSwitch = 0;
        show->snapMode = 0;
        return e;
    }

    // The first `frames` frames of the slideshow's mix, played from 0 in
    // buffers of 4096 frames.
    std::vector<int16_t> Mix(ProjektInfo* show, int32_t frames)
    {
        int32_t const n = 4096;
        std::vector<int16_t> output(2 * n), trackBuffer(2 * n), objectBuffer(2 * n);
        MixUnit unit {};
        unit.project = show;
        unit.framesPerBuffer = n;
        unit.bufferBytes = 4 * n;
        unit.playMode = kPlayModeWhole;
        unit.rangeEnd = show->length;
        unit.ring[0] = output.data();
        unit.trackBuffer = trackBuffer.data();
        unit.objectBuffer = objectBuffer.data();
        std::vector<int16_t> all;
        while (int32_t(all.size() / 2) < frames) {
            EXPECT_EQ(MixArrangementBuffer(&unit, -1), 1);
            all.insert(all.end(), output.begin(), output.end());
        }
        all.resize(size_t(2 * frames));
        ReleaseMixReadPointers();
        FreeProjektPlayStates(show);
        return all;
    }

    MixingState saved;
};

TEST_F(SlideshowEffectTailTest, AReverbDroppedOnASoundRingsOnAfterItsEnd)
{
    ProjektInfo* show = NewShow(4);
    // A short tone, and a silent sound on the next track that keeps the
    // slideshow going for the tail.
    std::string const tone = Sox("tone.wav", 0.25, "sine 440 vol 0.5");
    std::string const quiet = Sox("quiet.wav", 1.0, "sine 440 vol 0");
    PlayListEntry* sound = Drop(show, tone, 1, 0);
    ASSERT_NE(sound, nullptr);
    ASSERT_NE(Drop(show, quiet, 2, 0), nullptr);

    // The effects file: the default reverb on its preset "Long", switched on.
    PlayListEntry donor {};
    CreateObjectFxPair(&donor, nullptr, 0);
    CAudioEffect* reverb = CreateAudioEffect(26);
    ASSERT_NE(reverb, nullptr);
    reverb->SetOn(true, true, false);
    static_cast<CAudioEffChain*>(ObjectFxPair(donor)[1])->Append(reverb);
    fs::path const file = dir / "Long reverb.afx";
    {
        std::vector<uint8_t> const bytes = ObjectEffectsFile(donor);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    FreeObjectFxPair(&donor);

    ui::ScriptedRequesters requesters;
    EXPECT_EQ(InsertFileAtPosition(file.string(), nullptr, 1, 100, show, kInsertAll, true, 0, 0), nullptr);
    for (const auto& shown : requesters.Shown())
        ADD_FAILURE() << shown.text;
    ASSERT_NE(ObjectTailLength(*sound), 0);

    int32_t const end = sound->end;
    int32_t const frames = end + 30000;
    ASSERT_GE(show->length, frames);
    std::vector<int16_t> const mix = Mix(show, frames);

    // The reverb alone on the tone and the silence after it.
    std::vector<int16_t> alone = SoxValues(tone);
    alone.resize(size_t(2 * frames), 0);
    CAudioEffect* own = CreateAudioEffect(26);
    ASSERT_NE(own, nullptr);
    own->SetFormat(4, 6);
    own->SetFormat(5, 6);
    own->SetOn(true, true, false);
    for (size_t done = 0; done < alone.size(); done += 8192)
        own->ProcessInPlace(alone.data() + done, int32_t(std::min<size_t>(8192, alone.size() - done) * 2));
    own->Release();

    int32_t tail = 0, mismatches = 0;
    for (int32_t i = 0; i < 2 * frames; ++i) {
        if (i >= 2 * end)
            tail = std::max(tail, std::abs(int32_t(mix[size_t(i)])));
        // The headroom halves each value with an arithmetic shift.
        if (std::abs(mix[size_t(i)] - (alone[size_t(i)] >> 1)) > 1 && ++mismatches <= 5)
            ADD_FAILURE() << "value " << i << ": " << mix[size_t(i)] << ", alone " << alone[size_t(i)];
    }
    EXPECT_EQ(mismatches, 0);
    EXPECT_GT(tail, 300);
}

} // namespace vistrel::testing
