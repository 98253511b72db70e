/*
 * Builds a slideshow with two sounds and three rubber curves, saves it, loads that file beside the
 * original and saves the loaded slideshow again. Curve values sampled before the first save are
 * compared with those read from the loaded objects, and then the two files are compared byte by
 * byte. ObjectLike ties an object of the first slideshow to its twin in the loaded one, so both
 * slideshows have to stay open until the values are read. The fixture's teardown closes them.
 */
#include "editing/CurveGenerator.h"
#include "engine/testing/FrozenClock.h"
#include "editing/DropFiles.h"
#include "editing/EffectParameters.h"
#include "editing/PlaceSources.h"
#include "editing/EditingServices.h"
#include "editing/RubberCurveEditing.h"
#include "editing/Rud4Doc.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/RubberCurves.h"
#include "engine/samples/SampleInfo.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    // Binary mode keeps the bytes as they stand on disk. A file that cannot be opened gives an
    // empty vector, which the test's minimum size catches.
    std::vector<char> ReadBytes(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    class CurveSaveLoadTest : public testing::SlideshowPlacingTest {
    protected:
        void TearDown() override
        {
            // The current slideshow is cleared before the slideshows go, so it cannot point at a
            // closed one. Zeroed change counters mean that closing finds no unsaved work to ask
            // about.
            CurrentProjekt = nullptr;
            for (ListNode* n = FirstNode(&Engine()->slideshows); n; n = NextNode(n))
                AsProjekt(n)->changeCounter = 0;
            EXPECT_TRUE(CloseAllProjekts());
            SlideshowPlacingTest::TearDown();
        }

        PlayListEntry* PlaceSound(ProjektInfo* show, int track, int32_t position, double seconds)
        {
            // The running number gives each sound a file of its own, s0.wav and then s1.wav, so
            // the second call does not overwrite the file that the first object was made from.
            const std::string wav
                = testing::SoxSine(dir, "s" + std::to_string(serial++) + ".wav", 44100, 1, seconds);
            PlayListEntry* e = InsertFileAtPosition(wav, wav.c_str(), track, position, show, kInsertAll, true, 0, 1);
            // An ASSERT_ macro returns without a value and cannot be used in a function that
            // returns one. The failure is recorded here, and the null goes back to the test, which
            // stops on it.
            EXPECT_NE(e, nullptr);
            return e;
        }

        // The object of `show` that stands where `like` stands in `from`: on
        // the track of the same number, at the same place in the track's
        // object list. The file keeps the objects of a track in list order,
        // and the placing may put both sounds at the same start.
        static PlayListEntry* ObjectLike(ProjektInfo* show, const ProjektInfo* from, const PlayListEntry* like)
        {
            int32_t index = 0;
            for (ListNode* t = FirstNode(&from->tracks); t; t = NextNode(t), ++index) {
                int32_t place = 0;
                for (ListNode* o = FirstNode(&AsTrack(t)->playList); o; o = NextNode(o), ++place)
                    if (AsEntry(o) == like) {
                        // With a different number of objects on the two tracks, the same place
                        // would no longer mean the same object, so that counts as no match.
                        SampleInfo* track = TrackAt(show, index);
                        if (!track || track->entryCount != AsTrack(t)->entryCount)
                            return nullptr;
                        ListNode* r = FirstNode(&track->playList);
                        // Place 0 is the first node and takes no step; place 1 takes one. A list
                        // that ends early leaves null, which the return passes on.
                        for (int32_t i = 0; r && i < place; ++i)
                            r = NextNode(r);
                        return r ? AsEntry(r) : nullptr;
                    }
            }
            return nullptr;
        }

        ui::ScriptedRequesters requesters;
        int serial = 0;
    };

    // Curves drawn by hand, made by the generator and scanned from the sound
    // are saved, read back as they were and saved again to the same bytes.
    TEST_F(CurveSaveLoadTest, SaveLoadSaveOfCurvesGivesTheSameBytes)
    {
        ProjektInfo* show = NewSlideshow(0);
        ASSERT_NE(show, nullptr);
        ASSERT_GE(show->trackCount, 2);
        PlayListEntry* voice = PlaceSound(show, 0, 0, 1.0);
        PlayListEntry* music = PlaceSound(show, 1, 66150, 2.0);
        ASSERT_TRUE(voice && music);

        SetRubberCurveOn(voice, 0); // "Volume"
        AddRubberPoint(voice, 0, 0, 32767);
        AddRubberPoint(voice, 0, 11025, -1000, 1);
        AddRubberPoint(voice, 0, 44100, 5000);
        SetRubberCurveOn(voice, 30); // "Panorama"
        ScanEnvelopeCurve(voice, 30, true, show->rate);
        CurveGeneratorSettings beat;
        beat.form = CurveGeneratorSettings::Form::Triangle;
        beat.cycle = CurveGeneratorSettings::Cycle::Quarter;
        beat.minimum = 20;
        beat.shift = 10;
        SetRubberCurveOn(music, 8); // "Zoom"
        GenerateBeatCurve(music, 8, beat, show->rate, show->tempo);
        ASSERT_NE(FindRubberCurve(voice, 30, false), nullptr);
        // Without these minimum counts, an empty scan or generator result could be saved and read
        // back correctly, and the test would pass without having tried a real curve.
        ASSERT_GT(FindRubberCurve(voice, 30, false)->pointCount, 10);
        ASSERT_GT(FindRubberCurve(music, 8, false)->pointCount, 2);

        std::vector<int32_t> values;
        // The three loops run again in the same order after loading, because the two vectors are
        // compared element by element: 5 + 4 + 4 = 13 values.
        for (int32_t t : { 0, 5000, 11025, 30000, 44099 })
            values.push_back(GetRubberValueAt(voice, t, 0));
        for (int32_t t : { 0, 20000, 40000, 70000 })
            values.push_back(GetRubberValueAt(voice, t, 30));
        for (int32_t t : { 66150, 80000, 100000, 150000 })
            values.push_back(GetRubberValueAt(music, t, 8));

        // Both saves carry the same time.
        vistrel::testing::FrozenClock clock;
        const auto first = dir / "curves.dsq";
        const auto second = dir / "curves-again.dsq";
        ASSERT_EQ(SaveProjektFile(show, first.string(), 0, 0), 1);
        // The saved slideshow stays open under another name while its file is loaded. The load has
        // to give a second object, since comparing the slideshow with itself would prove nothing.
        std::snprintf(show->name, sizeof show->name, "%s", "before.dsq");
        ProjektInfo* loaded = LoadProjekt(first.string(), 0, false);
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded, show);

        PlayListEntry* voiceRead = ObjectLike(loaded, show, voice);
        PlayListEntry* musicRead = ObjectLike(loaded, show, music);
        // A question shown during the save or load is reported with its text before the next
        // assertion can stop the test.
        for (const auto& shown : requesters.Shown())
            ADD_FAILURE() << "asked: " << shown.text;
        ASSERT_TRUE(voiceRead && musicRead);
        ASSERT_NE(voiceRead, musicRead);
        EXPECT_TRUE(IsRubberCurveOn(voiceRead, 0));
        EXPECT_TRUE(IsRubberCurveOn(voiceRead, 30));
        EXPECT_TRUE(IsRubberCurveOn(musicRead, 8));
        EXPECT_EQ(voiceRead->curveCount, voice->curveCount);
        std::vector<int32_t> read;
        for (int32_t t : { 0, 5000, 11025, 30000, 44099 })
            read.push_back(GetRubberValueAt(voiceRead, t, 0));
        for (int32_t t : { 0, 20000, 40000, 70000 })
            read.push_back(GetRubberValueAt(voiceRead, t, 30));
        for (int32_t t : { 66150, 80000, 100000, 150000 })
            read.push_back(GetRubberValueAt(musicRead, t, 8));
        EXPECT_EQ(read, values);

        ASSERT_EQ(SaveProjektFile(loaded, second.string(), 0, 0), 1);
        const auto a = ReadBytes(first);
        const auto b = ReadBytes(second);
        // Two failed reads would both be empty and compare equal; the minimum size rules that out.
        ASSERT_GT(a.size(), 2000u);
        EXPECT_EQ(a.size(), b.size());
        // The loop covers the shorter length and stops at the first difference, so the output
        // names one offset. Extra bytes at the end of one file are caught by the size comparison
        // above.
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                ADD_FAILURE() << "first difference at " << i;
                break;
            }
    }

} // namespace
} // namespace vistrel
