/*
 * Gives the sound of a video file a file or project of its own. ImportVideoSound asks the video's
 * reader for its kind, then either extracts the sound into a WAVE file under a free name from
 * VideoSoundTarget and opens it, or hands the video to ImportCompressedAudio. ConvertToAiff goes
 * another way: it decodes the sound, lets WriteAiff write it through libavformat into a temporary
 * file, and puts that in place only when it is complete.
 */
#include "media/import/VideoSound.h"

#include "engine/core/Paths.h"
#include "engine/core/ProgramSettings.h"
#include "engine/wave/SoundImport.h"
#include "imaging/VideoProjects.h"
#include "imaging/VideoReader.h"
#include "media/decoding/FFmpegHandles.h"
#include "media/decoding/SoundDecoder.h"
#include "media/decoding/SoundExtraction.h"
#include "media/helpers/MediaHelpers.h"
#include "media/import/CompressedAudioImport.h"
#include "platform/AtomicWrite.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <climits>
#include <filesystem>
#include <system_error>
#include <vector>

namespace vistrel {

namespace {

    // The form with an error code does not throw; a path that cannot be examined counts as absent.
    bool Exists(const std::string& path)
    {
        std::error_code error;
        return std::filesystem::exists(path, error);
    }

    // avformat_free_context does not close the output file, so the file is closed first, while the
    // context that holds it still exists.
    struct OutputCloser {
        void operator()(AVFormatContext* c) const
        {
            if (c && c->pb)
                avio_closep(&c->pb);
            avformat_free_context(c);
        }
    };

    /// Writes every sample of `decoder` as an AIFF file at `path`.
    bool WriteAiff(SoundDecoder& decoder, const std::string& path)
    {
        AVFormatContext* raw = nullptr;
        if (avformat_alloc_output_context2(&raw, av_guess_format("aiff", nullptr, nullptr), nullptr, path.c_str()) < 0)
            return false;
        // From here on each early return frees the context and closes the file.
        std::unique_ptr<AVFormatContext, OutputCloser> out(raw);
        AVStream* stream = avformat_new_stream(raw, nullptr);
        if (!stream)
            return false;
        int32_t const channels = decoder.Channels();
        stream->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
        // AIFF holds big-endian samples, which is why the values are swapped below.
        stream->codecpar->codec_id = AV_CODEC_ID_PCM_S16BE;
        stream->codecpar->sample_rate = decoder.Rate();
        stream->codecpar->bits_per_coded_sample = 16;
        stream->codecpar->block_align = channels * 2;
        stream->codecpar->bit_rate = int64_t(decoder.Rate()) * channels * 16;
        av_channel_layout_default(&stream->codecpar->ch_layout, channels);
        // One tick is one frame, so the packet times below are plain frame counts.
        stream->time_base = AVRational { 1, decoder.Rate() };
        if (avio_open(&raw->pb, path.c_str(), AVIO_FLAG_WRITE) < 0 || avformat_write_header(raw, nullptr) < 0)
            return false;
        ffmpeg::PacketPtr packet(av_packet_alloc());
        if (!packet)
            return false;
        std::vector<uint8_t> piece;
        int64_t frames = 0;
        while (true) {
            piece.clear();
            SoundDecoder::Step const step = decoder.Decode(piece);
            // A decoding failure gives up the whole file; the caller removes what was written so
            // far.
            if (step == SoundDecoder::Step::Failed)
                return false;
            if (!piece.empty()) {
                // Each piece gets a packet buffer of its own size. av_write_frame leaves the
                // packet with its caller, so it is emptied after the write and can be used again.
                if (av_new_packet(packet.get(), int(piece.size())) < 0)
                    return false;
                // Native little-endian 16-bit values become big-endian.
                for (size_t i = 0; i + 1 < piece.size(); i += 2) {
                    // The value 0x1234 lies in memory as 34 12 and goes out as 12 34.
                    packet->data[i] = piece[i + 1];
                    packet->data[i + 1] = piece[i];
                }
                // A stereo piece of 4096 bytes is 1024 frames; the sum of these counts is the
                // start time of the next packet.
                int64_t const count = int64_t(piece.size()) / (channels * 2);
                packet->pts = packet->dts = frames;
                packet->duration = count;
                packet->stream_index = stream->index;
                frames += count;
                if (av_write_frame(raw, packet.get()) < 0)
                    return false;
                av_packet_unref(packet.get());
            }
            // Tested after the write, because the last step may still bring samples.
            if (step == SoundDecoder::Step::End)
                break;
        }
        // The trailer completes the sizes in the header, which are known only now. A file without
        // a single frame counts as a failure.
        return av_write_trailer(raw) >= 0 && frames > 0;
    }

} // namespace

std::string VideoSoundTarget(const std::string& videoPath)
{
    std::string folder = Settings().HDDirectory;
    std::string name = GetFileNameOfPath(videoPath);
    SetExtWAV(name, true);
    std::string const first = BuildPath(folder, name);
    if (!Exists(first))
        return first;
    for (int32_t n = 0; n < 26 * 10; ++n) {
        // Each of the up to 260 tries starts from the plain name again, so suffixes do not pile
        // up. The 64 extra bytes leave room for the suffix and the closing zero.
        std::vector<char> buffer(first.size() + 64, 0);
        std::copy(first.begin(), first.end(), buffer.begin());
        if (!AppendLetterSuffix(buffer.data(), buffer.size(), n))
            return {};
        std::string const candidate(buffer.data());
        if (!Exists(candidate))
            return candidate;
    }
    return {};
}

void ImportVideoSound(const std::string& videoPath, int32_t* length, int32_t* channels, ProjektInfo* video,
    ProjektInfo** result)
{
    VideoFrameReader* reader = ProjektVideoReader(video);
    if (!reader)
        return;
    VideoReaderInfo info;
    // A reader that gives no information is treated as kind 0, a movie.
    uint32_t const kind = reader->GetInfo(info) ? info.kind : 0;
    ProjektInfo* project = nullptr;
    // This branch leaves length and channels untouched; only ImportCompressedAudio fills them.
    if (kind == 0 || kind == 2) {
        std::string const target = VideoSoundTarget(videoPath);
        std::error_code ignored;
        std::filesystem::create_directories(GetFolderOfPath(target), ignored);
        if (!target.empty() && ExtractSoundToWave(videoPath, target) == SoundExtraction::Written && result)
            project = OpenProjektFile(target, 0, kOpenWaveFile, 0);
    } else if (kind != kSourceKindNoSound && result) {
        project = ImportCompressedAudio(videoPath, length, channels);
    }
    // A project exists only if result was given, so the store below needs no test of its own.
    if (!project)
        return;
    SaveWaveProjektIfFlagged(project);
    *result = project;
}

bool ConvertToAiff(const std::string& path)
{
    SoundDecoder decoder;
    if (decoder.Open(path) != SoundDecoder::Opened::Sound)
        return false;
    std::filesystem::path const target = std::filesystem::path(GetFolderOfPath(path)) / "Unnamed.aif";
    // The work goes into a temporary file, so an existing "Unnamed.aif" stays as it was until the
    // new one is finished.
    std::filesystem::path const temporary = CreateTemporaryBeside(target);
    if (temporary.empty())
        return false;
    // WriteAiff has closed its file by the time it returns, so the remains can be removed here.
    if (!WriteAiff(decoder, temporary.string())) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return ReplaceWithTemporary(temporary, target);
}

// Null is the result even after a successful conversion, so callers cannot read a failure from it.
ProjektInfo* ImportAiff(const std::string& path)
{
    ConvertToAiff(path);
    return nullptr;
}

} // namespace vistrel
