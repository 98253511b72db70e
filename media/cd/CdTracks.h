#pragma once
// The program's side of audio-CD copying: the lines of the track list, the
// selection summary with the bytes a copy needs, the copier's error codes
// and their messages, the wave writer that a copy fills and the copy of one
// track without dialogs.
//
// Thread: the user-interface thread.

#include "platform/cd/CdDrive.h"

#include <cstdint>
#include <cstdio>
#include <string>

namespace vistrel {

/// Error codes of the copier (0: success).
constexpr int32_t kCdErrorUnknownDrive = 1;
constexpr int32_t kCdErrorNotReady = 2;
constexpr int32_t kCdErrorReadError = 11;
constexpr int32_t kCdErrorGeneral = 12;
constexpr int32_t kCdErrorNoCd = 14;
constexpr int32_t kCdErrorDriveNotFound = 256;
constexpr int32_t kCdErrorNoMemory = 257;
constexpr int32_t kCdErrorInternal = 258;
constexpr int32_t kCdErrorUserAbort = 260;

/// The message of a copier error code; empty for codes without one.
std::string CdCopyErrorText(int32_t code);
/// Shows the message of `code` (nothing for codes without one).
void ShowCopyError(int32_t code);

/// One line of the track list: number, start, length (minutes and seconds
/// of 75 frames), "Audio" or "Data", the copy flag "Yes" or "No", each
/// followed by a tab.
std::string CdTrackLine(const cd::TrackInfo& track);
/// Bytes of a copy of `frames` frames: whole seconds x 176400, plus 1/128
/// of that for the wave file's own needs.
int64_t CdRequiredBytes(int64_t frames);
/// The text of the selection summary.
std::string CdSelectionSummary(int64_t tracks, int64_t frames, int64_t bytes);

/// The wave writer of a copy: a 16-bit stereo 44100 Hz RIFF WAVE file whose
/// byte count grows with every copied byte; the destructor completes and
/// closes it.
class CHDSave {
public:
    explicit CHDSave(const std::string& path);
    ~CHDSave();
    CHDSave(const CHDSave&) = delete;
    CHDSave& operator=(const CHDSave&) = delete;
    /// 0, or nonzero when the file cannot be created or written.
    int32_t Lasterror() const { return m_error; }
    bool Write(const void* data, int64_t bytes);
    int64_t Bytes() const { return m_bytes; }
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
    std::FILE* m_file = nullptr;
    int64_t m_bytes = 0;
    int32_t m_error = 0;
};

/// The copier of one track: reads `length` frames from `start` of the disc
/// into the writer, calling its callbacks on the way. A derived copier
/// shows them.
class CDAC {
public:
    CDAC(cd::Disc* disc, CHDSave* writer, int32_t start, int32_t length);
    virtual ~CDAC() = default;
    /// Copies synchronously; Lasterror() afterwards.
    void Copy();
    int32_t Lasterror() const { return m_error; }
    /// Ends a copy in progress; it reports code 260 (user abort).
    void StopCopy() { m_stop = true; }

protected:
    virtual void CopyBegins() { }
    virtual void Progress(float /*percent*/) { }
    virtual void ReadingOn() { }
    virtual void ReadingOff() { }
    virtual void SynchronizingOn() { }
    virtual void SynchronizingOff() { }
    virtual void WritingOn() { }
    virtual void WritingOff() { }
    virtual void SynchronizationError() { }
    virtual void WriteBufferUnderrun() { }
    virtual void ReadAgain(int32_t /*sector*/, int32_t /*count*/) { }
    virtual void Skipped(int32_t /*sector*/, int32_t /*count*/) { }
    virtual void CopyEnds() { }
    virtual void OnIdle() { }

private:
    cd::Disc* m_disc;
    CHDSave* m_writer;
    int32_t m_start;
    int32_t m_length;
    int32_t m_error = 0;
    bool m_stop = false;
};

/// Copies track `trackNumber` of the drive or image `source` into
/// `writer` with a copy window: the copier's error code (0 = success).
int32_t CopyCdTrack(const std::string& source, int32_t trackNumber, CHDSave& writer);

} // namespace vistrel
