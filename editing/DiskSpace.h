#pragma once
// The disk space check before a wave project is made on disk: the bytes the
// project needs against the free bytes of the drive of its folder, with a
// question when they are short. Sizes are 64-bit: a project above 2 GiB is
// measured as it is.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <optional>
#include <string>

namespace vistrel {

struct NewProjektInfo;
struct ProjektInfo;

/// Bytes a wave project of this shape needs: bytes per sample x tracks x
/// length, doubled for stereo (0x80); with kSampleKeepFile a 128th plus an
/// 8th of that; otherwise file-backed (0x2) adds a 128th, a given project 36
/// bytes of header and file-backed with a RIFF header (0x20) 40 per track.
int64_t WaveProjektByteSize(
    int32_t bytesPerSample, int32_t tracks, int64_t length, int32_t sampleFlags, bool withHeader);
/// The estimate of an existing project (the 36 bytes always added).
int64_t ProjektByteSize(const ProjektInfo* project);

/// Free bytes of the file system that holds `folder`; -1 when it cannot be
/// read.
int64_t GetDriveFreeBytes(const std::string& folder);
/// Tests set the free bytes every folder reports; nullopt reads the file
/// system again.
void SetDriveFreeBytesForTests(std::optional<int64_t> bytes);

/// True (go on) when the bytes plus 1000 fit in the free bytes of
/// `folder`'s drive; otherwise asks (string 1987, "Continue" / "Cancel").
bool ConfirmDiskSpace(const std::string& folder, int64_t bytes);
/// 1 to go on, 0 to stop, for a project described by `info` (and the
/// existing `project`, or null).
int CheckDiskSpace(const ProjektInfo* project, const NewProjektInfo& info);

} // namespace vistrel
