#pragma once
// A two-second slideshow for the export tests: a sox tone on track 0 and
// two ImageMagick pictures one after the other on track 1, with the job
// buffers an export driver allocates, and a writer that records what the
// render loop hands it.

#include "audio/tests/PlaybackFixture.h"
#include "engine/core/ProgramSettings.h"
#include "engine/samples/Tracks.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "media/export/BMPSeriesExport.h"
#include "media/export/ExportFramePool.h"
#include "media/export/ExportRenderLoop.h"
#include "media/export/VideoExportJob.h"
#include "video/RenderServices.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vistrel::testing {

/// Draws `key` of `object` as a line from `from` at its start to `to` at its
/// end, and switches the curve on.
inline void LineCurve(PlayListEntry* object, int key, int32_t from, int32_t to)
{
    RubberCurve* curve = FindRubberCurve(object, key, true);
    AppendRubberPoint(curve, object->sourceStart, from, 0, 0.0);
    AppendRubberPoint(curve, object->sourceStart + (object->end - object->start), to, 0, 1.0);
    object->curveSwitches.SetBit(key);
}

/// A writer that keeps what it is given: the frame time and a copy of each
/// frame, the sample count of each audio block, and the calls in order.
class RecordingWriter : public VideoExport {
public:
    explicit RecordingWriter(ExportVideoInfo info)
        : m_info(info)
    {
    }
    win::HRESULT Configure(void*, int32_t, int32_t, int32_t, ExportSettingsBlob*) override { return 0; }
    win::HRESULT SetAudioFormat(const WAVEFORMATEX* format, int32_t) override
    {
        if (format)
            audioRate = int32_t(format->nSamplesPerSec);
        return 0;
    }
    win::HRESULT GetFormats(ExportVideoInfo* info, void*, ExportSettingsBlob*) override
    {
        if (info)
            *info = m_info;
        return 0;
    }
    win::HRESULT Open(const char* name, const win::BITMAPINFOHEADER*, int64_t, const WAVEFORMATEX*, int32_t) override
    {
        calls.push_back(std::string("open ") + name);
        return 0;
    }
    win::HRESULT Close() override
    {
        calls.emplace_back("close");
        return 0;
    }
    win::HRESULT WriteVideoFrame(int32_t, int64_t time, const PackedDIB* frame, int32_t* bytes) override
    {
        frameTimes.push_back(time);
        *bytes = int32_t(DIBSizeImage(frame));
        return 0;
    }
    win::HRESULT WriteAudio(int32_t, int64_t, const int16_t* samples, int32_t count, int32_t* bytes) override
    {
        audioCounts.push_back(count);
        audio.insert(audio.end(), samples, samples + 2 * count);
        *bytes = count * 4;
        return 0;
    }
    win::HRESULT Reserved10(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override { return win::E_NOTIMPL; }
    win::HRESULT ShowResult() override
    {
        calls.emplace_back("show");
        return 0;
    }

    int32_t audioRate = 0;
    std::vector<std::string> calls;
    std::vector<int64_t> frameTimes;
    std::vector<int32_t> audioCounts;
    std::vector<int16_t> audio;

private:
    ExportVideoInfo m_info;
};

inline ExportVideoInfo VideoInfo(int32_t width, int32_t height, double fps)
{
    ExportVideoInfo info;
    info.descriptor = 32;
    info.frameRect = { 0, 0, width, height };
    info.framesPerSecond = fps;
    info.frameMode = kFrameModeWhole;
    return info;
}

/// Export settings that ask for 320 x 240 at 25 frames a second.
inline bool SettingsOf320x240(ProjektInfo*, ExportVideoInfo* info)
{
    *info = VideoInfo(320, 240, 25.0);
    return true;
}

class ExportTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        ASSERT_TRUE(HaveProgram("convert")) << "ImageMagick's convert is missing: scripts/setup installs it";
        // The program's own frame-rate setting, which the export changes.
        RegisterVideoService(nullptr);
        Video().SetProgramFrameRate(25.0);
    }

    void TearDown() override
    {
        SetExportFrameThreads(-1);
        RegisterBitmapSeriesSettingsDialog(nullptr);
        FreeJobBuffers();
        PictureSources().ForgetPictures();
        PlaybackTest::TearDown();
    }

    /// `seconds` of slideshow: the tone on track 0, on track 1 a gradient
    /// for the first half and a plasma-free pattern for the second.
    void MakeShow(int32_t frames)
    {
        MakeTone(frames, 2);
        Picture(0, "gradient:red-blue", 400, 300, 0, frames / 2);
        Picture(1, "pattern:checkerboard", 300, 200, frames / 2, frames);
    }

    void Picture(int n, const std::string& spec, int width, int height, int32_t start, int32_t end)
    {
        std::string const name = "pic" + std::to_string(n) + ".png";
        std::string const size = std::to_string(width) + "x" + std::to_string(height);
        ASSERT_EQ(RunProgram({ "convert", "-size", size, spec, "-depth", "8", "-type", "TrueColor", "PNG24:" + PathOf(name) }), 0);
        auto picture = std::make_unique<ProjektInfo>();
        auto track = std::make_unique<SampleInfo>();
        std::strncpy(picture->folder, dir.Path().c_str(), sizeof picture->folder - 1);
        std::strncpy(picture->name, name.c_str(), sizeof picture->name - 1);
        picture->rate = 44100;
        track->sampleFlags = kSamplePicture;
        PlayListEntry* shown = slideshow->AddObject(1, start, end);
        shown->sourceProjekt = picture.get();
        shown->sourceTrack = track.get();
        LockSample(shown->sourceTrack); // as placing a source does
        shown->sourceStart = 0;
        shown->sourceEnd = end - start;
        pictures.push_back(std::move(picture));
        pictureTracks.push_back(std::move(track));
    }

    /// The job as the export driver fills it for `writer` and `path`.
    VideoExportJob& Job(IOVVideoExport* writer, const std::string& path, int32_t width, int32_t height)
    {
        FreeJobBuffers();
        std::memset(fileName, 0, sizeof fileName);
        std::strncpy(fileName, path.c_str(), sizeof fileName - 1);
        job = VideoExportJob {};
        job.project = slideshow->Project();
        job.fileName = fileName;
        job.timeFormat = int32_t(kTimeFormatFrameOrSample);
        job.start = 0;
        job.length = slideshow->Project()->length;
        job.flags = kJobFinalPass;
        job.sizeLimit = UINT64_MAX;
        job.writer = writer;
        job.size24 = ExportBuffer24Bytes(width, height);
        job.size8 = ExportBuffer8Bytes(width, height);
        job.sizeYuy2 = ExportBufferYuy2Bytes(width, height);
        buffers.assign(4, std::vector<uint8_t>(size_t(job.size24)));
        mask.assign(size_t(job.size8), 0);
        yuy2.assign(size_t(job.sizeYuy2), 0);
        job.frame24 = buffers[0].data();
        job.work24a = buffers[1].data();
        job.work24b = buffers[2].data();
        job.mask8 = mask.data();
        job.frameYuy2 = yuy2.data();
        return job;
    }

    void FreeJobBuffers() { job = VideoExportJob {}; }

    /// The whole show exported as a 320 x 240 bitmap series into `folder` of
    /// the test folder, with `threads` composing threads: the files' bytes,
    /// frame by frame.
    std::vector<std::vector<uint8_t>> ExportBitmaps(int threads, const std::string& folder)
    {
        SetExportFrameThreads(threads);
        std::filesystem::path const out = dir / folder;
        std::filesystem::create_directory(out);
        RegisterBitmapSeriesSettingsDialog(&SettingsOf320x240);
        IOVVideoExport* writer = CreateBitmapSeriesExporter();
        EXPECT_EQ(writer->Configure(slideshow->Project(), int32_t(sizeof(ProjektInfo)), 0, 0, nullptr), 0);
        VideoExportJob& j = Job(writer, (out / "show.bmp").string(), 320, 240);
        EXPECT_EQ(ExportRenderLoop(&j), 1);
        writer->Release();
        std::vector<std::vector<uint8_t>> frames;
        for (int k = 0;; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "show%05d.bmp", k);
            if (!std::filesystem::exists(out / name))
                break;
            frames.push_back(ReadBytes((out / name).string()));
        }
        return frames;
    }

    std::vector<std::unique_ptr<ProjektInfo>> pictures;
    std::vector<std::unique_ptr<SampleInfo>> pictureTracks;
    char fileName[kExportFileNameBytes] = {};
    VideoExportJob job;
    std::vector<std::vector<uint8_t>> buffers;
    std::vector<uint8_t> mask;
    std::vector<uint8_t> yuy2;
};

} // namespace vistrel::testing
