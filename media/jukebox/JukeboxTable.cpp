/*
 * Builds a jukebox setup as raw chunk bytes in memory and writes it out as a RIFF file through the
 * Windows multimedia I/O calls. NewJukeboxSetup lays the defaults into the byte arrays at fixed
 * offsets, and WriteJukeboxTable then merges the caller's file records into the splits and writes
 * chunk after chunk. Two parts of a split depend on other data and are brought up to date just
 * before writing, so the setup passed in is changed by it. ExportJukeboxTable runs both steps on a
 * fresh setup, and InstallJukeboxTableWriter registers it as a callback.
 */
#include "media/jukebox/JukeboxTable.h"

#include "audio/JukeboxExport.h"
#include "engine/core/FileIO.h"
#include "engine/core/Messages.h"
#include "platform/ByteOrder.h"
#include "platform/win/Mmio.h"

#include <bit>
#include <cstdio>
#include <cstring>

namespace vistrel {

namespace {

    constexpr int32_t kSetupPathCount = 127;
    constexpr size_t kFmfiPathOffset = 1008;
    // Flag set i starts at 280 + 20 * i, so the eight sets WriteSetup reads lie at 280, 300 and so
    // on up to 420.
    constexpr size_t kAviiFlagSets = 280;
    constexpr size_t kFlagSetBytes = 20;

    void PutWord(uint8_t* data, size_t offset, int32_t value) { StoreLe32(data + offset, uint32_t(value)); }

    void PutFloat(uint8_t* data, size_t offset, float value) { StoreLe32(data + offset, std::bit_cast<uint32_t>(value)); }

    void PutDouble(uint8_t* data, size_t offset, double value)
    {
        StoreLe64(data + offset, std::bit_cast<uint64_t>(value));
    }

    // Copies at most room - 1 characters and never writes the last byte of the field, so the
    // buffer must be zeroed beforehand for a long text to end in a null. Both callers clear their
    // arrays first.
    void PutText(uint8_t* data, size_t offset, size_t room, const char* text)
    {
        std::strncpy(reinterpret_cast<char*>(data + offset), text, room - 1);
    }

    std::string SplitName(int32_t k)
    {
        if (k == 16)
            return "Video 1";
        if (k == 17)
            return "Video 2";
        if (k == 20)
            return "AudioTrack";
        char name[24];
        std::snprintf(name, sizeof name, "Sample %d", int(k + 1));
        return name;
    }

    // Starts from an all-zero split, so only the values that differ from zero are set below and
    // anything an earlier setup left is gone. `s` is the setup index and `k` the split index. The
    // offsets are byte positions within each chunk's data and must stay inside the array sizes
    // given in the header.
    void FillSplit(LurixSplit& split, int32_t s, int32_t k)
    {
        int32_t const n = JukeboxSplitKeyNote(k);
        split = LurixSplit {};

        uint8_t* p = split.splt;
        PutWord(p, 12, k % 16);
        PutWord(p, 28, 127);
        PutWord(p, 32, n);
        PutWord(p, 36, n);
        // An identity table: byte 52 holds 0 and byte 179 holds 127, which ends it right before
        // the word at 180.
        for (int i = 0; i < 128; ++i)
            p[52 + i] = uint8_t(i);
        PutWord(p, 180, 1);
        PutText(p, 184, 20, SplitName(k).c_str());
        PutWord(p, 232, 1);
        PutWord(p, 236, 2);
        PutWord(p, 240, k);
        PutWord(p, 244, 1);
        std::memset(p + 248, 1, 5);
        PutWord(p, 292, 4);
        PutWord(p, 300, n);
        PutWord(p, 568, k == 20 ? 4 : 2);
        PutWord(p, 576, 8);
        PutWord(p, 592, 63);
        PutWord(p, 596, k);
        PutWord(p, 600, 24);
        PutWord(p, 608, s);
        PutFloat(p, 624, 120.0f);

        uint8_t* a = split.avii;
        PutWord(a, 0, k);
        PutWord(a, 4, -1);
        PutWord(a, 8, -1);
        PutWord(a, 16, -1);
        PutWord(a, 40, 1);
        PutWord(a, 56, 1000);
        for (int i = 0; i < 8; ++i)
            PutWord(a, 92 + 4 * size_t(i), 1000);
        PutWord(a, 128, 2);
        PutWord(a, 136, 65535);
        PutWord(a, 140, 0x04000000);
        PutWord(a, 148, 0x04000000);
        for (size_t o : { 152, 156, 160, 164 })
            PutWord(a, o, -1);
        PutWord(a, 168, 5);
        PutWord(a, 172, 200);
        PutWord(a, 176, 200);
        for (size_t o : { 180, 188, 196 })
            PutWord(a, o, 255);
        for (int i = 0; i < 8; ++i)
            PutWord(a, 240 + 4 * size_t(i), 1);
        PutWord(a, 272, -1);
        PutWord(a, 440, 4);
        PutWord(a, 460, 4);
        PutWord(a, 480, 20);
        PutWord(a, 500, 2);

        uint8_t* w = split.wavi;
        PutWord(w, 16, 44100);
        PutWord(w, 20, 400);
        PutWord(w, 36, 10);
        PutWord(w, 44, 32767);
        PutWord(w, 48, 5);
        // The usual value wraps at 32: s = 1, k = 3 gives 19, while s = 2, k = 3 gives 35 % 32 =
        // 3. Split 20 takes its own branch, so for s = 0 it gets 8 and not the 4 that 20 % 16
        // would give.
        PutWord(w, 64, k == 20 ? s * 16 + 8 : (s * 16 + k % 16) % 32);
        PutWord(w, 72, 1);
    }

    // One chunk of fixed size: created, written in full, ascended. False
    // (reported) on any failure.
    bool WriteChunk(win::HMMIO file, const char* id, const uint8_t* data, size_t bytes)
    {
        win::MMCKINFO chunk {};
        chunk.ckid = win::MakeFourCC(id);
        // Announcing the final size here means the header is already right when the chunk is
        // ascended, as exactly this many bytes are written.
        chunk.cksize = win::DWORD(bytes);
        if (win::UINT const error = win::mmioCreateChunk(file, &chunk, 0)) {
            ShowMMIOError(error);
            return false;
        }
        if (win::mmioWrite(file, data, int64_t(bytes)) != int64_t(bytes)) {
            MessageBoxText("MyWrite");
            return false;
        }
        if (win::mmioAscend(file, &chunk, 0) != 0) {
            MessageBoxText("Ascend");
            return false;
        }
        return true;
    }

    // The size stays 0 at this point because the group's contents are still to come; ascending
    // fills it in. The caller must therefore keep the same `group` object alive until AscendGroup.
    bool CreateGroup(win::HMMIO file, win::MMCKINFO& group, const char* type, win::UINT flags)
    {
        group.fccType = win::MakeFourCC(type);
        if (win::UINT const error = win::mmioCreateChunk(file, &group, flags)) {
            ShowMMIOError(error);
            return false;
        }
        return true;
    }

    bool AscendGroup(win::HMMIO file, win::MMCKINFO& group)
    {
        if (win::mmioAscend(file, &group, 0) != 0) {
            MessageBoxText("Ascend");
            return false;
        }
        return true;
    }

    bool WriteSetup(win::HMMIO file, CLurixSetup& setup, const uint8_t* records)
    {
        win::MMCKINFO form {};
        if (!CreateGroup(file, form, "MAKE", win::MMIO_CREATERIFF))
            return false;
        // The word carries no project information; 0 keeps the file the same
        // for the same slideshow.
        uint8_t const proj[4] = {};
        if (!WriteChunk(file, "PROJ", proj, sizeof proj))
            return false;
        win::MMCKINFO list {};
        if (!CreateGroup(file, list, "STUP", win::MMIO_CREATELIST))
            return false;
        for (int32_t k = 0; k < kLurixSplitCount; ++k) {
            LurixSplit& split = setup.splits[k];
            // Without records the area is cleared, so a setup written earlier with records does
            // not carry them into this file.
            if (records)
                std::memcpy(split.fmfi, records + size_t(k) * kLurixFmfiBytes, kLurixFmfiBytes);
            else
                std::memset(split.fmfi, 0, kLurixFmfiBytes);
            // SPLT precedes FMFI in the file, yet its first word tells whether the record has a
            // path, so the record has to be in place before this line. A non-zero first path byte
            // gives 1, an empty path 0.
            PutWord(split.splt, 0, split.fmfi[kFmfiPathOffset] != 0 ? 1 : 0);
            if (!WriteChunk(file, "SPLT", split.splt, kLurixSpltBytes))
                return false;
            // Mirrors the first word of each flag set into a packed row: set 0 goes from 280 to
            // 204, set 7 from 420 to 232. It must run before AVII is written, or the row would
            // hold stale values.
            for (size_t i = 0; i < 8; ++i)
                std::memcpy(split.avii + 204 + 4 * i, split.avii + kAviiFlagSets + kFlagSetBytes * i, 4);
            if (!WriteChunk(file, "AVII", split.avii, kLurixAviiBytes)
                || !WriteChunk(file, "WAVI", split.wavi, kLurixWaviBytes)
                || !WriteChunk(file, "FMFI", split.fmfi, kLurixFmfiBytes))
                return false;
        }
        if (!WriteChunk(file, "STNF", setup.stnf, kLurixStnfBytes)
            || !WriteChunk(file, "STFI", setup.stfi, kLurixStfiBytes))
            return false;
        // Inner group first: the list's size has to be settled before the form that encloses it is
        // closed.
        return AscendGroup(file, list) && AscendGroup(file, form);
    }

} // namespace

CLurixSetup::CLurixSetup()
    : paths(kSetupPathCount)
{
}

CLurixSetup::~CLurixSetup() = default;

// Splits 0 to 7 give notes 36 to 43 and splits 8 to 15 give 72 to 79. Splits 16, 17 and 20 have
// notes of their own, and the remaining ones share 60.
int32_t JukeboxSplitKeyNote(int32_t k)
{
    if (k < 8)
        return 36 + k;
    if (k < 16)
        return 64 + k;
    if (k == 16)
        return 47;
    if (k == 17)
        return 83;
    if (k == 20)
        return 44;
    return 60;
}

// `s` counts from 0 while the name counts from 1, so s = 0 is called "Setup1". Index, name and
// paths live in memory only; WriteSetup puts none of them into a chunk.
void NewJukeboxSetup(CLurixSetup& setup, int32_t s)
{
    setup.index = s;
    setup.name = "Setup" + std::to_string(s + 1);
    std::memset(setup.stfi, 0, sizeof setup.stfi);
    PutWord(setup.stfi, 580, 9);
    PutText(setup.stfi, 584, 848 - 584, "Song was made with Cantrel");
    PutText(setup.stfi, 848, kLurixStfiBytes - 848, "Cantrel Song");
    std::memset(setup.stnf, 0, sizeof setup.stnf);
    PutDouble(setup.stnf, 8, 120.0);
    PutDouble(setup.stnf, 16, 0.0);
    PutWord(setup.stnf, 24, 1);
    PutDouble(setup.stnf, 32, 0.0);
    PutDouble(setup.stnf, 40, 120.0);
    for (int32_t k = 0; k < kLurixSplitCount; ++k)
        FillSplit(setup.splits[k], s, k);
    setup.paths.assign(kSetupPathCount, std::string());
}

bool WriteJukeboxTable(CLurixSetup& setup, const std::string& path, const uint8_t* records)
{
    win::HMMIO file = win::mmioOpen(path.c_str(), win::MMIO_CREATE | win::MMIO_WRITE);
    if (!file) {
        MessageBoxText(("The jukebox table cannot be created:\n" + path).c_str());
        return false;
    }
    bool const written = WriteSetup(file, setup, records);
    // The file is closed even after a failed write, and a failing close also makes the result
    // false.
    bool const closed = win::mmioClose(file) == 0;
    return written && closed;
}

bool ExportJukeboxTable(const std::string& path, const uint8_t* records, double /*tempo*/)
{
    // The setup takes about 61,000 bytes of stack, nearly all of it the 24 splits of 2488 bytes
    // each.
    CLurixSetup setup;
    NewJukeboxSetup(setup, 0);
    return WriteJukeboxTable(setup, path, records);
}

void InstallJukeboxTableWriter(bool install) { RegisterJukeboxTableWriter(install ? ExportJukeboxTable : nullptr); }

} // namespace vistrel
