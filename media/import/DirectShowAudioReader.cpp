/*
 * Turns the decoder's pieces, whatever their size, into fills of the buffer the caller attached.
 * Decoded bytes wait in m_pending, with m_pendingAt marking how far they are handed out, and the
 * decoder is asked again only when they are used up. The order is open, attach, then read; closing
 * forgets the attached buffer, which stays the caller's.
 */
#include "media/import/DirectShowAudioReader.h"

#include <algorithm>
#include <cstring>

namespace vistrel {

int32_t DirectShowAudioReader::OpenAudioFile(const std::string& path)
{
    CloseAudioReader();
    if (m_decoder.Open(path) != SoundDecoder::Opened::Sound)
        return 1;
    uint16_t const channels = uint16_t(m_decoder.Channels());
    uint32_t const rate = uint32_t(m_decoder.Rate());
    m_format = {};
    m_format.wFormatTag = 1;
    m_format.nChannels = channels;
    m_format.nSamplesPerSec = rate;
    m_format.wBitsPerSample = 16;
    // Stereo at 44100 gives 4 bytes a frame and 176400 bytes a second.
    m_format.nBlockAlign = uint16_t(channels * 2);
    m_format.nAvgBytesPerSec = rate * m_format.nBlockAlign;
    int64_t const us = m_decoder.DurationUs();
    m_noDuration = us <= 0;
    // Microseconds become units of 100 ns: 2000000 for two seconds become 20000000.
    m_duration = us > 0 ? us * 10 : 0;
    // Positions in frames where the caller does not ask for another format.
    m_timeFormat = kReaderTimeFrame;
    return 0;
}

int32_t DirectShowAudioReader::GetAudioFormat(AudioReaderFormat* out) const
{
    if (!out)
        return 1;
    out->format = m_format;
    out->hasClock = 0;
    out->duration = m_noDuration ? 0 : m_duration;
    return 0;
}

int32_t DirectShowAudioReader::AttachAudioBuffer(int32_t bytes, uint8_t* buffer, const WAVEFORMATEX& format)
{
    if (!m_decoder.IsOpen() || !buffer || bytes <= 0 || format.nChannels != m_format.nChannels
        || format.nSamplesPerSec != m_format.nSamplesPerSec || format.wBitsPerSample != m_format.wBitsPerSample)
        return 1;
    m_buffer = buffer;
    // Whole frames only: a frame is never split between two reads.
    m_bufferBytes = bytes - bytes % std::max<int32_t>(1, m_format.nBlockAlign);
    // With 4-byte frames 5001 bytes are used as 5000, while a buffer of 3 bytes holds no frame and
    // is refused.
    return m_bufferBytes > 0 ? 0 : 1;
}

int32_t DirectShowAudioReader::ReadAudioBuffer(int32_t* delivered)
{
    if (delivered)
        *delivered = 0;
    if (!m_decoder.IsOpen() || !m_buffer)
        return 1;
    int32_t filled = 0;
    while (filled < m_bufferBytes) {
        // The end mark is looked at only when nothing is pending, so bytes that arrive together
        // with the last step are still delivered. A step that yields no bytes and no end simply
        // leads to another one.
        if (m_pendingAt >= m_pending.size()) {
            if (m_ended)
                break;
            m_pending.clear();
            m_pendingAt = 0;
            SoundDecoder::Step const step = m_decoder.Decode(m_pending);
            if (step == SoundDecoder::Step::Failed || step == SoundDecoder::Step::End)
                m_ended = true;
            continue;
        }
        size_t const take = std::min(m_pending.size() - m_pendingAt, size_t(m_bufferBytes - filled));
        std::memcpy(m_buffer + filled, m_pending.data() + m_pendingAt, take);
        m_pendingAt += take;
        filled += int32_t(take);
    }
    // A partly filled last buffer still counts as a success; the end is reported by the read after
    // it.
    if (filled == 0)
        return 1;
    std::memset(m_buffer + filled, 0, size_t(m_bufferBytes - filled));
    // Only delivered frames move the position, not the zeros that pad the buffer.
    m_framesRead += filled / std::max<int32_t>(1, m_format.nBlockAlign);
    if (delivered)
        *delivered = filled;
    return 0;
}

int32_t DirectShowAudioReader::SetReaderTimeFormat(int32_t format)
{
    if (format != kReaderTimeMedia && format != kReaderTimeFrame)
        return 1;
    m_timeFormat = format;
    return 0;
}

int64_t DirectShowAudioReader::FromFrames(int64_t frames) const
{
    if (m_timeFormat == kReaderTimeFrame || m_format.nSamplesPerSec == 0)
        return frames;
    // 88200 frames at 44100 give 20000000 units, two seconds.
    return frames * 10000000 / int64_t(m_format.nSamplesPerSec);
}

int64_t DirectShowAudioReader::CurrentPosition() const { return FromFrames(m_framesRead); }

int64_t DirectShowAudioReader::StopPosition() const
{
    if (m_timeFormat == kReaderTimeMedia)
        return m_duration;
    return m_duration * int64_t(m_format.nSamplesPerSec) / 10000000;
}

// The time format is the one setting left alone here; OpenAudioFile puts it back to frames.
void DirectShowAudioReader::CloseAudioReader()
{
    m_decoder.Close();
    m_format = {};
    m_duration = 0;
    m_noDuration = true;
    m_buffer = nullptr;
    m_bufferBytes = 0;
    m_pending.clear();
    m_pendingAt = 0;
    m_framesRead = 0;
    m_ended = false;
}

} // namespace vistrel
