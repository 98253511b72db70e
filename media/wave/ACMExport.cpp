/*
 * Encodes blocks of 16-bit PCM into a wave file of a chosen format through libavcodec. Configure
 * sets the target format, from the dialog or from a stored format block, and has to come before
 * Open, which builds the encoder, the resampler and the sample queue and writes a provisional
 * header to a temporary file. WriteAudio converts a block and queues it, EncodeFrames cuts the
 * queue into encoder frames, and Drain writes the resulting packets. Close empties these stages in
 * the same order, completes the header and then replaces the destination with the temporary file.
 */
#include "media/wave/ACMExport.h"

#include "media/wave/ACMCodecDlg.h"
#include "media/wave/WaveCodecs.h"
#include "controls/dialogs/DialogRun.h"
#include "platform/AtomicWrite.h"
#include "platform/ByteOrder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libswresample/swresample.h>
}

#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace vistrel {

CACMExport* CreateACMExporter() { return new CACMExport(); }

win::HRESULT GetACMExportFileName(CACMExport* exporter, std::string* name)
{
    if (!exporter || !name)
        return win::E_FAIL;
    *name = exporter->FileName();
    return win::S_OK;
}

CACMExport::~CACMExport()
{
    FreeCodec();
    if (m_file)
        std::fclose(m_file);
    // A name still set here belongs to an export that Close did not finish. Its partial file is
    // removed; the destination is untouched, since only Close replaces it.
    if (!m_temporaryName.empty()) {
        std::error_code error;
        std::filesystem::remove(m_temporaryName, error);
    }
}

// Works on a half-built state too, which Open's error exits need. The first two calls accept null
// and reset the pointer themselves; the queue's pointer is reset by hand.
void CACMExport::FreeCodec()
{
    avcodec_free_context(&m_encoder);
    swr_free(&m_resampler);
    if (m_fifo)
        av_audio_fifo_free(m_fifo);
    m_fifo = nullptr;
}

win::HRESULT CACMExport::Configure(void* context, int32_t contextSize, int32_t silent, int32_t, ExportSettingsBlob* settings)
{
    if (!silent) {
        CACMCodec dialog(this, nullptr);
        dialog.InitDialog();
        if (RunDialog(dialog) == QDialog::Accepted && settings && settings->data && settings->size > 0) {
            std::string const& text = dialog.Description();
            // Cut to leave room for the closing zero: a block of 64 bytes takes at most 63
            // characters.
            size_t const n = std::min(text.size(), size_t(settings->size) - 1);
            std::memcpy(settings->data, text.data(), n);
            static_cast<char*>(settings->data)[n] = 0;
        }
        // 1 means that no format has been chosen in the dialog; a choice made earlier in it stays
        // in force when the user cancels.
        return m_codecChosen ? win::S_OK : 1;
    }
    if (!context || contextSize < int32_t(sizeof(WAVEFORMATEX)) - 2)
        return win::E_FAIL;
    // Read byte by byte as little-endian, so neither the alignment of the block nor the padding of
    // the structure matters.
    const auto* bytes = static_cast<const uint8_t*>(context);
    WAVEFORMATEX target;
    target.wFormatTag = LoadLe16(bytes);
    target.nChannels = LoadLe16(bytes + 2);
    target.nSamplesPerSec = LoadLe32(bytes + 4);
    target.nAvgBytesPerSec = LoadLe32(bytes + 8);
    target.nBlockAlign = LoadLe16(bytes + 12);
    target.wBitsPerSample = LoadLe16(bytes + 14);
    target.cbSize = contextSize >= 18 ? LoadLe16(bytes + 16) : 0;
    // The declared size is held to 256 and to the bytes present after the 18 fixed ones: with
    // cbSize 32, a block of 50 bytes gives 32 and one of 30 bytes gives 12. PCM carries none.
    uint16_t const extra = target.wFormatTag == kWaveFormatPcm
        ? 0
        : uint16_t(std::min<int32_t>({ target.cbSize, 256, std::max(contextSize - 18, 0) }));
    target.cbSize = extra;
    m_target = target;
    m_targetExtra.assign(bytes + 18, bytes + 18 + extra);
    m_targetSet = true;
    m_codecChosen = false;
    return win::S_OK;
}

// Called from the dialog's accept while Configure waits in RunDialog. Extra bytes of an earlier
// format are dropped, as they do not describe this one; WriteHeader takes the encoder's own.
void CACMExport::ChooseFormat(const WAVEFORMATEX& format)
{
    m_target = format;
    m_target.cbSize = 0;
    m_targetExtra.clear();
    m_targetSet = true;
    m_codecChosen = true;
}

win::HRESULT CACMExport::SetAudioFormat(const WAVEFORMATEX* format, int32_t)
{
    // Null keeps the former source format. Whether the format is usable is checked in Open.
    if (format)
        m_source = *format;
    return win::S_OK;
}

win::HRESULT CACMExport::GetFormats(ExportVideoInfo* info, void* audioFormat, ExportSettingsBlob*)
{
    if (info) {
        const WaveCodec* codec = m_targetSet ? FindWaveCodec(m_target) : nullptr;
        info->outputKind = 0;
        info->outputFlags = 0;
        info->frameRect = { 0, 0, 320, 240 };
        info->framesPerSecond = 5.0;
        if (codec && m_target.wFormatTag != kWaveFormatPcm) {
            // Bytes per second times 8 / 1000 is a division by 125: 16000 gives 128. The mask
            // keeps 29 bits, so that the rate in bits still fits 32.
            int32_t const kbps = int32_t((m_target.nAvgBytesPerSec & 0x1FFFFFFFu) / 125);
            info->descriptor = 96;
            std::snprintf(info->description, sizeof info->description, "%s  %dkbs", codec->description.c_str(), kbps);
            info->bitRate = kbps;
        } else {
            info->descriptor = 32;
            std::snprintf(info->description, sizeof info->description, "uncompressed");
        }
    }
    if (audioFormat) {
        // The caller's buffer needs room for 20 bytes: the 18 fixed ones and up to two of the
        // extra data, zero where there are none.
        uint8_t bytes[20] = {};
        StoreLe16(bytes, m_target.wFormatTag);
        StoreLe16(bytes + 2, m_target.nChannels);
        StoreLe32(bytes + 4, m_target.nSamplesPerSec);
        StoreLe32(bytes + 8, m_target.nAvgBytesPerSec);
        StoreLe16(bytes + 12, m_target.nBlockAlign);
        StoreLe16(bytes + 14, m_target.wBitsPerSample);
        StoreLe16(bytes + 16, m_target.cbSize);
        if (!m_targetExtra.empty())
            std::memcpy(bytes + 18, m_targetExtra.data(), std::min<size_t>(2, m_targetExtra.size()));
        std::memcpy(audioFormat, bytes, 20);
    }
    return win::S_OK;
}

// Runs in Open with a sample count of 0 and again in Close over the same bytes. The header must
// have the same length both times, or the second would overwrite encoded data or leave a gap. The
// RIFF and data sizes stay 0 here; Close stores them afterwards.
bool CACMExport::WriteHeader()
{
    std::vector<uint8_t> extra = m_targetExtra;
    // Codec data from the opened encoder replaces the configured bytes, because a decoder needs
    // the data that matches this very stream.
    if (m_encoder && m_encoder->extradata_size > 0 && m_target.wFormatTag != kWaveFormatPcm)
        extra.assign(m_encoder->extradata, m_encoder->extradata + std::min(m_encoder->extradata_size, 256));
    if (m_target.wFormatTag == kWaveFormatPcm)
        extra.clear();
    // The size stored in the chunk leaves out the pad byte. With 5 extra bytes it is 23 plus 1
    // pad, "fact" starts at 44, and the samples start at 64; for PCM they start at 58.
    uint32_t const fmtBytes = 18 + uint32_t(extra.size());
    uint32_t const fmtPad = fmtBytes % 2; // chunks start on even offsets
    std::vector<uint8_t> h(12 + 8 + fmtBytes + fmtPad + 8 + 4 + 8);
    std::memcpy(&h[0], "RIFF", 4);
    std::memcpy(&h[8], "WAVE", 4);
    std::memcpy(&h[12], "fmt ", 4);
    StoreLe32(&h[16], fmtBytes);
    uint8_t* f = &h[20];
    StoreLe16(f, m_target.wFormatTag);
    StoreLe16(f + 2, m_target.nChannels);
    StoreLe32(f + 4, m_target.nSamplesPerSec);
    StoreLe32(f + 8, m_target.nAvgBytesPerSec);
    StoreLe16(f + 12, m_target.nBlockAlign);
    StoreLe16(f + 14, m_target.wBitsPerSample);
    StoreLe16(f + 16, uint16_t(extra.size()));
    if (!extra.empty())
        std::memcpy(f + 18, extra.data(), extra.size());
    size_t at = 20 + fmtBytes + fmtPad;
    std::memcpy(&h[at], "fact", 4);
    StoreLe32(&h[at + 4], 4);
    m_factAt = at + 8;
    StoreLe32(&h[at + 8], uint32_t(std::min<uint64_t>(m_sampleCount, UINT32_MAX)));
    at += 12;
    std::memcpy(&h[at], "data", 4);
    m_dataStart = at + 8;
    // Writing from offset 0 leaves the position at m_dataStart, where the first packet then goes.
    return std::fseek(m_file, 0, SEEK_SET) == 0 && std::fwrite(h.data(), 1, h.size(), m_file) == h.size();
}

win::HRESULT CACMExport::Open(const char* fileName, const win::BITMAPINFOHEADER*, int64_t,
                              const WAVEFORMATEX* audioFormat, int32_t)
{
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    FreeCodec();
    m_sampleCount = 0;
    m_failed = false;
    if (audioFormat)
        m_source = *audioFormat;
    // The resampler is set up for 16-bit input and WriteAudio takes int16_t samples, so no other
    // source format can pass.
    if (!fileName || !m_targetSet || m_source.wFormatTag != kWaveFormatPcm || m_source.wBitsPerSample != 16
        || m_source.nChannels == 0 || m_source.nSamplesPerSec == 0)
        return win::E_FAIL;
    const WaveCodec* codec = FindWaveCodec(m_target);
    if (!codec)
        return win::E_FAIL;
    m_encoder = avcodec_alloc_context3(codec->codec);
    if (!m_encoder)
        return win::E_OUTOFMEMORY;
    m_encoder->sample_rate = int(m_target.nSamplesPerSec);
    av_channel_layout_default(&m_encoder->ch_layout, m_target.nChannels);
    // The encoder's first listed sample format is taken, and the resampler converts to it; an
    // encoder without a list gets 16-bit samples.
    m_encoder->sample_fmt = codec->codec->sample_fmts ? codec->codec->sample_fmts[0] : AV_SAMPLE_FMT_S16;
    m_encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER; // codec data goes into "fmt ", not the stream
    // Codecs with a fixed number of bits per sample have a rate that follows from it; only the
    // others are given one, here in bits: 16000 bytes per second become 128000.
    if (av_get_bits_per_sample(codec->codec->id) == 0 && m_target.nAvgBytesPerSec > 0)
        m_encoder->bit_rate = int64_t(m_target.nAvgBytesPerSec) * 8;
    AVChannelLayout sourceLayout;
    av_channel_layout_default(&sourceLayout, m_source.nChannels);
    if (avcodec_open2(m_encoder, codec->codec, nullptr) != 0
        || swr_alloc_set_opts2(&m_resampler, &m_encoder->ch_layout, m_encoder->sample_fmt, m_encoder->sample_rate,
               &sourceLayout, AV_SAMPLE_FMT_S16, int(m_source.nSamplesPerSec), 0, nullptr)
            != 0
        || swr_init(m_resampler) != 0) {
        FreeCodec();
        return win::E_FAIL;
    }
    m_fifo = av_audio_fifo_alloc(m_encoder->sample_fmt, m_encoder->ch_layout.nb_channels, 4096);
    // A frame size of 0 means that the encoder takes any number of samples, as PCM does; blocks of
    // 4096 are used then.
    m_frameSize = m_encoder->frame_size > 0 ? m_encoder->frame_size : 4096;
    // Opening the encoder may settle on other values than those asked for. They are copied back
    // before WriteHeader, so that the header describes the real stream.
    if (m_encoder->block_align > 0)
        m_target.nBlockAlign = uint16_t(m_encoder->block_align);
    if (m_encoder->bit_rate > 0 && av_get_bits_per_sample(codec->codec->id) == 0)
        m_target.nAvgBytesPerSec = uint32_t(m_encoder->bit_rate / 8);
    std::filesystem::path temporary;
    int const descriptor = CreateOpenTemporaryBeside(fileName, &temporary);
    if (descriptor < 0 || !m_fifo) {
        if (descriptor >= 0)
            ::close(descriptor);
        FreeCodec();
        return win::E_FAIL;
    }
    m_file = ::fdopen(descriptor, "w+b");
    m_temporaryName = temporary;
    m_fileName = fileName;
    if (!m_file || !WriteHeader()) {
        // Once fdopen succeeds the stream owns the descriptor, and fclose closes both; only after
        // its failure is the descriptor closed directly.
        if (m_file)
            std::fclose(m_file);
        else
            ::close(descriptor);
        m_file = nullptr;
        std::error_code error;
        std::filesystem::remove(m_temporaryName, error);
        m_temporaryName.clear();
        FreeCodec();
        return win::E_FAIL;
    }
    return win::S_OK;
}

// Writes the packets that are ready. EAGAIN (more input wanted) and EOF (fully flushed) are the
// normal ends. After a failed write the loop still empties the encoder, and the result is false.
// The argument changes nothing: the null frame that Close sends beforehand starts the flush.
bool CACMExport::Drain(bool flush)
{
    AVPacket* packet = av_packet_alloc();
    if (!packet)
        return false;
    bool ok = true;
    for (;;) {
        int const got = avcodec_receive_packet(m_encoder, packet);
        if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
            break;
        if (got < 0) {
            ok = false;
            break;
        }
        if (packet->size > 0)
            ok = std::fwrite(packet->data, 1, size_t(packet->size), m_file) == size_t(packet->size) && ok;
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    (void)flush;
    return ok;
}

// Encodes whole frames and leaves the rest queued for the next call; with flush the rest goes out
// too. With frames of 1024 and 2500 queued samples, two frames go out and 452 samples stay, or
// form a third frame on flush.
bool CACMExport::EncodeFrames(bool flush)
{
    bool const smallLast = (m_encoder->codec->capabilities
                               & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE))
        || m_encoder->frame_size == 0;
    while (av_audio_fifo_size(m_fifo) >= m_frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        int const available = std::min(av_audio_fifo_size(m_fifo), m_frameSize);
        AVFrame* frame = av_frame_alloc();
        if (!frame)
            return false;
        // An encoder that cannot take a short last frame gets a full one. Sample count, format and
        // layout must be set before av_frame_get_buffer, which sizes the buffer by them.
        frame->nb_samples = smallLast ? available : m_frameSize;
        frame->format = m_encoder->sample_fmt;
        frame->sample_rate = m_encoder->sample_rate;
        av_channel_layout_copy(&frame->ch_layout, &m_encoder->ch_layout);
        bool ok = av_frame_get_buffer(frame, 0) == 0;
        if (ok) {
            // Silence first, so that whatever the queue does not fill in a padded last frame is
            // silent.
            av_samples_set_silence(frame->extended_data, 0, frame->nb_samples, m_encoder->ch_layout.nb_channels,
                m_encoder->sample_fmt);
            ok = av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(frame->extended_data), available) == available
                && avcodec_send_frame(m_encoder, frame) == 0 && Drain(false);
        }
        // Counts the queued samples without the padding, so that the "fact" chunk gives the length
        // of the sound itself.
        m_sampleCount += uint64_t(available);
        av_frame_free(&frame);
        if (!ok)
            return false;
    }
    return true;
}

// Blocks are appended in the order of the calls; the position argument is not used. Without an
// open file they are accepted and dropped.
win::HRESULT CACMExport::WriteAudio(int32_t timeFormat, int64_t, const int16_t* samples, int32_t sampleCount,
                                    int32_t* bytesWritten)
{
    if (timeFormat != kTimeFormatFrameOrSample)
        return win::E_FAIL;
    if (!m_file || !m_encoder)
        return win::S_OK;
    // Reports source bytes, not encoded ones: 1000 samples at a block align of 4 give 4000.
    if (bytesWritten)
        *bytesWritten = sampleCount * m_source.nBlockAlign;
    if (!samples || sampleCount <= 0)
        return win::S_OK;
    // An upper bound that includes samples held back from earlier calls; a higher target rate also
    // yields more samples than went in.
    int const room = swr_get_out_samples(m_resampler, sampleCount);
    uint8_t** converted = nullptr;
    if (room < 0
        || av_samples_alloc_array_and_samples(&converted, nullptr, m_encoder->ch_layout.nb_channels, std::max(room, 1),
               m_encoder->sample_fmt, 0)
            < 0)
        return win::E_OUTOFMEMORY;
    // The source samples are interleaved, so one plane pointer serves any number of channels.
    const uint8_t* in[1] = { reinterpret_cast<const uint8_t*>(samples) };
    int const made = swr_convert(m_resampler, converted, room, in, sampleCount);
    bool ok = made >= 0 && av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(converted), made) == made
        && EncodeFrames(false);
    // The first pointer owns the memory of all the planes; the pointer array is a separate
    // allocation.
    av_freep(&converted[0]);
    av_freep(&converted);
    // Remembered for Close, which then discards the file even if later blocks succeed.
    if (!ok)
        m_failed = true;
    return ok ? win::S_OK : win::E_FAIL;
}

win::HRESULT CACMExport::Close()
{
    if (!m_file)
        return win::S_OK;
    bool ok = !m_failed;
    // What the resampler still holds, then the encoder's last frames.
    uint8_t** tail = nullptr;
    int const room = std::max(swr_get_out_samples(m_resampler, 0), 1);
    if (av_samples_alloc_array_and_samples(&tail, nullptr, m_encoder->ch_layout.nb_channels, room,
            m_encoder->sample_fmt, 0)
        >= 0) {
        // Null input makes the resampler give out the samples it kept back for its filter.
        int const made = swr_convert(m_resampler, tail, room, nullptr, 0);
        if (made > 0)
            av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(tail), made);
        av_freep(&tail[0]);
        av_freep(&tail);
    }
    // The call stands before "&& ok" so that it runs even after an earlier failure. The queue must
    // be empty before the null frame below, after which the encoder takes no more input.
    ok = EncodeFrames(true) && ok;
    ok = avcodec_send_frame(m_encoder, nullptr) == 0 && Drain(true) && ok;
    std::fflush(m_file);
    // Measured before the header is rewritten, which moves the file position.
    long const end = std::ftell(m_file);
    uint64_t const dataBytes = end > 0 && uint64_t(end) > m_dataStart ? uint64_t(end) - m_dataStart : 0;
    ok = WriteHeader() && ok;
    uint8_t size[4];
    // An odd data chunk gets its pad byte.
    if (dataBytes % 2) {
        std::fseek(m_file, 0, SEEK_END);
        ok = std::fputc(0, m_file) != EOF && ok;
    }
    // The data size leaves out the pad byte; its field is the four bytes just before the samples.
    StoreLe32(size, uint32_t(std::min<uint64_t>(dataBytes, UINT32_MAX)));
    ok = std::fseek(m_file, long(m_dataStart - 4), SEEK_SET) == 0 && std::fwrite(size, 1, 4, m_file) == 4 && ok;
    // The RIFF size is the whole file less its first 8 bytes, pad byte included: with samples from
    // 58 and 1001 data bytes it is 50 + 1001 + 1 = 1052.
    StoreLe32(size, uint32_t(std::min<uint64_t>(m_dataStart - 8 + dataBytes + dataBytes % 2, UINT32_MAX)));
    ok = std::fseek(m_file, 4, SEEK_SET) == 0 && std::fwrite(size, 1, 4, m_file) == 4 && ok;
    // Closing writes out what is still buffered, so a full disk may show only here; the result
    // counts before the destination is replaced.
    ok = std::fclose(m_file) == 0 && ok;
    m_file = nullptr;
    FreeCodec();
    if (ok)
        ok = ReplaceWithTemporary(m_temporaryName, m_fileName);
    else {
        std::error_code error;
        std::filesystem::remove(m_temporaryName, error);
    }
    m_temporaryName.clear();
    return ok ? win::S_OK : win::E_FAIL;
}

} // namespace vistrel
