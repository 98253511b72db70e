// The folder tree's desktop shortcut of its selected folder.

#include "explorer/tree/AppTreeView.h"

#include "explorer/DesktopShortcuts.h"
#include "explorer/ItemKinds.h"
#include "explorer/tree/TreeNode.h"

namespace vistrel {

bool CAppTreeView::CreateFolderDesktopShortcut()
{
    const xTreeNode* node = GetSelectedNode();
    if (!node || (node->Kind() != Folder && node->Kind() != UncFolder))
        return false;
    return CreateDesktopShortcutTo(xAppPath(node->Path(), node->Kind()));
}

} // namespace vistrel
