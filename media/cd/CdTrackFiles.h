#pragma once
// An audio-CD drive as a folder of the file manager: the audio tracks of its
// disc appear as track files "TrackNN.cda" in the folder that is the drive
// (its device path or its ".cue" image), so that "/dev/sr0/Track02.cda" names
// track 2 of the disc in /dev/sr0. The files are not on any disc: a click
// plays such a track and a drop copies it, both through the drive.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

struct CdTrackFile {
    std::string name; ///< "Track01.cda"
    int64_t lengthMs = 0;
};

/// The drives of the drive list (devices and ".cue" images).
std::vector<std::string> CdDriveFolders();

/// The audio tracks of the disc in `drive` as track files, data tracks left
/// out; empty for a drive without a disc. False when `drive` is no drive
/// of the list.
bool ListCdTrackFiles(const std::string& drive, std::vector<CdTrackFile>* files);

} // namespace vistrel
