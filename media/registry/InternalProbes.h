#pragma once
// The probes of the internal import modules that no other subsystem offers
// yet. Each looks at the name or the opened file only; none keeps state.

#include "platform/win/Mmio.h"

namespace vistrel {

/// Title files: the extensions ".ttl" and ".rtf".
bool IsTitleFile(win::HMMIO file, const char* name);
/// Title presets: ".tpt" (kind 1) and ".tfx" (kind 2).
bool IsTitlePresetFile(win::HMMIO file, const char* name);
/// A shared library that exports "xEffect", found by reading its dynamic
/// symbol table: the file is never loaded to find out.
bool IsVideoEffectPlugIn(win::HMMIO file, const char* name);
/// A Standard MIDI File: the first four bytes are "MThd".
bool ProbeMidiFile(win::HMMIO file, const char* name);
/// An audio CD track file: the extension ".cda" and a RIFF "CDDA" form with
/// a "fmt " chunk.
bool ReadCdaHeader(win::HMMIO file, const char* name);
/// The probe of the CD-audio module: a track file that `ReadCdaHeader`
/// accepts, or a track file "TrackNN.cda" of an audio-CD drive's folder
/// whose disc holds that audio track.
bool ProbeCdTrackFile(const char* name);
/// A picture the picture code reads, by its signature: BMP, JPEG, GIF, TIFF
/// or PNG.
bool IsReadablePicture(win::HMMIO file, const char* name);
/// An AIFF or AIFF-C file that the media libraries open.
bool AiffProbe(const char* name);
/// The wave probe of the engine.
int32_t ProbeWaveFileId(win::HMMIO file);
/// The probe of the program's own RIFF "PRDL" files.
int32_t ProbePrdlFileId(win::HMMIO file, const char* name);
/// IsDirectShowImportable as a name probe.
bool ProbeDirectShowImportable(const char* name);

} // namespace vistrel
