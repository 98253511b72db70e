#pragma once
// Shortcuts to explorer items: the file list and the folder tree put a
// shortcut to an item on the desktop. A shortcut is a desktop link file
// (platform/desktop/LinkFile.h); the hot key, the show command and the
// arguments of a description have no place in such a file and are kept
// only in the object.
//
// Thread: the user-interface thread.

#include <cstdint>
#include <string>

namespace vistrel {

/// What the caller wants the shortcut to be.
struct ShortcutDescription {
    std::string linkFile; ///< full path of the file to write
    std::string target; ///< the path the shortcut points to
    std::string workingDirectory;
    std::string description;
    std::string iconFile;
    std::string arguments;
    int32_t iconIndex = 0;
    uint16_t hotkey = 0;
    int32_t showCommand = 0;
};

class CShortcut {
public:
    virtual ~CShortcut() = default;
    /// Takes the description, marks it as needing saving and saves it.
    bool Create(const ShortcutDescription& description);
    /// Writes the link file when something needs saving (true at once
    /// otherwise). On failure the mark stays, so a later call tries again.
    bool Save();
    bool NeedsSaving() const { return m_needsSaving; }
    const ShortcutDescription& Description() const { return m_description; }

private:
    bool m_needsSaving = false;
    ShortcutDescription m_description;
};

} // namespace vistrel
