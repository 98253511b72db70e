#pragma once
// Drive facts for the information dialogs and for recording: free space of
// a folder's file system, whether a mounted volume is an optical disc, and
// the number of thread-local storage slots still free. Drives are the
// mounted volumes of the system.
//
// Thread: any.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vistrel {

/// Free bytes for the user on the file system of `path`'s folder (the
/// nearest existing folder above it); -1 when it cannot be read.
int64_t GetDiskFreeSpace64(const std::string& path);

/// True when mounted volume `n` (0 = the first of the mount table) is an
/// optical disc.
bool IsCdRomDriveIndex(int n);

/// Takes thread-local storage slots one by one until the system refuses or
/// 2000 were taken, gives them all back, and returns how many were taken
/// before the refusal: 0 when all 2000 succeeded.
int32_t CountFreeTlsSlots();
/// The counting of CountFreeTlsSlots with the slots of `take` (true when a
/// slot was given) and `giveBack` (called once per slot taken).
int32_t CountFreeSlots(const std::function<bool()>& take, const std::function<void()>& giveBack);

/// The drive lines of the information dialogs: for every mounted volume
/// whose free space can be read, "<mount point>: <free>" (free bytes
/// divided by `divisor`, in groups of three digits), with " (CD-ROM)" for
/// optical discs.
std::vector<std::string> DriveFreeSpaceLines(int64_t divisor);

} // namespace vistrel
