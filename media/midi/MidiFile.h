#pragma once
// Standard MIDI Files ("MThd" header, "MTrk" tracks, variable-length delta
// times), read and written event by event. A reader keeps one position per
// track so that tracks can be read alternately; a writer appends tracks one
// after another and patches each track's length when the next begins.
//
// Events: a channel or system status with its data bytes; status 0 is a
// tempo event (the three tempo bytes, microseconds per quarter note, in
// data 1 to 3); a system-exclusive message travels as a run of status-0xF0
// events: data 1 = 0xF0 opens it (with the message's delta), each further
// event carries one byte in data 1 (delta 0), data 1 = 0xF7 closes it.
//
// Thread: any, one handle per thread.

#include <cstdint>
#include <cstdio>
#include <vector>

namespace vistrel {

struct MidiFileEvent {
    int32_t delta = 0; ///< ticks since the previous event of the track
    uint8_t status = 0;
    uint8_t data1 = 0;
    uint8_t data2 = 0;
    uint8_t data3 = 0;
};

/// Data bytes that follow a status byte (one table for reading and writing).
int MidiDataBytes(uint8_t status);

struct MidiFileTrack {
    uint32_t length = 0; ///< bytes of the chunk
    int64_t start = 0; ///< file offset of the chunk's first data byte
    int64_t next = 0; ///< file offset of the next byte
    uint8_t runningStatus = 0;
    std::vector<uint8_t> buffer; ///< 8192 bytes read ahead
    size_t bufferPosition = 0;
    size_t bufferLeft = 0;
    uint32_t sysexLeft = 0; ///< bytes of a system-exclusive message still to come
    bool inSysex = false;
    int32_t pendingDelta = 0; ///< delta of skipped events for the next event
    bool ended = false;
    bool found = false; ///< its "MTrk" chunk was found
};

struct MidiFile {
    char mode = 0; ///< 'r' or 'w'
    std::FILE* file = nullptr;
    int32_t format = 0;
    uint32_t trackCount = 0; ///< reading: the track chunks the file holds
    uint32_t declaredTracks = 0; ///< reading: the track count its header declares
    uint32_t division = 0; ///< ticks per quarter note
    // Reading.
    std::vector<MidiFileTrack> tracks;
    int32_t currentTrack = 0;
    // Writing.
    int32_t writeTrack = -1; ///< -1 before the first track is begun
    int64_t trackHeaderAt = 0; ///< file offset of the current "MTrk" header
    uint32_t trackBytes = 0;
    uint8_t writtenStatus = 0;
    std::vector<uint8_t> sysex; ///< the system-exclusive message being gathered
};

/// Mode 'r': opens an existing file, reads its header and prepares its
/// tracks; gives the count of track chunks it holds (when it holds fewer
/// than its header declares, `declaredTracks` tells: a damaged file, read
/// as far as it goes), and the format through `format` (format 2 as 1). Refuses (-1) a file without a header, a header shorter than 6
/// bytes, a division of 0 ticks and a time-code division of a frame rate
/// other than 24, 25, 29 or 30. Mode 'w': creates the file with `*format`,
/// division 480 and a provisional header; gives 0. -1 on any failure, with
/// `*handle` null.
int MidiFileOpen(MidiFile** handle, const char* path, int32_t* format, char mode);
/// Frees a reader; a writer with a track begun gets its end of track, the
/// track's length and the final header. Closes the file.
void MidiFileClose(MidiFile* handle);
/// Finds every track chunk and puts each track back to its start.
void MidiFileRewind(MidiFile* handle);
/// Reads up to `n` events of `track`; tempo events are read but neither
/// stored nor counted, their delta going to the next stored event. 0 at the
/// end of the track, for a writer or for a track the file does not have.
int MidiFileReadEvents(MidiFile* handle, int track, MidiFileEvent* events, int n);
uint32_t MidiFileGetDivision(const MidiFile* handle);
/// Writer only; 0 for a reader.
uint32_t MidiFileSetDivision(MidiFile* handle, uint32_t division);
/// Writes `n` events to `track`; gives `n` (0 for a reader or n = 0).
int MidiFileWriteEvents(MidiFile* handle, int track, const MidiFileEvent* events, int n);
/// Writes one meta event of `type` with the length its type gives; -1 when
/// fewer bytes than asked were written, else 0.
int MidiFileWriteMeta(MidiFile* handle, int track, uint8_t type, const void* data, int32_t delta);

} // namespace vistrel
