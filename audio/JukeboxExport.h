#pragma once
// The export of a slideshow to the jukebox: every track written as a wave
// file of its own ("<name>NN.wav", that track played alone, through the
// offline mixdown), a jukebox table ("<name>.lrt") naming the files, and
// the jukebox program started on the table.
//
// The table file itself belongs to the media subsystem, which registers its
// writer here (RegisterJukeboxTableWriter); this side fills the file
// records of the table.
//
// Thread: the user-interface thread.

#include "platform/win/WinTypes.h"

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// File records of a jukebox table: how many, and bytes of each. Record k
/// describes track k; tracks beyond the last record get their wave file but
/// no record.
constexpr int32_t kJukeboxRecordCount = 24;
constexpr int32_t kJukeboxRecordBytes = 1272;

/// Writes the jukebox table `path` from `records` (kJukeboxRecordCount
/// records of kJukeboxRecordBytes, unused ones all zero) with `tempo`. True
/// on success; a failure is reported by the writer.
using JukeboxTableWriter = bool (*)(const std::string& path, const uint8_t* records, double tempo);
/// Registers the table writer (null removes it).
void RegisterJukeboxTableWriter(JukeboxTableWriter writer);

/// Fills `record` (kJukeboxRecordBytes) for the wave file `path` of
/// `milliseconds`: the file's name with the extension ".WAV" at 0, the path
/// at 260 and 1008 (each cut to 259 bytes on a character boundary), kind 3
/// at 580 and the duration at 844; every other byte 0.
void FillJukeboxFileRecord(uint8_t* record, const std::string& path, int32_t milliseconds);

/// The export command of a slideshow. While playing it only stops playback
/// (E_FAIL). Otherwise asks for the file name ("Export slideshow...", in
/// the export folder with the project's name); Cancel exports nothing
/// (S_FALSE). Each track that holds objects is rendered alone from 0 to the
/// end marker "E" (nothing without one) at full output level; the tracks'
/// mute and solo bits and the project's output reduction are the project's
/// own again afterwards, whatever happened. Then the table is written and,
/// when "path" of section "lurix-jukebox" in "orvel.ini" names a program,
/// that program is started with the table as its one argument (no shell).
/// S_OK; E_FAIL when a track could not be written, there is no table
/// writer, the table could not be written or the program did not start
/// (each reported).
win::HRESULT ExportTracksForJukebox(ProjektInfo* project);

} // namespace vistrel
