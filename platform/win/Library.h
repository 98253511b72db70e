#pragma once
// Libraries loaded at run time and looked up by name, with the calls the
// design makes for them. A caller that gets a null handle or a null entry
// point does nothing and reports the failure; `LibraryErrorText` gives the
// reason for its message.

#include "platform/win/WinTypes.h"

#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace win {

struct LibraryModule; // never defined: the loader's own handle
using HMODULE = LibraryModule*;
using FARPROC = void (*)();

/// Loads the shared library `name` and returns its handle, or null.
/// A name with a '/' is used as it is. A bare name is looked for first in
/// the program's own library folders (`ProgramLibraryFolders`), then on the
/// system's search path. A file found in the program's folders that does not
/// load is a failure; the system's copy is not tried instead.
/// Each successful call must be paired with a `FreeLibrary`. Any thread.
HMODULE LoadLibrary(const char* name);

/// As `LoadLibrary`, searching `folders` in place of the program's own.
HMODULE LoadLibraryFromFolders(const char* name, std::span<const std::filesystem::path> folders);

/// The entry point or data symbol `name` of `module`, or null when the
/// handle is null or the library has no such symbol. Call a function through
/// reinterpret_cast to its real type.
FARPROC GetProcAddress(HMODULE module, const char* name);

/// Gives back a handle from `LoadLibrary`; FALSE for a null handle or when
/// the loader refuses.
BOOL FreeLibrary(HMODULE module);

/// Why the last failing call of this thread failed (the loader's own text),
/// or empty when it has not failed yet.
std::string LibraryErrorText();

/// The program's own library folders, in search order: the folder of the
/// executable, then the "lib" folder beside it.
std::vector<std::filesystem::path> ProgramLibraryFolders();

} // namespace win
