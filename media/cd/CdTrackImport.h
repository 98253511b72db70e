#pragma once
// Importing an audio-CD track file (".cda") as a source: the track's digital
// audio is copied from its disc into a wave file in the HD project folder,
// which becomes an HD wave project. A track file names its disc in one of
// two ways: it lies in the folder that is a drive of the drive list (a
// device path or a ".cue" image, "/dev/sr0/Track02.cda"), or it is a track
// file of its own whose start and length in sectors are those of that track
// on a disc of the list.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// The drive (device path or ".cue" image) whose disc holds the track that
/// the track file `path` names; empty when no drive of the list has it.
std::string CdTrackDrive(const std::string& path);

/// The track's length in ms as its drive reports it; 1 on any failure.
int64_t GetCdTrackLengthViaMci(const std::string& path);

/// The HD wave project that holds the track of the track file `path`, or
/// null (the failure is reported). A track imported before is reused when
/// its wave file's length agrees with the track within one second.
ProjektInfo* ImportCdTrack(const std::string& path, ProjektInfo* target);

} // namespace vistrel
