// Dropping files of every type on a slideshow: which handling each file
// type gets.

#include "editing/DropFiles.h"

#include "editing/ObjectDrag.h"
#include "editing/PlaceSources.h"
#include "editing/tests/SlideshowPlacingFixture.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "engine/projectfile/ProjectFileFormat.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/MediaService.h"
#include "engine/services/ShellService.h"
#include "engine/services/VideoService.h"
#include "engine/wave/SoundImport.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

namespace vistrel {
namespace {

    // The video subsystem's transitions, as far as a drop hands one over.
    struct Transitions final : VideoService {
        int32_t ApplyTransitionFile(ProjektInfo*, PlayListEntry* target, const std::string&, int32_t typeId) override
        {
            applied.push_back({ target, typeId });
            return 22050;
        }
        std::vector<std::pair<PlayListEntry*, int32_t>> applied;
    };

    // The view window's menu commands.
    struct Views final : ShellService {
        void SendViewCommand(ProjektInfo*, int32_t command) override { commands.push_back(command); }
        std::vector<int32_t> commands;
    };

    // Audio CD tracks and visual-effect plug-in files are known by the
    // import modules of the media subsystem; the rest by the engine's own.
    struct Modules final : MediaService {
        int32_t FindModuleForFile(const std::string& path, bool byExtension) override
        {
            if (path.ends_with(".cda"))
                return kFileTypeCdTrack;
            if (path.ends_with(".vfx"))
                return kFileTypeVideoEffectPlugIn;
            return MediaService::FindModuleForFile(path, byExtension);
        }
    };

    // A "PRDL" form with the 40-byte header chunk `header` and, when `fadeIn`
    // is not 0, an object list whose "objc" carries that fade-in.
    std::string PresetFile(const std::string& path, const char* header, int64_t fadeIn)
    {
        std::string name = path;
        win::HMMIO file = MioOpen(name, win::MMIO_CREATE | win::MMIO_WRITE, true);
        EXPECT_NE(file, nullptr);
        win::MMCKINFO form {};
        form.fccType = win::MakeFourCC('P', 'R', 'D', 'L');
        win::mmioCreateChunk(file, &form, win::MMIO_CREATERIFF);
        win::MMCKINFO ck {};
        ck.ckid = win::MakeFourCC(header[0], header[1], header[2], header[3]);
        win::mmioCreateChunk(file, &ck, 0);
        uint8_t bytes[kSlideshowHeaderBytes];
        StoreSlideshowHeader(SlideshowHeader {}, bytes);
        win::mmioWrite(file, bytes, sizeof bytes);
        win::mmioAscend(file, &ck, 0);
        if (fadeIn) {
            win::MMCKINFO list {};
            list.fccType = win::MakeFourCC('o', 'b', 'j', 's');
            win::mmioCreateChunk(file, &list, win::MMIO_CREATELIST);
            win::MMCKINFO objc {};
            objc.ckid = win::MakeFourCC('o', 'b', 'j', 'c');
            win::mmioCreateChunk(file, &objc, 0);
            ObjectRecord record;
            record.fadeIn = fadeIn;
            record.activeCurve = -1;
            uint8_t object[kObjectRecordBytes];
            StoreObjectRecord(record, object);
            win::mmioWrite(file, object, sizeof object);
            win::mmioAscend(file, &objc, 0);
            // One automation curve of parameter 5 with one point.
            uint8_t curve[kCurveRecordBytes];
            StoreCurveRecord(CurveRecord { 5, 0 }, curve);
            uint8_t point[kCurvePointBytes];
            CurvePointRecord p;
            p.position = 100;
            p.value = 4242;
            p.key = 5;
            StoreCurvePointRecord(p, point);
            for (auto [id, bytes, size] : { std::tuple { "orul", curve, sizeof curve },
                     std::tuple { "orup", point, sizeof point } }) {
                win::MMCKINFO c {};
                c.ckid = win::MakeFourCC(id[0], id[1], id[2], id[3]);
                win::mmioCreateChunk(file, &c, 0);
                win::mmioWrite(file, bytes, int64_t(size));
                win::mmioAscend(file, &c, 0);
            }
            win::mmioAscend(file, &list, 0);
        }
        win::mmioAscend(file, &form, 0);
        MioClose(file);
        return path;
    }

    std::string AnyFile(const std::string& path)
    {
        std::ofstream(path, std::ios::binary) << "not a media file";
        return path;
    }

    class DropFilesTest : public testing::SlideshowPlacingTest {
    protected:
        void SetUp() override
        {
            SlideshowPlacingTest::SetUp();
            RegisterVideoService(&transitions);
            RegisterShellService(&views);
            RegisterMediaService(&modules);
            pictureSource.sampleFlags = kSamplePicture;
            pictureSource.channels = 1;
            pictureSource.length = 10;
            std::filesystem::create_directories(dir / "Slides");
            Settings().SlideDirectory = (dir / "Slides").string() + "/";
        }
        void TearDown() override
        {
            RegisterVideoService(nullptr);
            RegisterShellService(nullptr);
            RegisterMediaService(nullptr);
            SlideshowPlacingTest::TearDown();
        }

        // A slideshow with a picture on track 0 over [0, 44100) and a sound
        // dropped on track 1 at 0.
        ProjektInfo* Show()
        {
            ProjektInfo* show = NewShow(4);
            picture = CreatePlayListEntry(__FILE__, __LINE__, false);
            picture->start = 0;
            picture->end = picture->displayEnd = 44100;
            picture->sourceEnd = 44100;
            picture->sourceTrack = &pictureSource;
            LockSample(&pictureSource);
            InsertObjectSorted(picture, TrackAt(show, 0), false);
            std::string const wav = testing::SoxSine(dir, "voice.wav", 44100, 1, 1.0);
            sound = InsertFileAtPosition(wav, wav.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
            EXPECT_NE(sound, nullptr);
            return show;
        }

        int32_t ObjectCount(const ProjektInfo* show) const
        {
            int32_t n = 0;
            for (int32_t t = 0; t < show->trackCount; ++t)
                n += TrackAt(show, t)->entryCount;
            return n;
        }

        Transitions transitions;
        Views views;
        Modules modules;
        SampleInfo pictureSource {};
        PlayListEntry* picture = nullptr;
        PlayListEntry* sound = nullptr;
    };

    enum class Target { None, Picture, Sound };

    struct DropCase {
        const char* what;
        std::string file; ///< below the test's folder
        const char* header; ///< a "PRDL" file with this header chunk; null: some other file
        int32_t typeId; ///< what the probe makes of it
        int32_t track;
        int32_t position;
        int32_t flags2;
        Target transitionOn; ///< the object the transition went to
        int32_t message; ///< string id shown; -1 the media import refused the file
        Target fadedIn; ///< the object the preset's fade-in went to
        bool command; ///< the record window was asked for
    };

    TEST_F(DropFilesTest, EveryFileTypeGetsItsHandling)
    {
        constexpr int32_t kEnd = kEndMark;
        const DropCase cases[] = {
            { "transition file behind the last object", "Wipe.trp", "trns", kFileTypeTransition, 0, kEnd, 0,
                Target::None, 0, Target::None, false },
            { "transition file on a picture", "Wipe.trp", "trns", kFileTypeTransition, 0, 44100, 0,
                Target::Picture, 0, Target::None, false },
            { "visual-effect plug-in on a picture", "Iris.vfx", nullptr, kFileTypeVideoEffectPlugIn, 0, 44100, 0,
                Target::Picture, 0, Target::None, false },
            { "slide-folder media on a picture", "Slides/Iris.avi", nullptr, kFileTypeMedia, 0, 44100, 0,
                Target::Picture, 0, Target::None, false },
            { "transition on a sound is placed as media", "Wipe.trp", "trns", kFileTypeTransition, 1, 44100, 0,
                Target::None, -1, Target::None, false },
            { "other media is placed", "Holiday.avi", nullptr, kFileTypeMedia, 0, 44100, 0, Target::None, -1,
                Target::None, false },
            { "audio CD track opens the record window", "Track01.cda", nullptr, kFileTypeCdTrack, 1, 0, 0x10,
                Target::None, 0, Target::None, true },
            { "audio CD track without that option is placed", "Track01.cda", nullptr, kFileTypeCdTrack, 1, 0, 0,
                Target::None, -1, Target::None, false },
            { "audio preset on a sound", "Echo.afx", "SAFX", kFileTypeAudioPreset, 1, 100, 0, Target::None, 0,
                Target::Sound, false },
            { "audio preset beside any sound", "Echo.afx", "SAFX", kFileTypeAudioPreset, 0, 100, 0, Target::None,
                2563, Target::None, false },
            { "video preset on a picture", "Look.ifx", "SIFX", kFileTypeVideoPreset, 0, 100, 0, Target::None, 0,
                Target::Picture, false },
            { "video preset on a sound", "Look.ifx", "SIFX", kFileTypeVideoPreset, 1, 100, 0, Target::None, 2564,
                Target::None, false },
            { "older effect preset on a sound", "Old.afx", "S3FX", kFileTypeOldEffectPreset, 1, 100, 0,
                Target::None, 0, Target::Sound, false },
            { "older effect preset beside any sound", "Old.afx", "S3FX", kFileTypeOldEffectPreset, 0, 100, 0,
                Target::None, 2563, Target::None, false },
            { "title preset other than .tfx is placed", "Caption.stp", "STFX", kFileTypeTitlePreset, 2, 0, 0,
                Target::None, -1, Target::None, false },
        };
        int32_t const flags2 = Settings().Flags2;
        for (const DropCase& c : cases) {
            SCOPED_TRACE(c.what);
            ui::ScriptedRequesters requesters;
            ProjektInfo* show = Show();
            std::string const path = (dir / c.file).string();
            if (c.header)
                PresetFile(path, c.header, c.fadedIn == Target::None ? 0 : 777);
            else
                AnyFile(path);
            ASSERT_EQ(GetFileTypeId(path), c.typeId);
            Settings().Flags2 = c.flags2;
            Engine()->recordingWord = 0;
            transitions.applied.clear();
            views.commands.clear();
            int32_t const objects = ObjectCount(show);

            EXPECT_EQ(InsertFileAtPosition(path, nullptr, c.track, c.position, show, kInsertAll, true, 0, 0), nullptr);

            PlayListEntry* transitionTarget = c.transitionOn == Target::Picture ? picture : nullptr;
            if (transitionTarget) {
                EXPECT_EQ(transitions.applied.size(), 1u);
                if (!transitions.applied.empty()) {
                    EXPECT_EQ(transitions.applied[0].first, transitionTarget);
                    EXPECT_EQ(transitions.applied[0].second, c.typeId);
                }
            } else {
                EXPECT_TRUE(transitions.applied.empty());
            }
            std::vector<std::string> texts;
            for (const auto& shown : requesters.Shown())
                texts.push_back(shown.text);
            if (c.message > 0) {
                EXPECT_EQ(texts, std::vector<std::string> { TableText(c.message) });
            } else if (c.message < 0) {
                EXPECT_EQ(texts.size(), 1u);
                if (!texts.empty()) {
                    EXPECT_NE(texts[0].find("cannot be read"), std::string::npos) << texts[0];
                }
            } else {
                EXPECT_TRUE(texts.empty()) << texts.front();
            }
            EXPECT_EQ(picture->fadeIn, c.fadedIn == Target::Picture ? 777 : 0);
            EXPECT_EQ(sound->fadeIn, c.fadedIn == Target::Sound ? 777 : 0);
            for (PlayListEntry* e : { picture, sound }) {
                const RubberCurve* curve = FindRubberCurve(e, 5, false);
                bool const applied = (e == picture) == (c.fadedIn == Target::Picture) && c.fadedIn != Target::None;
                EXPECT_EQ(curve != nullptr, applied);
                if (curve && applied) {
                    ASSERT_EQ(curve->pointCount, 1);
                    const auto* only = reinterpret_cast<const RubberListEntry*>(FirstNode(&curve->points));
                    EXPECT_EQ(only->position, 100);
                    EXPECT_EQ(only->value, 4242);
                }
            }
            EXPECT_EQ(views.commands, c.command ? std::vector<int32_t> { 33315 } : std::vector<int32_t> {});
            EXPECT_EQ(Engine()->recordingWord & 1, c.command ? 1 : 0);
            EXPECT_EQ(ObjectCount(show), objects) << "no object was added";
        }
        Settings().Flags2 = flags2;
    }

    // On a storyboard row a drop names a cell: the slides in order, an
    // attached object (a title over a slide) passed over, the last slide for
    // any cell at or behind the end.
    TEST_F(DropFilesTest, StoryboardCellsNameTheirSlides)
    {
        ProjektInfo* show = NewShow(4);
        show->displayType = 1;
        Settings().DisplayFlagTable[1] |= 0x100;
        PlayListEntry* slides[4] = {};
        for (int i = 0; i < 4; ++i) {
            PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
            e->start = i * 1000;
            e->end = e->displayEnd = i * 1000 + 1000;
            e->sourceTrack = &pictureSource;
            LockSample(&pictureSource);
            InsertObjectSorted(e, TrackAt(show, 0), false);
            slides[i] = e;
        }
        slides[2]->flags2 |= kEntryAttached; // lies over slide 1
        struct Cell {
            int32_t index;
            PlayListEntry* want;
            bool atEnd;
        } const cells[] = {
            { -1, slides[0], false },
            { 0, slides[0], false },
            { 1, slides[1], false },
            { 2, slides[3], false },
            { 4, slides[3], true },
            { 9, slides[3], true },
        };
        for (const Cell& c : cells) {
            bool atEnd = !c.atEnd;
            EXPECT_EQ(GetStoryboardEntry(show, c.index, 0, &atEnd), c.want) << c.index;
            EXPECT_EQ(atEnd, c.atEnd) << c.index;
        }
        EXPECT_EQ(GetStoryboardAudioEntry(show, 1, 0, nullptr), nullptr) << "a picture has no sound";
    }

} // namespace
} // namespace vistrel
