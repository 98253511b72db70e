#pragma once
// The transition folder (setting "SlideDirectory"): the listings of its
// plug-in transition files "*.vfx" and user transition files "*.trp", and
// the list of alpha-matte transition videos "*.avi" in it and its direct
// sub-folders.
//
// Every listing is sorted by name (byte order), so that a menu built from a
// listing and the mapping of menu indices back to files see the same order.
// Nothing is cached: each call lists the folder anew.
// Thread: the user-interface thread.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// The transition folder without its final separator; empty when the
/// setting is shorter than 2 or longer than 259 characters.
std::string TransitionFolder();

/// True when `path` names a file that lies directly in the transition
/// folder or in one of its direct sub-folders, after resolving "." and ".."
/// and symbolic links on both sides. The only files the program loads as
/// plug-in code or takes as transition files.
bool LiesInTransitionFolderTree(const std::string& path);

/// The names (with extension) of the non-folder entries of the transition
/// folder matching "*.vfx" or "*.trp" (extension compared without regard to
/// case), in listing order; empty when the folder is invalid or holds none.
std::vector<std::string> FindFirstPlugInTransition();
std::vector<std::string> FindFirstUserTransition();
int32_t CountPlugInTransitions();
int32_t CountUserTransitions();

/// The non-folder entries of `folder` whose extension is `extension`
/// (with its dot, without regard to case), sorted by name.
std::vector<std::string> ListFolderFiles(const std::string& folder, const char* extension);

/// The alpha-matte transition videos.
class CAlphaFilesList {
public:
    struct Entry {
        std::string path; ///< full path
        int32_t folderNumber = 0; ///< 0 the transition folder itself (when it yielded files), then 1, 2, ...
        std::string subFolder; ///< empty for the transition folder itself
        int32_t index = 0; ///< within its folder, from 0
        std::string fileName; ///< with extension
    };

    virtual ~CAlphaFilesList() = default;
    /// Lists the transition folder and its direct sub-folders anew; true
    /// when at least one file was found.
    bool Scan();
    /// Appends one entry per "*.avi" file of `folder`; true when it found any.
    bool ScanFolder(const std::string& folder, const std::string& subFolder, int32_t folderNumber);
    void Clear() { m_entries.clear(); }

    int32_t Count() const { return int32_t(m_entries.size()); }
    const Entry* At(int32_t position) const;
    /// The position of the entry whose path equals `path` without regard to
    /// case, or -1.
    int32_t Find(const std::string& path) const;
    const std::vector<Entry>& Entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace vistrel
