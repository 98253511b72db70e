/*
 * Reads and writes Standard MIDI Files as a stream of small events. For reading, MidiFileOpen
 * checks the header and counts the track chunks, MidiFileRewind locates them, and
 * MidiFileReadEvents decodes one track through its own buffer and offset, although the tracks
 * share one file handle. For writing, events are appended to the current track, and choosing
 * another track finishes the current one. Lengths and header fields known only later are patched
 * in afterwards, so a written file is complete only once MidiFileClose has run. MidiDataBytes
 * serves both directions, which keeps them agreed on event sizes.
 */
#include "media/midi/MidiFile.h"

#include <cstring>
#include <new>

namespace vistrel {

namespace {

    constexpr size_t kBlock = 8192;

    uint32_t Big32(const uint8_t* b) { return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]; }
    uint32_t Big16(const uint8_t* b) { return uint32_t(b[0]) << 8 | b[1]; }

    // The next "name" chunk at or after `from`: its length, with the file
    // positioned after the length field; false when there is none.
    bool FindChunk(std::FILE* file, int64_t from, const char* name, uint32_t* length, int64_t* dataStart)
    {
        // The search compares bytes at every position instead of hopping from chunk to chunk by
        // length, so foreign chunks in between need no handling. The three extra bytes make room
        // for the tail carried over from the previous block.
        std::vector<uint8_t> block(kBlock + 3);
        int64_t at = from;
        size_t carried = 0;
        for (;;) {
            // `at` is the file offset of block[0]; the carried bytes are already in memory, so
            // reading resumes behind them.
            if (std::fseek(file, long(at + int64_t(carried)), SEEK_SET) != 0)
                return false;
            size_t const got = std::fread(block.data() + carried, 1, kBlock, file);
            size_t const have = carried + got;
            for (size_t i = 0; i + 4 <= have; ++i) {
                if (std::memcmp(block.data() + i, name, 4) != 0)
                    continue;
                uint8_t len[4];
                if (std::fseek(file, long(at + int64_t(i) + 4), SEEK_SET) != 0 || std::fread(len, 1, 4, file) != 4)
                    return false;
                *length = Big32(len);
                *dataStart = at + int64_t(i) + 8;
                return true;
            }
            if (got == 0)
                return false;
            // Keep the last three bytes: a name may straddle two blocks.
            carried = have < 3 ? have : 3;
            std::memmove(block.data(), block.data() + have - carried, carried);
            // After a first full block from offset 0, `at` becomes 8189 and three bytes are
            // carried, so the next read starts at 8192 and no byte is skipped.
            at += int64_t(have - carried);
        }
    }

    // One byte of the track; false at its end or on a read error (the track
    // is then ended).
    bool NextByte(MidiFile& f, MidiFileTrack& t, uint8_t* byte)
    {
        if (t.ended)
            return false;
        if (t.bufferLeft == 0) {
            int64_t const end = t.start + int64_t(t.length);
            // The read is capped at the chunk's end so that a track never runs into the next one:
            // a track of 10000 bytes is fetched as 8192 and then 1808. The seek is needed at each
            // refill because another track may have moved the shared file position.
            int64_t const want = std::min<int64_t>(int64_t(kBlock), end - t.next);
            if (want <= 0 || std::fseek(f.file, long(t.next), SEEK_SET) != 0) {
                t.ended = true;
                return false;
            }
            t.buffer.resize(kBlock);
            size_t const got = std::fread(t.buffer.data(), 1, size_t(want), f.file);
            if (got == 0) {
                t.ended = true;
                return false;
            }
            // A short read is not an error yet; the bytes received are used, and the track ends at
            // the refill that brings none.
            t.bufferPosition = 0;
            t.bufferLeft = got;
            t.next += int64_t(got);
        }
        *byte = t.buffer[t.bufferPosition++];
        --t.bufferLeft;
        return true;
    }

    // Seven bits a byte, highest group first, with the top bit set on all but the last: 0x81 0x48
    // gives 1 * 128 + 72 = 200. Four bytes hold at most 0x0FFFFFFF, so the result fits a signed
    // delta.
    bool ReadVarLen(MidiFile& f, MidiFileTrack& t, uint32_t* value)
    {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            uint8_t b = 0;
            if (!NextByte(f, t, &b))
                return false;
            v = (v << 7) | (b & 0x7F);
            if (!(b & 0x80)) {
                *value = v;
                return true;
            }
        }
        // More than four bytes is not a quantity of this format.
        t.ended = true;
        return false;
    }

    bool Skip(MidiFile& f, MidiFileTrack& t, uint32_t count)
    {
        uint8_t b = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (!NextByte(f, t, &b))
                return false;
        return true;
    }

    // One event of the track: 1 stored in `e`, 0 none (end of track).
    int ReadEvent(MidiFile& f, MidiFileTrack& t, MidiFileEvent* e)
    {
        for (;;) {
            if (t.ended)
                return 0;
            uint32_t delta = 0;
            // The message state is kept in the track, so a caller whose event array fills up in
            // mid-message gets the rest on its next call. Message bytes have no delta of their own
            // in the file, hence this test before a delta is read.
            if (t.inSysex) {
                // The message's bytes, one an event, with delta 0.
                uint8_t b = 0;
                if (!NextByte(f, t, &b))
                    return 0;
                --t.sysexLeft;
                *e = { 0, 0xF0, b, 0, 0 };
                if (b == 0xF7 || t.sysexLeft == 0)
                    t.inSysex = false;
                return 1;
            }
            if (!ReadVarLen(f, t, &delta))
                return 0;
            // Adds the time of events that were passed over. With a text event at delta 96 and
            // then a note at delta 24, the note is given 120 and keeps its place in time.
            int32_t const total = int32_t(delta) + t.pendingDelta;
            t.pendingDelta = 0;
            uint8_t b = 0;
            if (!NextByte(f, t, &b))
                return 0;
            if (b == 0xFF) {
                uint8_t type = 0;
                uint32_t length = 0;
                if (!NextByte(f, t, &type) || !ReadVarLen(f, t, &length))
                    return 0;
                if (type == 0x2F) {
                    t.ended = true;
                    return 0;
                }
                if (type == 0x51) {
                    uint8_t tempo[3] = {};
                    // A tempo event shorter than three bytes leaves the missing ones 0, and a
                    // longer one has its surplus skipped, so reading goes on at the next delta
                    // either way. The bytes 07 A1 20 stand for 500000 microseconds, or 120 beats
                    // per minute.
                    for (uint32_t i = 0; i < 3 && i < length; ++i)
                        if (!NextByte(f, t, &tempo[i]))
                            return 0;
                    if (length > 3 && !Skip(f, t, length - 3))
                        return 0;
                    *e = { total, 0x00, tempo[0], tempo[1], tempo[2] };
                    return 1;
                }
                if (!Skip(f, t, length))
                    return 0;
                t.pendingDelta = total;
                continue;
            }
            if (b == 0xF0 || b == 0xF7) {
                uint32_t length = 0;
                if (!ReadVarLen(f, t, &length))
                    return 0;
                // A system-exclusive message cancels running status, so the next channel event
                // must bring its own status byte.
                t.runningStatus = 0;
                if (b == 0xF0) {
                    t.sysexLeft = length;
                    t.inSysex = length > 0;
                    *e = { total, 0xF0, 0xF0, 0, 0 };
                    return 1;
                }
                // An escape packet: its bytes go out like a message's.
                if (length == 0) {
                    t.pendingDelta = total;
                    continue;
                }
                // The first byte is handed out here and not by the branch above, because it has to
                // carry the delta; the others follow with delta 0.
                uint8_t first = 0;
                if (!NextByte(f, t, &first))
                    return 0;
                t.sysexLeft = length - 1;
                t.inSysex = t.sysexLeft > 0;
                *e = { total, 0xF0, first, 0, 0 };
                return 1;
            }
            uint8_t status = t.runningStatus;
            uint8_t data[2] = {};
            int index = 0;
            // Running status: after 90 3C 40, an event that starts with 3E has no status byte. The
            // 3E is then already the first data byte, so only the second one is still to be read.
            if (b & 0x80) {
                status = b;
                t.runningStatus = b;
            } else {
                if (!status) {
                    // A data byte with no status before it: nothing to
                    // give it to.
                    t.pendingDelta = total;
                    continue;
                }
                data[index++] = b;
            }
            int const count = MidiDataBytes(status);
            for (; index < count; ++index)
                if (!NextByte(f, t, &data[index]))
                    return 0;
            *e = { total, status, data[0], data[1], 0 };
            return 1;
        }
    }

    // Counts what goes into the track's data. The chunk header is written without this function
    // because a chunk's length excludes its own eight bytes.
    bool Put(MidiFile& f, const void* bytes, size_t count)
    {
        if (std::fwrite(bytes, 1, count, f.file) != count)
            return false;
        f.trackBytes += uint32_t(count);
        return true;
    }

    bool PutByte(MidiFile& f, uint8_t b) { return Put(f, &b, 1); }

    // Fills the array from its end, since the lowest seven bits come last in the file: 200 puts
    // 0x48 in bytes[4] and 0x81 in bytes[3], and the two are written from there. Five bytes cover
    // any 32-bit value, but ReadVarLen accepts no more than four, so values must stay below
    // 0x10000000.
    bool PutVarLen(MidiFile& f, uint32_t value)
    {
        uint8_t bytes[5];
        int n = 0;
        bytes[4 - n++] = value & 0x7F;
        while ((value >>= 7) != 0)
            bytes[4 - n++] = uint8_t(0x80 | (value & 0x7F));
        return Put(f, bytes + 5 - n, size_t(n));
    }

    // Leaves the file position just behind the patched field; the caller has to seek back to the
    // end before appending.
    void PutBig32At(std::FILE* file, int64_t at, uint32_t value)
    {
        uint8_t const b[4] = { uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value) };
        std::fseek(file, long(at), SEEK_SET);
        std::fwrite(b, 1, 4, file);
    }

    // Run once at opening to reserve the 14 bytes and again at closing, when format, track count
    // and division are final.
    bool WriteHeader(MidiFile& f)
    {
        uint8_t h[14] = { 'M', 'T', 'h', 'd', 0, 0, 0, 6 };
        h[8] = uint8_t(f.format >> 8), h[9] = uint8_t(f.format);
        h[10] = uint8_t(f.trackCount >> 8), h[11] = uint8_t(f.trackCount);
        h[12] = uint8_t(f.division >> 8), h[13] = uint8_t(f.division);
        return std::fseek(f.file, 0, SEEK_SET) == 0 && std::fwrite(h, 1, 14, f.file) == 14;
    }

    // Ends the current track: end of track, then its length.
    void EndTrack(MidiFile& f)
    {
        std::fseek(f.file, 0, SEEK_END);
        uint8_t const end[] = { 0x00, 0xFF, 0x2F, 0x00 };
        // Goes through Put so that its four bytes are in trackBytes before the length is patched.
        // A track with the single event 00 90 3C 40 gets length 8.
        Put(f, end, 4);
        PutBig32At(f.file, f.trackHeaderAt + 4, f.trackBytes);
        std::fseek(f.file, 0, SEEK_END);
    }

    void SelectTrack(MidiFile& f, int track)
    {
        // Finish one track before starting the next: going back to an earlier number does not
        // reopen its chunk but begins a new one.
        if (track == f.writeTrack)
            return;
        if (f.writeTrack >= 0) {
            EndTrack(f);
            // Format 0 allows a single track, so a second one turns the file into format 1
            // whatever was asked at opening.
            f.format = 1;
        }
        std::fseek(f.file, 0, SEEK_END);
        f.trackHeaderAt = std::ftell(f.file);
        uint8_t const header[8] = { 'M', 'T', 'r', 'k', 0, 0, 0, 0 };
        std::fwrite(header, 1, 8, f.file);
        f.writeTrack = track;
        // Running status does not cross chunks; clearing it makes the first channel event of the
        // new track write its status byte.
        f.writtenStatus = 0;
        f.trackBytes = 0;
        ++f.trackCount;
    }

    void WriteEvent(MidiFile& f, const MidiFileEvent& e)
    {
        if (e.status == 0xF0 || e.data1 == 0xF0 || e.data1 == 0xF7) {
            if (e.status == 0xF0 && e.data1 == 0xF0) {
                // The length field comes before the message bytes but is known only at the end, so
                // delta and 0xF0 go out now and the body is gathered in memory. Until the closing
                // event no other event may be written, as it would land between 0xF0 and the
                // length.
                f.sysex.clear();
                f.sysex.reserve(1024);
                PutVarLen(f, uint32_t(e.delta));
                PutByte(f, 0xF0);
                f.writtenStatus = 0;
                return;
            }
            if (e.status == 0xF0 && e.data1 == 0xF7) {
                // The closing 0xF7 counts towards the length, hence the + 1. Gathered bytes 7E 7F
                // 09 01 are written as 05 7E 7F 09 01 F7 behind the 0xF0 already in the file.
                PutVarLen(f, uint32_t(f.sysex.size() + 1));
                if (!f.sysex.empty())
                    Put(f, f.sysex.data(), f.sysex.size());
                PutByte(f, 0xF7);
                f.sysex.clear();
                f.sysex.shrink_to_fit();
                return;
            }
            if (e.status == 0xF0) {
                f.sysex.push_back(e.data1);
                return;
            }
        }
        if (e.status == 0x00) {
            PutVarLen(f, uint32_t(e.delta));
            uint8_t const tempo[] = { 0xFF, 0x51, 0x03, e.data1, e.data2, e.data3 };
            Put(f, tempo, sizeof tempo);
            return;
        }
        PutVarLen(f, uint32_t(e.delta));
        // Leaves out a status equal to the last one written. Events with status 0 have returned
        // above, so a writtenStatus of 0 matches nothing here and forces the byte out.
        if (e.status != f.writtenStatus) {
            PutByte(f, e.status);
            f.writtenStatus = e.status;
        }
        int const count = MidiDataBytes(e.status);
        if (count >= 1)
            PutByte(f, e.data1);
        if (count >= 2)
            PutByte(f, e.data2);
    }

} // namespace

// Channel messages are settled by the high half of the byte, whatever the channel; the 0xF0 group
// needs the full value. Anything else, including a value below 0x80, has no data bytes.
int MidiDataBytes(uint8_t status)
{
    switch (status & 0xF0) {
    case 0x80:
    case 0x90:
    case 0xA0:
    case 0xB0:
    case 0xE0:
        return 2;
    case 0xC0:
    case 0xD0:
        return 1;
    default:
        break;
    }
    switch (status) {
    case 0xF1:
    case 0xF3:
        return 1;
    case 0xF2:
        return 2;
    default:
        return 0;
    }
}

int MidiFileOpen(MidiFile** handle, const char* path, int32_t* format, char mode)
{
    if (!handle)
        return -1;
    *handle = nullptr;
    if (!path || (mode != 'r' && mode != 'w'))
        return -1;
    auto* f = new (std::nothrow) MidiFile;
    if (!f)
        return -1;
    f->mode = mode;
    if (mode == 'w') {
        f->file = std::fopen(path, "w+b");
        f->format = format ? *format : 0;
        f->division = 480;
        if (!f->file || !WriteHeader(*f)) {
            // MidiFileClose copes with a handle that has no file, so each failure path below can
            // use it to release whatever exists so far.
            MidiFileClose(f);
            return -1;
        }
        f->trackCount = 0;
        *handle = f;
        return 0;
    }
    f->file = std::fopen(path, "rb");
    uint32_t length = 0;
    int64_t dataStart = 0;
    uint8_t header[6];
    // FindChunk leaves the file right behind the length field, which is why the six header bytes
    // can be read without another seek.
    if (!f->file || !FindChunk(f->file, 0, "MThd", &length, &dataStart) || length < 6
        || std::fread(header, 1, 6, f->file) != 6) {
        MidiFileClose(f);
        return -1;
    }
    f->format = int32_t(Big16(header));
    f->trackCount = Big16(header + 2);
    uint32_t division = Big16(header + 4);
    if (division & 0x8000) {
        // Frames per second (negative) and ticks per frame: the ticks of one
        // quarter note at 120 beats per minute.
        int const fps = -int(int8_t(division >> 8));
        uint32_t const ticksPerFrame = division & 0xFF;
        uint32_t frameMicroseconds = 0;
        switch (fps) {
        case 24: frameMicroseconds = 41667; break;
        case 25: frameMicroseconds = 40000; break;
        case 29: frameMicroseconds = 33367; break;
        case 30: frameMicroseconds = 33333; break;
        default: break;
        }
        // For 25 frames a second and 40 ticks a frame, 40 * 500000 / 40000 gives 500 ticks per
        // quarter note. The division rounds down: 24 frames with 80 ticks gives 959. An unlisted
        // frame rate gives 0 and is refused by the next test.
        division = frameMicroseconds ? uint32_t(uint64_t(ticksPerFrame) * 500000 / frameMicroseconds) : 0;
    }
    // A division of no ticks would divide by zero wherever ticks become time.
    if (division == 0) {
        MidiFileClose(f);
        return -1;
    }
    f->division = division;
    if (f->format == 2)
        f->format = 1;
    // Only the track chunks the file holds take memory: a header may
    // declare up to 65535 of them. The tracks are looked for in order; the
    // first one missing ends the file.
    f->declaredTracks = f->trackCount;
    // Searching from the very start is fine, since the header chunk does not match "MTrk" and any
    // extra header bytes are passed over. Chunks beyond the declared count are left out.
    int64_t from = 0;
    for (uint32_t n = 0; n < f->declaredTracks; ++n) {
        uint32_t trackLength = 0;
        int64_t trackStart = 0;
        if (!FindChunk(f->file, from, "MTrk", &trackLength, &trackStart))
            break;
        f->tracks.emplace_back();
        from = trackStart;
    }
    f->trackCount = uint32_t(f->tracks.size());
    // The loop above only counted the chunks; this second search stores each track's offset and
    // length and makes it readable.
    MidiFileRewind(f);
    if (format)
        *format = f->format;
    *handle = f;
    // Zero is a valid result for a file with a good header and no track chunk, so only a negative
    // value means failure.
    return int(f->trackCount);
}

void MidiFileClose(MidiFile* f)
{
    if (!f)
        return;
    if (f->file && f->mode == 'w') {
        if (f->writeTrack >= 0)
            EndTrack(*f);
        // A division set at any time during writing reaches the file here, together with the
        // number of tracks begun.
        WriteHeader(*f);
    }
    if (f->file)
        std::fclose(f->file);
    delete f;
}

void MidiFileRewind(MidiFile* f)
{
    if (!f || f->mode != 'r')
        return;
    int64_t from = 0;
    for (MidiFileTrack& t : f->tracks) {
        uint32_t length = 0;
        int64_t dataStart = 0;
        t.found = FindChunk(f->file, from, "MTrk", &length, &dataStart);
        t.length = t.found ? length : 0;
        // Each search continues from the data start of the track before it, which keeps the order
        // of `tracks` the order in the file.
        t.start = t.next = dataStart;
        t.runningStatus = 0;
        // With nothing left in the buffer the next byte is fetched from the file again, so old
        // buffer contents need no clearing.
        t.bufferPosition = t.bufferLeft = 0;
        t.sysexLeft = 0;
        t.inSysex = false;
        t.pendingDelta = 0;
        t.ended = !t.found;
        if (t.found)
            from = dataStart;
    }
    f->currentTrack = 0;
}

int MidiFileReadEvents(MidiFile* f, int track, MidiFileEvent* events, int n)
{
    if (!f || f->mode != 'r' || !events || track < 0 || track >= int(f->tracks.size()))
        return 0;
    f->currentTrack = track;
    MidiFileTrack& t = f->tracks[size_t(track)];
    int stored = 0;
    int32_t carried = 0;
    while (stored < n) {
        MidiFileEvent e;
        if (!ReadEvent(*f, t, &e))
            break;
        if (e.status == 0x00) {
            // A tempo event at delta 480 followed by a note at delta 0 gives the note a delta of
            // 480, so dropping the tempo event shifts nothing.
            carried += e.delta;
            continue;
        }
        e.delta += carried;
        carried = 0;
        events[stored++] = e;
    }
    t.pendingDelta += carried;
    return stored;
}

uint32_t MidiFileGetDivision(const MidiFile* f) { return f && f->mode == 'r' ? f->division : 0; }

uint32_t MidiFileSetDivision(MidiFile* f, uint32_t division)
{
    if (!f || f->mode != 'w')
        return 0;
    // Kept in memory until the header is rewritten at closing, so it may be called before or after
    // events are written.
    f->division = division;
    return division;
}

int MidiFileWriteEvents(MidiFile* f, int track, const MidiFileEvent* events, int n)
{
    if (!f || f->mode != 'w' || !events || n <= 0)
        return 0;
    // Comes after the argument checks, so a call with no events does not begin an empty track.
    SelectTrack(*f, track);
    for (int i = 0; i < n; ++i)
        WriteEvent(*f, events[i]);
    return n;
}

int MidiFileWriteMeta(MidiFile* f, int track, uint8_t type, const void* data, int32_t delta)
{
    if (!f || f->mode != 'w')
        return -1;
    SelectTrack(*f, track);
    // Texts and type 0x7F are measured with strlen, so their data must end in a null and stop at
    // the first zero byte. Types with a fixed length need `data` to point to that many bytes, and
    // a type not listed is written with length 0. The end of track is added by EndTrack and need
    // not be sent through here.
    uint32_t length = 0;
    if (type & 0x80)
        length = 0;
    else if (type == 0x00 || type == 0x59)
        length = 2;
    else if ((type >= 0x01 && type <= 0x07) || type == 0x7F)
        length = data ? uint32_t(std::strlen(static_cast<const char*>(data))) : 0;
    else if (type == 0x20)
        length = 1;
    else if (type == 0x51)
        length = 3;
    else if (type == 0x54)
        length = 5;
    else if (type == 0x58)
        length = 4;
    // A meta event interrupts running status, so the next channel event has to write its status
    // byte again.
    f->writtenStatus = 0;
    bool ok = PutVarLen(*f, uint32_t(delta)) && PutByte(*f, 0xFF) && PutByte(*f, type) && PutVarLen(*f, length);
    if (ok && length > 0)
        ok = data && Put(*f, data, length);
    return ok ? 0 : -1;
}

} // namespace vistrel
