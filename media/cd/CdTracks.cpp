/*
 * Copies one audio-CD track into a wave file and supplies the texts and byte counts around it.
 * CopyCdTrack opens the disc, looks up the track and runs a CMyDAC; CDAC::Copy then gives the disc
 * two callbacks, one passing samples to CHDSave::Write, the other turning read events into virtual
 * calls and carrying a stop request back. An error found at construction keeps Copy from starting.
 */
#include "media/cd/CdTracks.h"

#include "editing/TimeFormats.h"
#include "engine/core/Messages.h"
#include "media/cd/CopyWindow.h"
#include "platform/ByteOrder.h"

#include <algorithm>
#include <cinttypes>
#include <cstring>
#include <memory>

namespace vistrel {

namespace {
    constexpr int64_t kBytesPerSecond = 176400;
    constexpr int32_t kHeaderBytes = 44;

    // The RIFF size leaves out its own 8 leading bytes, so it is data + 36: one second of audio
    // gives 176400 and 176436.
    void Header(uint8_t* h, int64_t dataBytes)
    {
        // Both sizes are 32-bit fields; the cap keeps data + 36 from wrapping to a small number.
        auto const data = uint32_t(std::min<int64_t>(dataBytes, int64_t(UINT32_MAX) - kHeaderBytes));
        std::memcpy(h, "RIFF", 4);
        StoreLe32(h + 4, data + kHeaderBytes - 8);
        std::memcpy(h + 8, "WAVEfmt ", 8);
        StoreLe32(h + 16, 16);
        StoreLe16(h + 20, 1);
        StoreLe16(h + 22, 2);
        StoreLe32(h + 24, 44100);
        StoreLe32(h + 28, uint32_t(kBytesPerSecond));
        StoreLe16(h + 32, 4);
        StoreLe16(h + 34, 16);
        std::memcpy(h + 36, "data", 4);
        StoreLe32(h + 40, data);
    }
} // namespace

// CDAC and CopyCdTrack yield only 0, 11, 12, 14, 256 and 260; 0 has no message, so ShowCopyError
// stays silent on success.
std::string CdCopyErrorText(int32_t code)
{
    switch (code) {
    case 1: return "DAC error: Unknown drive !";
    case 2: return "DAC error: Drive not ready !";
    case 3: return "DAC error: Unknown command !";
    case 6: return "DAC error: Positioning error !";
    case 8: return "DAC error: Sector not found !";
    case 11: return "DAC error: Read error !";
    case 12: return "DAC error: General error !";
    case 14: return "DAC error: No CD !";
    case 15: return "DAC error: CD changed!";
    case 256: return "DAC error: Drive not found !";
    case 257: return "DAC error: No memory!";
    case 258: return "DAC error: Internal error!";
    case 259: return "DAC error: ASPI error!";
    case 260: return "User abort!";
    default: return {};
    }
}

void ShowCopyError(int32_t code)
{
    std::string const text = CdCopyErrorText(code);
    if (!text.empty())
        MessageBoxText(text.c_str());
}

std::string CdTrackLine(const cd::TrackInfo& t)
{
    char line[96];
    // 4500 frames make a minute (60 x 75), and a started second is dropped: 20000 frames are 4
    // minutes and 2000 frames, shown as 04:26.
    std::snprintf(line, sizeof line, "%.2d\t %.2d:%.2d \t%.2d:%.2d \t%s%s", int(t.number), int(t.start / 4500),
        int(t.start % 4500 / 75), int(t.length / 4500), int(t.length % 4500 / 75), t.data ? "Data\t" : "Audio\t",
        t.copyFlag ? "Yes\t" : "No\t");
    return line;
}

int64_t CdRequiredBytes(int64_t frames)
{
    // Dividing first drops a started second: 1000 frames count as 13 s, so 2293200 bytes plus
    // 17915 give 2311115.
    int64_t const bytes = frames / cd::kFramesPerSecond * kBytesPerSecond;
    return bytes + bytes / 128;
}

std::string CdSelectionSummary(int64_t tracks, int64_t frames, int64_t bytes)
{
    int64_t const seconds = frames / cd::kFramesPerSecond;
    char text[256];
    std::snprintf(text, sizeof text, "Selected CD tracks: %" PRId64 "\nTotal Time: %2" PRId64 ":%02" PRId64
        "\nRequired memory: %s Bytes", tracks, seconds / 60, seconds % 60, FormatNumberGrouped64(bytes).c_str());
    return text;
}

CHDSave::CHDSave(const std::string& path)
    : m_path(path)
{
    m_file = std::fopen(path.c_str(), "wb");
    uint8_t h[kHeaderBytes] = {};
    Header(h, 0);
    if (!m_file || std::fwrite(h, 1, sizeof h, m_file) != sizeof h)
        m_error = 1;
}

// Replaces the placeholder header from the constructor, which states zero data bytes; the writer
// must therefore be destroyed before the file is read. After a failed or stopped copy the header
// covers the blocks that Write accepted.
CHDSave::~CHDSave()
{
    if (!m_file)
        return;
    uint8_t h[kHeaderBytes] = {};
    Header(h, m_bytes);
    std::fseek(m_file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, m_file);
    std::fclose(m_file);
}

bool CHDSave::Write(const void* data, int64_t bytes)
{
    if (!m_file || m_error)
        return false;
    // A short write sets the error for good: later calls fail at once, and this block stays out of
    // the count.
    if (std::fwrite(data, 1, size_t(bytes), m_file) != size_t(bytes)) {
        m_error = 1;
        return false;
    }
    m_bytes += bytes;
    return true;
}

CDAC::CDAC(cd::Disc* disc, CHDSave* writer, int32_t start, int32_t length)
    : m_disc(disc)
    , m_writer(writer)
    , m_start(start)
    , m_length(length)
{
    if (!disc)
        m_error = kCdErrorDriveNotFound;
    else if (!writer || writer->Lasterror())
        m_error = kCdErrorGeneral;
    else if (!disc->Present())
        m_error = kCdErrorNoCd;
}

void CDAC::Copy()
{
    if (m_error)
        return;
    // Cleared before CopyBegins, since that callback may already call StopCopy and the request
    // must survive.
    m_stop = false;
    CopyBegins();
    bool writing = false;
    auto sink = [&](const int16_t* samples, int32_t frames) {
        if (!writing) {
            WritingOn();
            writing = true;
        }
        // A frame here is one stereo sample pair of 4 bytes, not a disc frame of 1/75 s.
        return m_writer->Write(samples, int64_t(frames) * 4);
    };
    auto events = [&](cd::ReadEvent event, int32_t sector, int32_t count) {
        switch (event) {
        case cd::ReadEvent::Progress:
            // For this event count is the total: sector 150 of 600 gives 25. The lower bound
            // avoids dividing by zero.
            Progress(float(sector) * 100.0f / float(std::max(count, 1)));
            break;
        case cd::ReadEvent::ReadingOn: ReadingOn(); break;
        case cd::ReadEvent::ReadingOff: ReadingOff(); break;
        case cd::ReadEvent::SynchronizingOn: SynchronizingOn(); break;
        case cd::ReadEvent::SynchronizingOff: SynchronizingOff(); break;
        case cd::ReadEvent::SynchronizationError: SynchronizationError(); break;
        case cd::ReadEvent::ReadAgain: ReadAgain(sector, count); break;
        case cd::ReadEvent::Skipped: Skipped(sector, count); break;
        }
        return !m_stop;
    };
    cd::ReadError const result = m_disc->Read(m_start, m_length, sink, events);
    if (writing)
        WritingOff();
    switch (result) {
    case cd::ReadError::None: m_error = 0; break;
    case cd::ReadError::NoDisc: m_error = kCdErrorNoCd; break;
    case cd::ReadError::NotAudio: m_error = kCdErrorReadError; break;
    // The writer's own error tells a file that could not be written (12) from a disc that could
    // not be read (11).
    case cd::ReadError::ReadFailed: m_error = m_writer->Lasterror() ? kCdErrorGeneral : kCdErrorReadError; break;
    case cd::ReadError::Stopped: m_error = kCdErrorUserAbort; break;
    }
    // WritingOff can still call StopCopy after the read has ended; even a complete copy then
    // counts as aborted.
    if (m_stop && m_error == 0)
        m_error = kCdErrorUserAbort;
    CopyEnds();
}

int32_t CopyCdTrack(const std::string& source, int32_t trackNumber, CHDSave& writer)
{
    std::string error;
    std::unique_ptr<cd::Disc> disc = cd::Disc::Open(source, &error);
    if (!disc)
        return kCdErrorDriveNotFound;
    cd::TrackInfo track;
    if (!disc->Track(trackNumber, &track))
        return disc->Present() ? kCdErrorGeneral : kCdErrorNoCd;
    char title[64];
    std::snprintf(title, sizeof title, "Copying CD Track No. %ld", long(trackNumber));
    CMyDAC copier(disc.get(), &writer, track.start, track.length, title);
    if (copier.Lasterror() == 0)
        copier.Copy();
    return copier.Lasterror();
}

} // namespace vistrel
