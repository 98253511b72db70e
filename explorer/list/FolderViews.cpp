/*
 * Picks the index of a remembered view by testing a path against the special folders in a fixed
 * order. Both lookups hand their table to FirstContaining, which normalises either side through
 * Lowered and returns at the first hit. The two tables differ in the place of the borders folder,
 * which matters when a path contains more than one special folder.
 */
#include "explorer/list/FolderViews.h"

#include <QString>

#include <utility>

namespace vistrel {

namespace {

    QString Lowered(std::string path)
    {
        // The closing separator keeps a longer name from matching: "c:\takes" becomes "c:\takes\",
        // which "c:\takes2\" does not contain.
        if (!path.empty() && path.back() != '/' && path.back() != '\\')
            path += path.front() == '/' ? '/' : '\\';
        return QString::fromStdString(path).toLower();
    }

    int FirstContaining(const std::string& path, std::initializer_list<std::pair<const std::string*, int>> order)
    {
        QString const location = Lowered(path);
        // An unset folder is skipped because an empty string counts as contained in every path.
        for (const auto& [folder, view] : order)
            if (!folder->empty() && location.contains(Lowered(*folder)))
                return view;
        return DefaultFolderView;
    }

} // namespace

int FolderViewForListing(const std::string& path, const SpecialFolders& f)
{
    return FirstContaining(path,
        { { &f.audioEffects, AfxFolderView }, { &f.transitions, SlidesFolderView }, { &f.takes, TakesFolderView },
            { &f.titles, TitlesFolderView }, { &f.videoEffects, IfxFolderView }, { &f.visuals, VisualsFolderView },
            { &f.borders, BorderFolderView } });
}

int FolderViewForChange(const std::string& path, const SpecialFolders& f)
{
    return FirstContaining(path,
        { { &f.audioEffects, AfxFolderView }, { &f.borders, BorderFolderView }, { &f.transitions, SlidesFolderView },
            { &f.takes, TakesFolderView }, { &f.titles, TitlesFolderView }, { &f.videoEffects, IfxFolderView },
            { &f.visuals, VisualsFolderView } });
}

} // namespace vistrel
