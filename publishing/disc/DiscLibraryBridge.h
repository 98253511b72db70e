#pragma once
// The bridge to the disc-authoring library: loading it by its configured
// name, checking its version, handing it the callback table, and wrapping
// every export the program calls. Every export is looked up by name at each
// call; a missing library or export makes the wrapper do nothing and report
// failure, so without the library the disc commands do nothing and the rest
// of the program runs as before.
//
// Thread: the user-interface thread.

#include "publishing/disclib/DiscLibraryAbi.h"

#include <string>

class QWidget;

namespace vistrel {

struct ProjektInfo;

/// The file name the library is loaded by: key "Library" of section
/// "Disc" in the program's ini file, "libvistrel-disc.so" by default.
std::string ConfiguredDiscLibraryName();

/// Start-up: sets up the disc project, loads the library (the configured
/// name, or `name` when given), initialises it, checks its version (22 or
/// more, else "Wrong version of Quarnel.dll" and the library is freed) and
/// makes the first disc with `project` as its movie. 1 when the library is
/// ready or not present, 0 when it is present but unusable.
int LoadDiscLibrary(ProjektInfo* project, const char* name = nullptr);
/// Exit: hides and destroys the edit tab host, deletes the disc, calls
/// ExitQLDLL and frees the library.
int UnloadDiscLibrary();
/// Frees the module; 1, or 0 when it was not loaded.
int FreeDiscLibrary();
bool IsDiscLibraryLoaded();

/// The export `name` of the loaded library, or null.
void* DiscExport(const char* name);
template <class F> F DiscExportAs(const char* name) { return reinterpret_cast<F>(DiscExport(name)); }

/// SetTempDir with `path`; true on success.
bool SetDiscTempDir(const std::string& path);
/// A new disc named `name` (without its extension, cut to 63 bytes) with a
/// new MPEG writer and the default TV norm; with a project, the disc becomes
/// the disc project's disc and the project its first movie. The disc's
/// handle, 0 on failure.
int32_t CreateDiscForProject(ProjektInfo* project, const std::string& name);
/// Deletes the disc and releases the writer the library gives back.
void DeleteDisc(int32_t disc);
/// AddMovieToDisc / RemoveMovieFromDisc; true on success.
bool AddMovieToDisc(int32_t disc, ProjektInfo* project);
bool RemoveMovieFromDisc(int32_t disc, ProjektInfo* project);
/// GetVideoDiscProp / SetVideoDiscProp; true on success.
bool GetVideoDiscProp(int32_t disc, DiscRecord& record);
bool SetVideoDiscProp(int32_t disc, const DiscRecord& record, int32_t selector);

} // namespace vistrel
