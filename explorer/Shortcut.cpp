/*
 * Copies a shortcut description into a desktop link file; Create sets the mark that makes Save
 * write, and a successful write clears it.
 */
#include "explorer/Shortcut.h"

#include "platform/desktop/LinkFile.h"

#include <filesystem>

namespace vistrel {

bool CShortcut::Create(const ShortcutDescription& description)
{
    m_description = description;
    m_needsSaving = true;
    return Save();
}

bool CShortcut::Save()
{
    if (!m_needsSaving)
        return true;
    desktop::LinkFileContent content;
    // The shown name is the file name without its last extension: "Mixer.desktop" gives "Mixer".
    content.name = std::filesystem::path(m_description.linkFile).stem().string();
    content.target = m_description.target;
    content.comment = m_description.description;
    content.iconFile = m_description.iconFile;
    content.workingDirectory = m_description.workingDirectory;
    if (!desktop::WriteLinkFile(m_description.linkFile, content))
        return false;
    m_needsSaving = false;
    return true;
}

} // namespace vistrel
