#pragma once
// Turning a file into a source project: the file type of a path, the import
// of any readable file (WAVE files into memory or into an HD project, other
// kinds through the media, picture and video services), opening a WAVE file
// or a wave project file as a project, preview projects, and saving a wave
// project in place.
//
// Thread: the user-interface thread. The probed file record of the wave
// probe is shared: a probe and an import must not interleave.

#include "platform/win/Mmio.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace vistrel {

struct ProjektInfo;

/// Kinds OpenProjektFile opens, and the modes of ReadWaveAsProjekt.
constexpr int32_t kOpenMemory = 1; ///< a RAM project file; mode: a memory project read from the file
constexpr int32_t kOpenHD = 2; ///< an HD project file; mode: the file itself as the HD track
constexpr int32_t kOpenWaveFile = 32; ///< a WAVE file as a file-backed track
/// A WAVE file as a read-only file-backed track for a job that only reads
/// it (a mixdown of files): no project file is written beside it.
constexpr int32_t kOpenWaveFileToRead = 64;

/// Longest source path a project keeps, in bytes.
constexpr size_t kSourcePathMax = 259;

/// The file type id of `path` (see MediaService): the registry probes the
/// file's contents. 0 when nothing recognises it.
int32_t GetFileTypeId(const std::string& path);
/// The same, decided by the extension first (the file is probed only when
/// its module asks for it).
int32_t GetFileTypeIdChecked(const std::string& path);

/// Imports the file at `path` as a new source project: WAVE files by the
/// WAVE import below, other kinds by the picture, video and media services
/// (`pictureOption` for pictures, `audioOption` for the media importers).
/// `slideshow` (may be null) and `tempo` are the slideshow the source goes
/// into. A file of no readable kind, or one its importer gives nothing for,
/// is reported ("The file format of ... cannot be read") and gives null; so
/// does an HD or RAM project file (OpenProjektFile opens those). On success
/// the path becomes the project's origin and media file.
///
/// A WAVE file becomes a project in memory when its sample data (frames
/// times bits / 8) is at most the setting "MaxWaveLen", otherwise an HD
/// project in the folder "HDDirectory" named after the file
/// (MergeNumericExtension, ".HDP"); when that name is taken, a save dialog
/// asks for another, and cancelling gives null. A failed read deletes the
/// half-made project and gives null.
ProjektInfo* ImportFileAsProjekt(const std::string& path, int32_t pictureOption, ProjektInfo* slideshow,
    double tempo, int32_t audioOption);

/// Opens an HD project file (`kind` kOpenHD), a RAM project file (kOpenMemory)
/// or a WAVE file as a project on its file (kOpenWaveFile, which saves the
/// project file beside it; kOpenWaveFileToRead, read-only, which writes
/// nothing). `creator` becomes
/// the window flag of the project's description; `openFlags` are the RIFF
/// open flags (MMIO_READ, MMIO_READWRITE, ...). Any other combination of file
/// type and kind reports "Bad file format!" and gives null.
ProjektInfo* OpenProjektFile(const std::string& path, int32_t creator, int32_t kind, win::DWORD openFlags);

/// Builds a wave project from the WAVE file `file` (already probed; `path`
/// is its name) in `mode`: kOpenHD takes the file itself as the HD track,
/// kOpenWaveFile takes it as the file-backed track of a project named after
/// it with ".HDP" (kOpenWaveFileToRead the same without overview levels),
/// kOpenMemory reads its samples into memory, any other mode
/// gives an empty project in memory. The project is read-only when the file
/// cannot be written. Null when the project cannot be made.
ProjektInfo* ReadWaveAsProjekt(win::HMMIO file, int32_t creator, int32_t mode, const std::string& path);

/// A read-only project on the WAVE file `path` for listening to it; with
/// `reuse` the open project that stands for the file. Its name ends with
/// ".PRV". Null for a file that is no media file or cannot be opened.
ProjektInfo* OpenPreviewProjekt(const std::string& path, bool reuse);

/// The project to place into `slideshow` for the imported `project` at the
/// slideshow tempo `tempo`: `project` itself unless a loop's tempo or key
/// must be adapted and a processed copy could be made.
ProjektInfo* AdaptLoopToProjekt(ProjektInfo* slideshow, ProjektInfo* project, float tempo);

/// Saves a wave project under its own folder and name. True on success.
bool SaveProjektInPlace(ProjektInfo* project);

/// A hard-disk wave project is saved in place (false when that fails) and
/// its change counter cleared; other wave projects give true, other kinds
/// false.
bool SaveWaveProjektIfFlagged(ProjektInfo* project);

/// True when an object on any track of `slideshow` has `project` as its source.
bool ProjektUsesSource(const ProjektInfo* slideshow, const ProjektInfo* project);

/// Redraws every slideshow that uses the wave project `project` as a
/// source and, with `markChanged`, raises the change counter of each.
/// Nothing for a project that is not a wave project.
void RefreshProjekteUsingSource(ProjektInfo* project, bool markChanged);

/// Deletes the HD project file `path` with the files of its tracks (unless
/// `keepTrackFiles`) and their overview files, named after its header. A
/// file that is already gone counts as deleted. 1 when everything was
/// deleted; 0 when the file cannot be opened, is no HD project ("Not a
/// HD-Project!" is shown) or a file could not be deleted; the project file
/// is then kept, so that what is left can still be found.
int DeleteHDProjektFiles(const std::string& path, bool keepTrackFiles);

/// Closes `project` through the document (EditingService::CloseProjekt)
/// and, when it was closed and was a file-backed wave project, deletes its
/// files: the project file and the overviews always, the track files
/// unless they are the user's (kProjektUserFiles). The result of closing:
/// 1 closed, 0 not.
int CloseHDProjektAndFiles(ProjektInfo* project);

/// The name of `path` without folder; when its extension is a dot and digits
/// only, those digits take the extension's place ("take.001" -> "take001").
/// Any other name is given back as it is.
std::string MergeNumericExtension(std::string_view path);

} // namespace vistrel
