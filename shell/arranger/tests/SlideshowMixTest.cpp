// A slideshow made as the program makes one, with sox WAVE files dropped on
// a track, mixed by the arrangement mixer with the arranger's crossfades:
// the mix is compared with a model written from the fade and crossfade
// rules (not from the mixer's code), sample by sample.

#include "audio/ArrangementMixer.h"
#include "audio/MixSettings.h"
#include "audio/MixUnit.h"
#include "audio/MixingState.h"
#include "audio/ObjectRendering.h"
#include "editing/DropFiles.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/Lists.h"
#include "engine/projectfile/LoadSave.h"
#include "editing/ObjectDrag.h"
#include "engine/projects/ObjectPlayState.h"
#include "engine/projects/Objects.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "shell/arranger/MixCrossfades.h"
#include "shell/tests/FileBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vistrel::testing {

namespace {

    namespace fs = std::filesystem;

    constexpr int32_t kTrack = 1;

    using vistrel::testing::FileBytes;
    using vistrel::testing::WriteFileBytes;

    // The payload offsets of the "objc" object records (248 bytes) of a
    // saved slideshow, in the order of the objects.
    std::vector<size_t> ObjectRecords(const std::vector<uint8_t>& file)
    {
        std::vector<size_t> at;
        for (size_t i = 0; i + 8 + 248 <= file.size(); ++i)
            if (std::memcmp(&file[i], "objc", 4) == 0 && file[i + 4] == 248 && file[i + 5] == 0 && file[i + 6] == 0
                && file[i + 7] == 0)
                at.push_back(i + 8);
        return at;
    }

    uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
    {
        return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
    }
    void PutLe32(std::vector<uint8_t>& b, size_t at, uint32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b[at + size_t(k)] = uint8_t(v >> (8 * k));
    }

    // A linear fade as the mixer's rules give it, in double precision: the
    // gain runs over the fade's values (two per stereo frame), from the
    // object volume 65535 to 0 or from 0 to it, in 16.16.
    double FadeInGain(int32_t value, int32_t fadeValues) { return 65535.0 * value / fadeValues / 65536.0; }
    double FadeOutGain(int32_t value, int32_t fadeValues) { return 65535.0 * (fadeValues - value) / fadeValues / 65536.0; }

} // namespace

class SlideshowMixTest : public SlideshowPlacingTest {
protected:
    void SetUp() override
    {
        SlideshowPlacingTest::SetUp();
        InstallMixCrossfades(true);
        saved = TheMixingState();
        ResetClipCounters();
    }

    void TearDown() override
    {
        ReleaseMixReadPointers();
        for (auto* list : { &slideshows, &documents })
            for (ProjektInfo* p : *list)
                if (p->masterMixSettings) {
                    SetPlaybackMixProjekt(nullptr);
                    DeleteMasterMixSettings(*p);
                }
        // A loaded slideshow belongs to its document.
        for (ProjektInfo* p : documents)
            EXPECT_EQ(CloseProjekt(p), 1);
        TheMixingState() = saved;
        InstallMixCrossfades(false);
        SlideshowPlacingTest::TearDown();
    }

    /// A stereo WAVE file written by sox: `seconds` of `synth` arguments.
    std::string Sox(const std::string& name, int rate, double seconds, const std::string& synth)
    {
        std::string const path = (dir / name).string();
        std::string const cmd = "sox -q -n -r " + std::to_string(rate) + " -c 2 -b 16 '" + path + "' synth "
            + std::to_string(seconds) + " " + synth;
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
        return path;
    }

    /// sox's own reading of a WAVE file, as 16-bit values.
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

    /// Drops `path` on the track at `position`, as the arranger does.
    /// Drops `path` on the track at `position`, as the arranger does, with
    /// snapping switched off (the first sound switches the grid on).
    PlayListEntry* Drop(ProjektInfo* show, const std::string& path, int32_t position)
    {
        show->gridSwitch = 0;
        show->snapMode = 0;
        PlayListEntry* e = InsertFileAtPosition(path, path.c_str(), kTrack, position, show, kInsertAll, true, 0, 1);
        EXPECT_NE(e, nullptr);
        if (e) {
            EXPECT_EQ(e->start, position);
        }
        show->gridSwitch = 0;
        show->snapMode = 0;
        return e;
    }

    /// The first `frames` frames of the slideshow's mix, played from 0 in
    /// buffers of 4096 frames.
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

    /// Saves the slideshow, lets `edit` change the saved bytes (a file as
    /// another program version or a hand-made project holds it) and loads
    /// it as the user opens a project.
    template <typename Edit> ProjektInfo* SaveEditAndLoad(ProjektInfo* show, Edit edit)
    {
        fs::path const path = dir / "Show.DSQ";
        EXPECT_EQ(SaveProjektFile(show, path.string(), 0, 0), 1);
        std::vector<uint8_t> bytes = FileBytes(path);
        edit(bytes);
        WriteFileBytes(path, bytes);
        ProjektInfo* loaded = LoadProjekt(path.string(), 1, false);
        EXPECT_NE(loaded, nullptr);
        if (loaded)
            documents.push_back(loaded);
        return loaded;
    }

    static PlayListEntry* ObjectAt(ProjektInfo* show, int index)
    {
        ListNode* n = FirstNode(&TrackAt(show, kTrack)->playList);
        for (int i = 0; n && i < index; ++i)
            n = NextNode(n);
        return reinterpret_cast<PlayListEntry*>(n);
    }

    MixingState saved;
    std::vector<ProjektInfo*> documents;
};

// Two sounds dropped so that the second starts inside the first: the drop
// pairs them into a crossfade, and over the overlap the first fades out
// while the second fades in, each over the whole overlap; before and after
// it each plays alone. The slideshow's headroom halves every value.
TEST_F(SlideshowMixTest, ACrossfadingPairFadesOverItsOverlap)
{
    ProjektInfo* show = NewShow(4);
    std::string const a = Sox("a.wav", 44100, 0.5, "sine 440");
    std::string const b = Sox("b.wav", 44100, 0.5, "sine 660");
    std::vector<int16_t> const va = SoxValues(a), vb = SoxValues(b);
    PlayListEntry* first = Drop(show, a, 0);
    PlayListEntry* second = Drop(show, b, 13230); // 0.3 s
    ASSERT_TRUE(first && second);
    ASSERT_EQ(ObjectAt(show, 0), first);
    int32_t const s = second->start, eA = first->end, eB = second->end;
    ASSERT_LT(s, eA);
    ASSERT_TRUE(second->flags & kEntryAutoCrossfade);
    ASSERT_EQ(first->fadeIn | first->fadeOut | second->fadeIn | second->fadeOut, 0);
    ASSERT_EQ(show->volumeChoice, 1);

    // The model: the overlap [s, eA) is the second's effective fade-in and
    // the first's effective fade-out, which ends at the first's own end.
    int32_t const overlap = eA - s;
    std::vector<int16_t> const got = Mix(show, eB);
    int mismatches = 0;
    for (int32_t t = 0; t < eB; ++t)
        for (int c = 0; c < 2; ++c) {
            double want = 0;
            if (t < eA) {
                double const x = va[size_t(2 * (t - first->start + first->sourceStart) + c)];
                want += t < s ? x : x * FadeOutGain(2 * (t - s) + c, 2 * overlap);
            }
            if (t >= s) {
                double const x = vb[size_t(2 * (t - s + second->sourceStart) + c)];
                want += t < eA ? x * FadeInGain(2 * (t - s) + c, 2 * overlap) : x;
            }
            // Each object's values are halved (an arithmetic shift, rounding
            // down) before they are added, and the fades truncate: up to a
            // step and a half below the model for each of the two objects.
            int16_t const value = got[size_t(2 * t + c)];
            if (std::abs(value - want / 2) > 3 && ++mismatches <= 5)
                ADD_FAILURE() << "frame " << t << " channel " << c << ": " << value << ", model " << want / 2;
        }
    EXPECT_EQ(mismatches, 0);
}

// A project holding an object with a fade-out of 0.2 s that the next object
// cuts 0.1 s before its end (the next one does not crossfade): the object
// ends where the next one starts, its fade shortened by the part cut off,
// so that it reaches silence there instead of stopping at half its level.
TEST_F(SlideshowMixTest, AnObjectCutByTheNextEndsItsFadeWhereTheNextStarts)
{
    ProjektInfo* show = NewShow(4);
    std::string const a = Sox("a.wav", 44100, 0.5, "sine 440");
    std::string const b = Sox("b.wav", 44100, 0.5, "sine 660");
    std::vector<int16_t> const va = SoxValues(a), vb = SoxValues(b);
    ASSERT_TRUE(Drop(show, a, 0) && Drop(show, b, 17640)); // 0.4 s
    int32_t const ownFadeOut = 8820; // 0.2 s
    ProjektInfo* loaded = SaveEditAndLoad(show, [&](std::vector<uint8_t>& bytes) {
        std::vector<size_t> const records = ObjectRecords(bytes);
        ASSERT_EQ(records.size(), 2u);
        PutLe32(bytes, records[0] + 80, uint32_t(ownFadeOut)); // fade-out, low word of an i64
        PutLe32(bytes, records[0] + 48, Le32(bytes, records[0] + 48) & ~kEntryCrossfadeOut);
        PutLe32(bytes, records[1] + 48, Le32(bytes, records[1] + 48) & ~kEntryAutoCrossfade);
    });
    ASSERT_NE(loaded, nullptr);
    PlayListEntry* first = ObjectAt(loaded, 0);
    PlayListEntry* second = ObjectAt(loaded, 1);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(first->fadeOut, ownFadeOut);
    ASSERT_FALSE(second->flags & kEntryAutoCrossfade);
    int32_t const s = second->start, e = first->end, eB = second->end;
    ASSERT_LT(s, e);
    ASSERT_GT(ownFadeOut, e - s);

    // The model: effective end s, effective fade-out the own one less the
    // part cut off, running from e - own fade-out to s.
    int32_t const fade = ownFadeOut - (e - s);
    std::vector<int16_t> const got = Mix(loaded, eB);
    int mismatches = 0;
    for (int32_t t = 0; t < eB; ++t)
        for (int c = 0; c < 2; ++c) {
            double want = 0;
            if (t < s) {
                double const x = va[size_t(2 * (t - first->start + first->sourceStart) + c)];
                want += t < s - fade ? x : x * FadeOutGain(2 * (t - (s - fade)) + c, 2 * fade);
            } else {
                want += vb[size_t(2 * (t - s + second->sourceStart) + c)];
            }
            int16_t const value = got[size_t(2 * t + c)];
            if (std::abs(value - want / 2) > 2 && ++mismatches <= 5)
                ADD_FAILURE() << "frame " << t << " channel " << c << ": " << value << ", model " << want / 2;
        }
    EXPECT_EQ(mismatches, 0);
}

// A project whose object carries a balance of 0.5 (the word after its
// volume): the object's left values are scaled by 0.5, the right ones are
// untouched; a save keeps the balance.
TEST_F(SlideshowMixTest, AnObjectBalanceIsKeptAndScalesTheOtherSide)
{
    ProjektInfo* show = NewShow(4);
    std::string const a = Sox("a.wav", 44100, 0.25, "sine 440");
    std::vector<int16_t> const va = SoxValues(a);
    ASSERT_NE(Drop(show, a, 0), nullptr);
    ProjektInfo* loaded = SaveEditAndLoad(show, [&](std::vector<uint8_t>& bytes) {
        std::vector<size_t> const records = ObjectRecords(bytes);
        ASSERT_EQ(records.size(), 1u);
        PutLe32(bytes, records[0] + 92, std::bit_cast<uint32_t>(0.5f));
    });
    ASSERT_NE(loaded, nullptr);
    PlayListEntry* object = ObjectAt(loaded, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->balance, 0.5f);

    int32_t const frames = object->end - object->start;
    std::vector<int16_t> const got = Mix(loaded, frames);
    int mismatches = 0;
    for (int32_t t = 0; t < frames; ++t)
        for (int c = 0; c < 2; ++c) {
            // trunc((1 - 0.5) x 65536) / 65536 on the left, then the headroom
            // halving.
            double const x = va[size_t(2 * (t + object->sourceStart) + c)] * (c == 0 ? 0.5 : 1.0);
            if (std::abs(got[size_t(2 * t + c)] - x / 2) > 1 && ++mismatches <= 5)
                ADD_FAILURE() << "frame " << t << " channel " << c << ": " << got[size_t(2 * t + c)] << ", model "
                              << x / 2;
        }
    EXPECT_EQ(mismatches, 0);

    fs::path const again = dir / "Again.DSQ";
    ASSERT_EQ(SaveProjektFile(loaded, again.string(), 0, 0), 1);
    std::vector<uint8_t> const bytes = FileBytes(again);
    std::vector<size_t> const records = ObjectRecords(bytes);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(Le32(bytes, records[0] + 92), std::bit_cast<uint32_t>(0.5f));
}

// A 48 kHz sine of 1000 Hz dropped on a 44.1 kHz slideshow keeps its pitch:
// the object's own resampler reads the source at 48000/44100 source frames
// a frame. Played at speed 1 it would sound at 918.75 Hz.
TEST_F(SlideshowMixTest, A48kHzSourceInA44kHzSlideshowKeepsItsPitch)
{
    ProjektInfo* show = NewShow(4);
    std::string const tone = Sox("tone.wav", 48000, 1.0, "sine 1000");
    PlayListEntry* object = Drop(show, tone, 0);
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(show->rate, 44100);
    ASSERT_EQ(object->playState.stretchKind, 1);
    int32_t const frames = object->end - object->start;
    ASSERT_NEAR(frames, 44100, 2);

    std::vector<int16_t> const got = Mix(show, frames);
    // Rising zero crossings of the left channel over the first 0.9 s, with
    // the phase between samples: the frequency to well within 1 Hz.
    double firstCrossing = -1, lastCrossing = -1;
    int crossings = 0;
    for (int32_t t = 1; t < 39690; ++t) {
        double const p = got[size_t(2 * (t - 1))], q = got[size_t(2 * t)];
        if (p < 0 && q >= 0) {
            double const at = t - 1 + p / (p - q);
            if (firstCrossing < 0)
                firstCrossing = at;
            lastCrossing = at;
            ++crossings;
        }
    }
    ASSERT_GT(crossings, 100);
    double const hertz = (crossings - 1) / (lastCrossing - firstCrossing) * 44100.0;
    EXPECT_NEAR(hertz, 1000.0, 0.5);
    // The level stays that of the source (sox's sine peaks near full scale),
    // halved by the headroom.
    int16_t const peak = *std::max_element(got.begin(), got.begin() + 2 * 39690);
    EXPECT_GT(peak, 16000);
}

} // namespace vistrel::testing
