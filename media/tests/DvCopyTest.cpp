// The DV reader opened for copying: the stored DV frames and sound samples
// it hands out, written by a plain remuxer into a new AVI, are the source's
// own, byte for byte, as ffprobe and ffmpeg's framemd5 see them.

#include "media/readers/AviDVStream.h"
#include "media/tests/MediaFixtures.h"
#include "platform/com/ComPtr.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace vistrel {
namespace {

    using testing::RunTool;

    /// A new reader, started, opened for copying `path` (with sound when `sound`).
    class CopyReader {
    public:
        // The cast fits because the factory was given the same class. The result is checked with
        // EXPECT, as ASSERT cannot be used in a constructor. A reader whose opening was expected
        // to fail stays usable, so tests can ask what it answers then.
        explicit CopyReader(bool sound, const std::string& path, win::HRESULT expected = win::S_OK)
        {
            IOVVideoImportPlugIn* module = CreateReaderModule<CAviDVStream>();
            reader = static_cast<CAviDVStream*>(module);
            EXPECT_EQ(reader->OpenForCopy(path.c_str(), MEDIASUBTYPE_RGB24, sound ? 1 : 0), expected);
        }
        // Gives back the one reference that CreateReaderModule handed over.
        ~CopyReader() { reader->PlugInFace()->Release(); }
        // A copy would release the same reference a second time.
        CopyReader(const CopyReader&) = delete;
        CopyReader& operator=(const CopyReader&) = delete;
        CAviDVStream* operator->() const { return reader; }
        // Open to the tests so that they can pass the bare pointer to RemuxCopy.
        CAviDVStream* reader;
    };

    /// Writes every sample the reader hands out into a new AVI file: a DV
    /// video stream of the reader's size and rate and, with `sound`, a
    /// 16-bit stereo stream of 48000 Hz. The samples are not touched.
    bool RemuxCopy(CAviDVStream* reader, bool sound, const std::string& target, int* videoSamples)
    {
        // The size and rate of the new stream come from the reader, so a reader that is not open
        // ends the copy before anything is allocated.
        VideoStreamInfo info {};
        if (reader->GetInfo(&info) != win::S_OK)
            return false;
        AVFormatContext* out = nullptr;
        if (avformat_alloc_output_context2(&out, nullptr, "avi", target.c_str()) < 0)
            return false;
        AVStream* video = avformat_new_stream(out, nullptr);
        video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
        video->codecpar->codec_id = AV_CODEC_ID_DVVIDEO;
        // The four-character code that goes into the AVI header, from which players choose their
        // DV decoder. A later test reads it back.
        video->codecpar->codec_tag = MKTAG('d', 'v', 's', 'd');
        video->codecpar->width = win::RectWidth(info.frameRect);
        video->codecpar->height = win::RectHeight(info.frameRect);
        // Adding 0.5 before the cut rounds to the nearest whole rate: 25.0 gives 1/25.
        video->time_base = AVRational { 1, int(info.framesPerSecond + 0.5) };
        AVStream* audio = nullptr;
        if (sound) {
            audio = avformat_new_stream(out, nullptr);
            audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
            audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
            audio->codecpar->sample_rate = 48000;
            av_channel_layout_default(&audio->codecpar->ch_layout, 2);
            audio->codecpar->bits_per_coded_sample = 16;
            // Two channels of two bytes each.
            audio->codecpar->block_align = 4;
            audio->time_base = AVRational { 1, 48000 };
        }
        // The header is only written once the file is open. The muxer may replace the streams'
        // time bases at this point, which is why the timestamps below are computed from
        // stream->time_base.
        bool ok = avio_open(&out->pb, target.c_str(), AVIO_FLAG_WRITE) >= 0 && avformat_write_header(out, nullptr) >= 0;
        AVPacket* packet = av_packet_alloc();
        *videoSamples = 0;
        // All video is written before the first sound sample. The packets go out with
        // av_write_frame, which does not reorder them.
        for (int index = 0; ok && index < (sound ? 2 : 1); ++index) {
            AVStream* stream = index == 0 ? video : audio;
            CopySample sample;
            // Starts as a failure, so only an answer from the reader can count as the regular end.
            win::HRESULT hr = win::E_FAIL;
            while (ok && (hr = reader->GetCopySample(win::DWORD(index), &sample, 0)) == win::S_OK) {
                ok = av_new_packet(packet, sample.size) >= 0;
                if (!ok)
                    break;
                // The packet gets a buffer of its own, so the file does not depend on how long the
                // reader keeps its data.
                std::copy_n(sample.data, sample.size, packet->data);
                packet->stream_index = stream->index;
                // Sample times are in units of 100 ns. The second frame starts at 400000, and
                // 400000 x 25 / 10000000 = 1, the second tick of a 1/25 time base.
                packet->pts = packet->dts = av_rescale_q(sample.startTime, AVRational { 1, 10000000 }, stream->time_base);
                packet->flags = sample.keyFrame ? AV_PKT_FLAG_KEY : 0;
                ok = av_write_frame(out, packet) >= 0;
                // Frees the packet's data but keeps the packet itself for the next round.
                av_packet_unref(packet);
                if (index == 0)
                    ++*videoSamples;
            }
            // S_FALSE means that the samples ran out. A loop left with any other code makes the
            // whole copy a failure.
            ok = ok && hr == win::S_FALSE;
        }
        av_packet_free(&packet);
        // The trailer completes the AVI's index and sizes and is skipped after an error. The
        // cleanup around it runs either way.
        ok = ok && av_write_trailer(out) >= 0;
        avio_closep(&out->pb);
        avformat_free_context(out);
        return ok;
    }

    /// The checksums of ffmpeg's framemd5 of one stream, without its header lines.
    std::string FrameHashes(const std::string& path, const char* stream)
    {
        // With -c copy the stored packets are hashed and not decoded pictures, so even a lossless
        // re-encoding would be noticed.
        std::string const all = RunTool("ffmpeg", { "-v", "error", "-i", QString::fromStdString(path), "-map", stream,
                                                    "-c", "copy", "-f", "framemd5", "-" });
        std::istringstream lines(all);
        std::string line, hashes;
        // Each data line ends with its checksum after the last comma. Only that part is kept, so
        // differing timestamps do not count. Lines starting with # are skipped.
        while (std::getline(lines, line))
            if (!line.empty() && line[0] != '#' && line.find(',') != std::string::npos)
                hashes += line.substr(line.rfind(',') + 1) + "\n";
        return hashes;
    }

    // Counts packets without decoding them. The text is returned untrimmed, so expected values end
    // with a newline and a blank. ffprobe prints the fields in an order of its own.
    std::string Probe(const std::string& path, const char* stream, const char* entries)
    {
        return RunTool("ffprobe", { "-v", "error", "-count_packets", "-select_streams", stream, "-show_entries",
                                    QString("stream=") + entries, "-of", "default=nw=1:nk=1",
                                    QString::fromStdString(path) });
    }

    TEST(DvCopy, CopiedFramesAndSoundAreTheSourcesOwn)
    {
        QTemporaryDir dir;
        std::string const source = dir.path().toStdString() + "/source.avi";
        std::string const copy = dir.path().toStdString() + "/copy.avi";
        // The size, rate and pixel format are those of PAL DV, as the DV encoder takes only the
        // standard formats. The sound is 48000 Hz stereo because RemuxCopy declares just that.
        ASSERT_FALSE(RunTool("ffmpeg", { "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=s=720x576:r=25:d=1", "-f",
                                         "lavfi", "-i", "sine=f=440:r=48000:d=1", "-ac", "2", "-c:v", "dvvideo",
                                         "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-shortest",
                                         QString::fromStdString(source) })
                         .empty());
        CopyReader reader(true, source);
        VideoStreamInfo info {};
        ASSERT_EQ(reader->GetInfo(&info), win::S_OK);
        EXPECT_EQ(info.sourceKind, kSourceDvAvi);
        EXPECT_EQ(info.frameRect.right, 720);
        EXPECT_EQ(info.frameRect.bottom, 576);
        EXPECT_DOUBLE_EQ(info.framesPerSecond, 25.0);
        // Starting is accepted on a reader opened for copying.
        EXPECT_EQ(reader->Start(0, 0, 0), win::S_OK);

        int frames = 0;
        ASSERT_TRUE(RemuxCopy(reader.reader, true, copy, &frames));
        // One second at 25 frames a second.
        EXPECT_EQ(frames, 25);
        EXPECT_EQ(Probe(copy, "v:0", "codec_name,codec_tag_string,width,height,nb_read_packets"),
                  "dvvideo\ndvsd\n720\n576\n25\n ");
        EXPECT_EQ(Probe(copy, "a:0", "codec_name,sample_rate,channels"), "pcm_s16le\n48000\n2\n ");
        std::string const sourceFrames = FrameHashes(source, "0:v");
        // Two empty lists would also be equal, so the number of hashes is checked before they are
        // compared.
        ASSERT_EQ(std::count(sourceFrames.begin(), sourceFrames.end(), '\n'), 25);
        EXPECT_EQ(FrameHashes(copy, "0:v"), sourceFrames);
        // One checksum over all decoded sound, since the two files may split the same samples into
        // packets of different sizes.
        auto soundHash = [](const std::string& path) {
            return RunTool("ffmpeg", { "-v", "error", "-i", QString::fromStdString(path), "-map", "0:a", "-f", "md5", "-" });
        };
        EXPECT_EQ(soundHash(copy), soundHash(source));

        // The copy is DV in AVI again: the DV reader takes it.
        win::ComPtr<IOVVideoStream> probe;
        IOVVideoImportPlugIn* module = CreateReaderModule<CAviDVStream>();
        ASSERT_EQ(module->QueryInterface(IID_IOVVideoStream, probe.ReleaseAndGetVoidAddress()), win::S_OK);
        // The queried interface holds its own reference, so the module can be let go and the
        // object lives on in probe.
        module->Release();
        EXPECT_EQ(probe->Probe(copy.c_str(), nullptr, nullptr), win::S_OK);
    }

    TEST(DvCopy, SamplesRunOutWithSFalseAndCarryTheirTimes)
    {
        CopyReader reader(false, testing::Fixture("dv.avi"));
        CopySample sample;
        // Times run in units of 100 ns: at 25 frames a second a frame lasts 400000, and each one
        // starts where the one before ended. The 25th ends at 10000000, one second.
        int64_t expectedStart = 0;
        int count = 0;
        win::HRESULT hr;
        while ((hr = reader->GetCopySample(kCopyVideo, &sample, 0)) == win::S_OK) {
            EXPECT_EQ(sample.size, 144000) << count; // one PAL DV frame
            EXPECT_EQ(sample.startTime, expectedStart);
            EXPECT_EQ(sample.endTime, expectedStart + 400000);
            // DV codes each frame by itself, so each is a key frame.
            EXPECT_EQ(sample.keyFrame, 1u);
            expectedStart += 400000;
            ++count;
        }
        EXPECT_EQ(hr, win::S_FALSE);
        EXPECT_EQ(count, 25);
        // The end also clears the sample, so no stale pointer to the last frame is left.
        EXPECT_EQ(sample.data, nullptr);
        // Asking again after the end gives the same answer.
        EXPECT_EQ(reader->GetCopySample(kCopyVideo, &sample, 0), win::S_FALSE);
        int64_t end = 0;
        ASSERT_EQ(reader->GetTimeRange(kRangeEnd, kTimeFormatMs, &end), win::S_OK);
        EXPECT_EQ(end, testing::ProbeDurationMs(testing::Fixture("dv.avi"), true));
    }

    TEST(DvCopy, RefusalsAndMissingStreams)
    {
        {
            // No sound asked for: no second stream.
            CopyReader reader(false, testing::Fixture("dv.avi"));
            CopySample sample;
            EXPECT_EQ(reader->GetCopySample(kCopySound, &sample, 0), win::E_FAIL);
            // The index after the sound stream is refused in the same way as a stream that is not
            // there.
            EXPECT_EQ(reader->GetCopySample(2, &sample, 0), win::E_FAIL);
            EXPECT_EQ(reader->GetCopySample(kCopyVideo, nullptr, 0), win::E_POINTER);
            reader->Close();
            // A closed reader answers with a failure and not with S_FALSE, which a copy loop would
            // take for a complete file.
            EXPECT_EQ(reader->GetCopySample(kCopyVideo, &sample, 0), win::E_FAIL);
        }
        {
            // Sound asked for from a file without: open for the video, E_FAIL.
            CopyReader reader(true, testing::Fixture("dv.avi"), win::E_FAIL);
            VideoStreamInfo info {};
            // Despite the failing result the reader is open, so a caller can go on with the
            // picture alone.
            EXPECT_EQ(reader->GetInfo(&info), win::S_OK);
            CopySample sample;
            EXPECT_EQ(reader->GetCopySample(kCopyVideo, &sample, 0), win::S_OK);
            EXPECT_EQ(reader->GetCopySample(kCopySound, &sample, 0), win::E_FAIL);
        }
        for (const char* file : { "clip.avi", "clip.mov", "missing.avi" }) {
            CopyReader reader(false, testing::Fixture(file), win::E_FAIL);
            VideoStreamInfo info {};
            // A refused or missing file leaves the reader closed, unlike the file above that only
            // lacks sound.
            EXPECT_EQ(reader->GetInfo(&info), win::OLE_E_ADVF) << file;
        }
        CopyReader reader(false, testing::Fixture("dv.avi"));
        // A null path is reported even when a file is already open.
        EXPECT_EQ(reader->OpenForCopy(nullptr, MEDIASUBTYPE_RGB24, 0), win::E_POINTER);
    }

} // namespace
} // namespace vistrel
