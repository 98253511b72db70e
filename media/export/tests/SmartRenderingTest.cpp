// Smart rendering of changed scenes: a slideshow of photos is exported to
// the own video format; a second slideshow shows that film, then a new
// photo, then the film again. The changed-scenes export renders only the
// photo and takes the film's frames over from the earlier file; its pieces,
// played as the pre-rendered show plays them, equal a full export of the
// second slideshow decoded by ffmpeg.

#include "editing/ArrangementQueries.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/MoveEntries.h"
#include "editing/ObjectMouse.h"
#include "editing/SelectionCommands.h"
#include "editing/PlaceSources.h"
#include "editing/Rud4Doc.h"
#include "audio/MixSettings.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/EngineState.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/VideoService.h"
#include "imaging/ImagingServices.h"
#include "imaging/PictureProjects.h"
#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportDriver.h"
#include "media/export/ExportRenderLoop.h"
#include "media/export/ExportObjectChecks.h"
#include "media/export/SmartVideoExport.h"
#include "media/ovv/JpegVideoExport.h"
#include "media/ovv/JpegVideoListStream.h"
#include "media/registry/FileImportController.h"
#include "media/tests/MediaFixtures.h"
#include "media/writers/AviExportDlg.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "media/export/VideoExportJob.h"
#include "video/FrameRenderer.h"
#include "video/RenderServices.h"
#include "video/VideoFields.h"
#include "platform/testing/FileBytes.h"

#include <QAbstractButton>
#include <QApplication>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    namespace fs = std::filesystem;
    using testing::RunProgram;

    // Builds slideshows from generated pictures, exports them through the real settings dialog
    // with scripted answers, and checks which frames are rendered and which are taken over.
    // RenderChangedScenes hands its piece list to a consumer callback; everything that touches the
    // rendered files has to happen there, because their folder is gone once the call returns. The
    // fixture owns the engine's global state and the dialog answers the tests may change between
    // exports. Pictures are judged against ffmpeg's decoding, and the last test uses the bitmap
    // series exporter to count frames copied directly from a DV clip.
    constexpr int32_t kWidth = 160;
    constexpr int32_t kHeight = 120;
    constexpr int32_t kRate = 44100;
    // Object times are counted in samples, so one frame is 44100 / 25 = 1764 samples, without
    // remainder, or 40 milliseconds.
    constexpr int32_t kSamplesPerFrame = kRate / 25;

    // The script takes a film and a folder, writes the stored pictures there as numbered JPEGs,
    // and prints its chunk and slot counts.
    std::string WalkScript() { return std::string(VISTREL_SOURCE_DIR) + "/media/ovv/tests/ovv_walk.py"; }

    // Answers the own-format settings dialog as a user does: 160 x 120,
    // 25 frames per second, whole frames, OK. Counts its answers.
    struct OwnFormatAnswers {
        int answered = 0;
        // The size button to click. A test can change it between two exports to make the second
        // differ from the film made by the first.
        int size = kSize160;
        int operator()(QDialog& shown)
        {
            shown.show();
            QApplication::processEvents();
            // Any other dialog is rejected and reported as a failure instead of being left waiting
            // for an answer.
            auto* dialog = dynamic_cast<CAviExportDlg*>(&shown);
            if (!dialog) {
                ADD_FAILURE() << "an unexpected dialog: " << shown.windowTitle().toStdString();
                shown.reject();
                return int(QDialog::Rejected);
            }
            ++answered;
            // Clicking the real buttons runs the dialog's own handlers. The cast is unchecked, so
            // each id passed here must belong to a button.
            auto click = [&](int id) { static_cast<QAbstractButton*>(dialog->Control(id))->click(); };
            click(size);
            click(kRate25);
            click(kFrames);
            click(1);
            // A dialog still visible after OK has refused the settings; it counts as rejected,
            // since it has no final result yet.
            return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
        }
    };

    // The frames of an own-format file as ffmpeg decodes its JPEGs (walked
    // out by the outside reader): top-down BGR, one picture per stored frame.
    std::vector<std::vector<uint8_t>> FfmpegFrames(const fs::path& ovv, const fs::path& work)
    {
        fs::create_directories(work);
        std::string out;
        // A failed tool yields an empty list, which the caller's check on the number of frames
        // turns into a test failure.
        if (RunProgram({ "python3", WalkScript(), ovv.string(), work.string() }, &out) != 0)
            return {};
        std::string raw;
        if (RunProgram({ "ffmpeg", "-v", "error", "-nostdin", "-i", (work / "frame%04d.jpg").string(), "-f",
                           "rawvideo", "-pix_fmt", "bgr24", "-" },
                &raw)
            != 0)
            return {};
        // Raw output has no headers or row padding, so a frame is exactly 160 * 120 * 3 = 57600
        // bytes and the stream can be cut by size alone.
        size_t const bytes = size_t(kWidth) * kHeight * 3;
        std::vector<std::vector<uint8_t>> frames;
        // The bound drops an incomplete frame at the end instead of reading past the buffer.
        for (size_t at = 0; at + bytes <= raw.size(); at += bytes)
            frames.emplace_back(raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + bytes));
        return frames;
    }

    // PSNR of the bottom-up 24-bit `dib` against the top-down BGR `reference`.
    double Psnr(const PackedDIB* dib, const std::vector<uint8_t>& reference)
    {
        // A missing picture or a wrong size gives -1, which lies below every threshold used here
        // and so fails the comparison. The null test must come first, as the size queries read the
        // picture.
        if (!dib || DIBWidth(dib) != kWidth || DIBHeight(dib) != kHeight || reference.size() != size_t(kWidth) * kHeight * 3)
            return -1.0;
        int64_t const stride = DIBRowStride(kWidth, 24);
        double sum = 0.0;
        for (int32_t y = 0; y < kHeight; ++y) {
            // The stored rows run bottom-up: the top line, y = 0, is stored row 119. The reference
            // is already top-down and has no padding.
            const uint8_t* row = PackedDIBPixels(dib) + (kHeight - 1 - y) * stride;
            const uint8_t* ref = reference.data() + size_t(y) * kWidth * 3;
            for (int32_t x = 0; x < kWidth * 3; ++x) {
                double const d = double(row[x]) - ref[x];
                sum += d * d;
            }
        }
        double const mse = sum / (double(kWidth) * kHeight * 3);
        // Equal pictures would divide by zero, so they get a fixed 99. Otherwise a mean squared
        // error of 1 gives about 48 dB, 6.5 gives 40 dB and 65 gives 30 dB.
        return mse == 0.0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 / mse);
    }

    // Starts the engine with fixed settings, no sound hardware and scripted dialogs, and takes all
    // of it down again. The helpers create shows, fill them and export them as the tests need.
    class SmartRendering : public ::testing::Test {
    protected:
        void SetUp() override
        {
            // Copied before anything below changes the settings; the tear-down puts it back as its
            // last step.
            saved = Settings();
            // A failed assertion here skips the test body, but googletest still runs TearDown.
            ASSERT_EQ(InitEngine(), 1);
            RegisterEditingServices();
            RegisterImagingServices();
            RegisterVideoServices();
            CreateImportController();
            Settings().Flags = 0;
            Settings().ExternAVIEncoderOn = 0;
            // The clock moves only by hand and the only sound device is the null one, so no test
            // depends on the machine's sound hardware or on real time.
            sound::SetManualSoundClock(true, 1000);
            sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
            // Must agree with the 25 frames per second behind kSamplesPerFrame, on which the
            // expected frame counts rest.
            Video().SetProgramFrameRate(25.0);
            // The runner refers to this fixture, so TearDown has to remove it before the object is
            // destroyed.
            SetDialogRunner([this](QDialog& d) { return answers(d); });
        }
        void TearDown() override
        {
            SetDialogRunner(nullptr);
            // The global pointers are cleared before the projects are deleted, so that neither is
            // left pointing at freed memory.
            CurrentProjekt = nullptr;
            SetPlaybackMixProjekt(nullptr);
            // Takes the first node afresh each time, because a deleted node cannot be used to find
            // the next. The loop ends only because DeleteProjekt unlinks what it deletes. The mix
            // settings are freed first, while the project still exists to reach them.
            while (ListNode* n = FirstNode(&Engine()->slideshows)) {
                if (AsProjekt(n)->masterMixSettings)
                    DeleteMasterMixSettings(*AsProjekt(n));
                DeleteProjekt(AsProjekt(n));
            }
            while (ListNode* n = FirstNode(&Engine()->waveProjekts))
                DeleteProjekt(AsProjekt(n));
            PictureSources().ForgetPictures();
            DestroyImportController();
            ExitEngine();
            sound::SetSoundDevicesForTests({});
            sound::SetManualSoundClock(false);
            RegisterVideoService(nullptr);
            Settings() = saved;
        }

        // Has ImageMagick draw `spec` at the export's 160 x 120. The PNG24 prefix fixes the file
        // at 24-bit colour, even for a pattern of two colours.
        std::string Photo(const std::string& name, const std::string& spec)
        {
            std::string const path = (dir / name).string();
            EXPECT_EQ(RunProgram({ "convert", "-size", "160x120", spec, "-depth", "8", "-type", "TrueColor",
                          "PNG24:" + path }),
                0);
            return path;
        }

        // Creates a show with three tracks and makes it the current one. Earlier shows stay in the
        // engine's list, where TearDown finds and deletes them; on failure the current show
        // becomes null.
        ProjektInfo* NewShow(const char* name)
        {
            NewProjektInfo info;
            InitNewProjektInfo(&info);
            info.name = name;
            info.tracks = 3;
            ProjektInfo* show = CreateProjekt(&info, 0);
            EXPECT_NE(show, nullptr);
            if (show)
                FinishNewSlideshow(show, 0);
            CurrentProjekt = show;
            return show;
        }

        // Drops `path` on the storyboard row and drags it behind what was
        // there.
        PlayListEntry* Drop(ProjektInfo* show, const std::string& path)
        {
            // Measured before the insertion, since the new object would itself count towards the
            // end.
            int32_t const end = GetArrangementEnd(show);
            PlayListEntry* object = InsertFileAtPosition(path, path.c_str(), 0, 0, show, kInsertAll, true, 0, 0);
            // The distance is relative to where the insertion put the object: with earlier content
            // ending at 88200 and the object at 0, it moves by 88200. In an empty show there is
            // nothing to move past.
            if (object && end > object->start)
                MoveEntry(show, end - object->start, 0, object, 0);
            UpdateProjektLength(show, false);
            return object;
        }

        // Exports `show` to `path` as the own-format export command does.
        bool ExportOwnFormat(ProjektInfo* show, const fs::path& path)
        {
            // The driver gets a writable buffer of fixed size. It starts zeroed and at most one
            // byte less than its size is copied, so the name is always terminated.
            char name[kExportFileNameBytes] = {};
            std::strncpy(name, path.c_str(), sizeof name - 1);
            return ExportSlideshow(show, &CreateJpegVideoExporter, 2279, ".ovv", ".ovv", 0, 0, nullptr, nullptr,
                       name, 1, 0, nullptr)
                == 0;
        }

        // A film exported from two photos, 160 x 120 at 25 frames per second.
        fs::path MakeFilm()
        {
            // This show becomes the current one, so a caller has to create its own afterwards.
            ProjektInfo* show = NewShow("Film.DSQ");
            Drop(show, Photo("a.png", "gradient:red-blue"));
            Drop(show, Photo("b.png", "pattern:checkerboard"));
            fs::path const film = dir / "film.ovv";
            EXPECT_TRUE(ExportOwnFormat(show, film));
            return film;
        }

        // The pieces of `list`, start and end in milliseconds.
        static std::vector<ExportListItem> Pieces(VideoExportList* list)
        {
            // Stays 0 if the count cannot be read, giving an empty vector. The max() below keeps a
            // negative count from turning into a huge size.
            int32_t count = 0;
            list->GetListCount(1, &count);
            std::vector<ExportListItem> items(size_t(std::max(count, 0)));
            for (int32_t i = 0; i < count; ++i)
                list->GetListItem(1, i, &items[size_t(i)]);
            return items;
        }

        ProgramSettings saved;
        ui::ScriptedRequesters requesters;
        testing::TempDir dir;
        // Read by the dialog runner at each dialog, so a change made in a test applies to the next
        // export.
        OwnFormatAnswers answers;
    };

    TEST_F(SmartRendering, UnchangedFilmIsTakenOverAndOnlyTheNewPhotoIsRendered)
    {
        // The first export: two photos.
        ProjektInfo* first = NewShow("First.DSQ");
        ASSERT_NE(Drop(first, Photo("a.png", "gradient:red-blue")), nullptr);
        ASSERT_NE(Drop(first, Photo("b.png", "pattern:checkerboard")), nullptr);
        fs::path const film = dir / "film.ovv";
        ASSERT_TRUE(ExportOwnFormat(first, film));
        ASSERT_TRUE(fs::exists(film));

        // The changed show: the film, a new photo, the film again.
        ProjektInfo* second = NewShow("Second.DSQ");
        PlayListEntry* clip1 = Drop(second, film.string());
        ASSERT_NE(clip1, nullptr);
        PlayListEntry* photo = Drop(second, Photo("c.png", "plasma:fractal"));
        ASSERT_NE(photo, nullptr);
        PlayListEntry* clip2 = Drop(second, film.string());
        ASSERT_NE(clip2, nullptr);
        // Dropping the same file twice must share one source project, not import the film again.
        ASSERT_EQ(clip1->sourceProjekt, clip2->sourceProjekt);
        int32_t const end = GetArrangementEnd(second);
        // Converts samples to frames: a clip of 176400 samples is 176400 / 1764 = 100 frames.
        int32_t const filmFrames = (clip1->end - clip1->start) / kSamplesPerFrame;
        int32_t const photoFrames = (photo->end - photo->start) / kSamplesPerFrame;
        ASSERT_GT(filmFrames, 0);
        ASSERT_GT(photoFrames, 0);

        // The full export of the changed show, for comparison.
        fs::path const full = dir / "full.ovv";
        ASSERT_TRUE(ExportOwnFormat(second, full));
        std::vector<std::vector<uint8_t>> const reference = FfmpegFrames(full, dir / "fullframes");
        // The playback loop below indexes the reference by frame number, so it needs at least one
        // picture for every frame of the show.
        ASSERT_GE(int32_t(reference.size()), end / kSamplesPerFrame);

        int consumed = 0;
        fs::path folder;
        // Starting at -1 makes the checks after the run fail if the consumer was never called.
        int64_t rendered = -1, copied = -1;
        // An assertion that fails in here leaves only this lambda; the checks after
        // RenderChangedScenes still run. That is also why the results are carried out in captured
        // variables.
        auto consumer = [&](ProjektInfo* project, VideoExportList* list) {
            ++consumed;
            EXPECT_EQ(project, second);
            auto* smart = dynamic_cast<CSmartVideoExport*>(list);
            ASSERT_NE(smart, nullptr);
            folder = smart->Folder();
            rendered = smart->RenderedFrames();
            copied = smart->CopiedFrames();
            int32_t count = 0;
            ASSERT_EQ(list->GetListCount(1, &count), win::S_OK);
            ASSERT_EQ(count, 3) << "copy, render, copy";
            std::vector<ExportListItem> items(3);
            for (int32_t i = 0; i < 3; ++i)
                ASSERT_EQ(list->GetListItem(1, i, &items[size_t(i)]), win::S_OK);
            // 1 marks a stretch taken from an existing film, 0 one rendered in this run.
            EXPECT_EQ(items[0].isSourcePiece, 1);
            EXPECT_EQ(items[1].isSourcePiece, 0);
            EXPECT_EQ(items[2].isSourcePiece, 1);
            EXPECT_EQ(fs::path(items[0].fileName), film);
            EXPECT_EQ(fs::path(items[2].fileName), film);
            EXPECT_EQ(fs::path(items[1].fileName), folder / "tmp0.avi");
            EXPECT_DOUBLE_EQ(items[0].start, 0.0);
            // Piece times are in milliseconds within the piece's file: 100 film frames would end
            // at 4000.0.
            EXPECT_DOUBLE_EQ(items[0].end, filmFrames * 40.0);
            EXPECT_DOUBLE_EQ(items[1].end - items[1].start, photoFrames * 40.0);
            // List 0 holds the sound; its single item names the mixed wave, which exists only
            // while the run lasts.
            ExportListItem mix;
            ASSERT_EQ(list->GetListItem(0, 0, &mix), win::S_OK);
            EXPECT_TRUE(fs::exists(mix.fileName));

            // The rendered piece holds the photo's frames.
            std::string walked;
            fs::create_directories(dir / "piece");
            ASSERT_EQ(RunProgram({ "python3", WalkScript(), items[1].fileName, (dir / "piece").string() }, &walked),
                0);
            // One frame more than the piece shows: the pass renders up to
            // the next piece's first frame.
            std::string const expected = std::to_string(photoFrames + 1);
            // For a photo of 75 frames the script has to report 76 chunks and 76 slots.
            EXPECT_EQ(walked, "chunks=" + expected + " slots=" + expected + "\n");

            // Played as the pre-rendered show plays the list.
            auto* reader = new CJpegVideoListStream;
            reader->AddRef();
            // Here the name parameter carries the list itself, not a path, hence the cast. The
            // list must stay valid until the reader is closed.
            ASSERT_EQ(reader->Open(reinterpret_cast<const char*>(list), MEDIASUBTYPE_RGB24, 0), win::S_OK);
            ASSERT_EQ(reader->Start(2, 0, 0), win::S_OK);
            int32_t const frames = end / kSamplesPerFrame;
            for (int32_t k = 0; k < frames; ++k) {
                // The reader is asked by time: frame 10 is at 400 milliseconds.
                int64_t time = int64_t(k) * 40;
                int64_t duration = 0;
                PackedDIB* picture = nullptr;
                ASSERT_EQ(reader->GetFrame(2, &time, &duration, &picture, 0, 0), win::S_OK) << k;
                // Half-open, so the first frame of the second film clip already counts as taken
                // over and gets the lower threshold.
                bool const inPhoto = k >= filmFrames && k < filmFrames + photoFrames;
                double const psnr = Psnr(picture, reference[size_t(k)]);
                // A rendered frame is the full export's frame; a taken-over
                // frame is one JPEG generation short of it.
                EXPECT_GT(psnr, inPhoto ? 40.0 : 30.0) << "frame " << k;
            }
            // The reader is closed before the consumer returns, because the rendered piece it
            // reads is deleted with the run.
            reader->Stop();
            reader->Close();
            reader->Release();
        };
        EXPECT_EQ(RenderChangedScenes(second, &CreateJpegVideoExporter, consumer), win::S_OK);
        EXPECT_EQ(consumed, 1);
        // The extra frame in the rendered file is not counted here, so the number equals what the
        // piece shows.
        EXPECT_EQ(rendered, photoFrames);
        // Both appearances of the film count, although they come from one file.
        EXPECT_EQ(copied, 2 * filmFrames);
        EXPECT_FALSE(folder.empty());
        EXPECT_FALSE(fs::exists(folder)) << "the rendered pieces and the mix go with the run";
    }

    // "Fade in and out" on the clip gives it fades of one grid step: the
    // frames in its fade-in are rendered into tmp0, the rest is taken over
    // (the fade-out ends before the time of the last frame).
    TEST_F(SmartRendering, AFadedStartOfAClipIsRenderedAndTheRestTakenOver)
    {
        fs::path const film = MakeFilm();
        ProjektInfo* show = NewShow("Faded.DSQ");
        PlayListEntry* clip = Drop(show, film.string());
        ASSERT_NE(clip, nullptr);
        // The fade command takes no object and works on the focused one, so the clip has to get
        // the focus first.
        SetFocusObject(show, clip, false);
        ToggleObjectFades(show);
        ASSERT_GT(clip->fadeIn, 0);
        // The counts below hold only if the fade-out is shorter than one frame; otherwise a frame
        // at the end would have to be rendered too.
        ASSERT_LT(clip->fadeOut, kSamplesPerFrame);
        int32_t const total = (clip->end - clip->start) / kSamplesPerFrame;
        // Frames whose time lies before start + fade-in.
        int32_t const faded = (clip->fadeIn + kSamplesPerFrame - 1) / kSamplesPerFrame;

        std::vector<ExportListItem> items;
        fs::path folder;
        int64_t rendered = -1, copied = -1;
        auto consumer = [&](ProjektInfo*, VideoExportList* list) {
            items = Pieces(list);
            auto* smart = static_cast<CSmartVideoExport*>(list);
            folder = smart->Folder();
            rendered = smart->RenderedFrames();
            copied = smart->CopiedFrames();
            // Checked during the callback, as the rendered piece no longer exists after the run.
            for (const ExportListItem& item : items)
                EXPECT_TRUE(fs::exists(item.fileName)) << item.fileName;
        };
        ASSERT_EQ(RenderChangedScenes(show, &CreateJpegVideoExporter, consumer), win::S_OK);
        ASSERT_EQ(items.size(), 2u);
        EXPECT_EQ(items[0].isSourcePiece, 0);
        EXPECT_EQ(fs::path(items[0].fileName), folder / "tmp0.avi");
        EXPECT_DOUBLE_EQ(items[0].end - items[0].start, faded * 40.0);
        EXPECT_EQ(items[1].isSourcePiece, 1);
        EXPECT_EQ(fs::path(items[1].fileName), film);
        // With one faded frame, tmp0 covers 0 to 40 ms and the copy starts at 40 ms in the film,
        // so no frame is shown twice or left out.
        EXPECT_DOUBLE_EQ(items[1].start, faded * 40.0) << "the copy starts at the first frame after the fade";
        EXPECT_DOUBLE_EQ(items[1].end, total * 40.0);
        EXPECT_EQ(rendered, faded);
        EXPECT_EQ(copied, total - faded);
        EXPECT_FALSE(fs::exists(folder));
    }

    // A film of another size than the export's is no copy: every frame is
    // rendered, into one piece.
    TEST_F(SmartRendering, AFilmOfAnotherSizeIsRendered)
    {
        fs::path const film = MakeFilm();
        ProjektInfo* show = NewShow("Larger.DSQ");
        PlayListEntry* clip = Drop(show, film.string());
        ASSERT_NE(clip, nullptr);
        int32_t const total = (clip->end - clip->start) / kSamplesPerFrame;
        // Set after MakeFilm, so the film itself is still 160 x 120 and only the second export
        // asks for the larger size.
        answers.size = kSize320;
        std::vector<ExportListItem> items;
        int64_t rendered = -1, copied = -1;
        auto consumer = [&](ProjektInfo*, VideoExportList* list) {
            items = Pieces(list);
            rendered = static_cast<CSmartVideoExport*>(list)->RenderedFrames();
            copied = static_cast<CSmartVideoExport*>(list)->CopiedFrames();
        };
        ASSERT_EQ(RenderChangedScenes(show, &CreateJpegVideoExporter, consumer), win::S_OK);
        // Neighbouring rendered frames are gathered in one piece, not in one per frame or object.
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].isSourcePiece, 0);
        EXPECT_EQ(rendered, total);
        EXPECT_EQ(copied, 0);
    }

    // Direct copy of DV: a PAL DV clip exported at its own size as a bitmap
    // series is written frame for frame as its reader holds it; the frames
    // equal ffmpeg's decoding of the clip. With "Fade in and out" the frame
    // in the fade-in is composed instead.
    bool SettingsOf720x576(ProjektInfo*, ExportVideoInfo* info)
    {
        *info = ExportVideoInfo {};
        // Stands in for the settings dialog. The whole structure is reset first, so nothing from
        // an earlier export remains in the fields not set below.
        info->descriptor = 32;
        // The clip's own PAL size; the frames are expected to be copied directly only because no
        // scaling is needed.
        info->frameRect = { 0, 0, 720, 576 };
        info->framesPerSecond = 25.0;
        info->frameMode = kFrameModeWhole;
        return true;
    }

    using DirectDvCopy = SmartRendering;

    // The alias gives these tests a suite name of their own while they share the fixture class,
    // its set-up and its tear-down.
    TEST_F(DirectDvCopy, UntouchedDvFramesAreWrittenAsTheReaderHoldsThem)
    {
        // The registration outlives this call, so the end of the test takes it back.
        RegisterBitmapSeriesSettingsDialog(&SettingsOf720x576);
        std::string const dv = testing::Fixture("dv.avi");
        ProjektInfo* show = NewShow("Dv.DSQ");
        PlayListEntry* clip = Drop(show, dv);
        ASSERT_NE(clip, nullptr);
        // Rounds up so that a started last frame counts: 44100 samples give 25 frames, and so
        // would 43000.
        int32_t const frames = (clip->end - clip->start + kSamplesPerFrame - 1) / kSamplesPerFrame;
        ASSERT_EQ(frames, 25);
        fs::path const out = dir / "out";
        fs::create_directories(out);
        char name[kExportFileNameBytes] = {};
        std::strncpy(name, (out / "dv.bmp").c_str(), sizeof name - 1);
        ASSERT_EQ(ExportSlideshow(show, &CreateBitmapSeriesExporter, 185, ".bmp", ".bmp", 0, 0, nullptr, nullptr,
                      name, 1, 0, nullptr),
            0);
        // Every frame must have taken the direct path; similar pictures alone would not show that,
        // since composed frames could look the same.
        EXPECT_EQ(ExportDirectCopiedFrames(), frames);
        // The first, a middle and the last of the 25 frames.
        for (int32_t k : { 0, 12, 24 }) {
            char file[32];
            // The exporter puts a five-digit number, counted from 0, before the extension: frame
            // 12 is dv00012.bmp.
            std::snprintf(file, sizeof file, "dv%05d.bmp", k);
            std::vector<uint8_t> const bmp = ReadFileBytes(out / file);
            // 54 bytes are the 14-byte file header and the 40-byte info header. A row of 720 * 3 =
            // 2160 bytes is a multiple of four and needs no padding, so the file has 1244214
            // bytes.
            ASSERT_EQ(bmp.size(), 54u + 720u * 3 * 576) << file;
            std::vector<uint8_t> const reference = testing::FfmpegFrameBgr(dv, k, 720, 576);
            ASSERT_FALSE(reference.empty());
            // Skipping the 14-byte file header leaves the info header followed by the pixels,
            // which is the layout of a packed DIB.
            testing::PictureDifference const difference = testing::CompareWithReference(bmp.data() + 14, reference);
            EXPECT_LT(difference.mean, 1.0) << file;
            // The mean covers the whole picture; the worst block catches a local difference that
            // the mean would hide.
            EXPECT_LT(difference.worstBlock, 4.0) << file;
        }

        SetFocusObject(show, clip, false);
        ToggleObjectFades(show);
        ASSERT_GT(clip->fadeIn, 0);
        // strncpy fills the rest of the buffer with zeros, so nothing of the earlier name remains
        // behind the new one.
        std::strncpy(name, (out / "faded.bmp").c_str(), sizeof name - 1);
        ASSERT_EQ(ExportSlideshow(show, &CreateBitmapSeriesExporter, 185, ".bmp", ".bmp", 0, 0, nullptr, nullptr,
                      name, 1, 0, nullptr),
            0);
        // The counter covers the latest export only: 24 here, not 25 + 24.
        EXPECT_EQ(ExportDirectCopiedFrames(), frames - 1) << "the frame in the fade-in is composed";
        RegisterBitmapSeriesSettingsDialog(nullptr);
    }

} // namespace
} // namespace vistrel
