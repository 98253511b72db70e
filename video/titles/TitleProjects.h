#pragma once
// Title projects (the source of a title object: one placeholder track with
// the sample flag 0x10000, whose picture is the rendered title) and the
// kinds of title files.
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

struct ProjektInfo;

/// Title file kinds (by extension, without regard to case): 1 ".tpt" title
/// preset, 2 ".tfx" title inside an object preset, else 0 (rich text).
int32_t GetTitleFileKind(const std::string& path);
/// True for ".ttl" and ".rtf".
bool IsRichTextTitleFile(const std::string& path);
/// 2 for ".tfx", else 0: a ".tpt" file is inserted as a title.
int32_t TitleFileKindForInsert(const std::string& path);

/// 5000 ms in samples at the rate of `project`, else of the active project;
/// 220500 without either.
int32_t DefaultTitleLength(const ProjektInfo* project);

/// Creates a title project for the title file `path` (may be empty: then it
/// takes the asking project's folder and no name) at the rate of `asking`
/// (44100 without it), of the default title length. It keeps the path of
/// its file. Null when the project cannot be created.
ProjektInfo* CreateTitleProject(const std::string& path, ProjektInfo* asking);

/// The path of the title file of a title project: its folder and name.
std::string TitleProjectPath(const ProjektInfo* project);

} // namespace vistrel
