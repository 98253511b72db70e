/*
 * Finds the documentation page and hands it to the desktop's opener; requests go through Help(),
 * whose default viewer a registered one can replace.
 */
#include "shell/app/HelpViewer.h"

#include "platform/ProgramFolder.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStringList>

namespace vistrel {

namespace {
HelpViewer s_default;
HelpViewer* s_viewer = nullptr;
}  // namespace

std::filesystem::path ProgramDocumentation()
{
    // With an error code passed, a failed file check counts as not found instead of throwing.
    std::error_code ec;
    std::filesystem::path own = ProgramFolder() / "Help" / "index.html";
    if (std::filesystem::is_regular_file(own, ec))
        return own;
    // applicationDirPath needs the application object; without one only the program folder is
    // searched.
    if (QCoreApplication::instance()) {
        std::filesystem::path installed = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString())
            / ".." / "share" / "doc" / "vistrel" / "index.html";
        if (std::filesystem::is_regular_file(installed, ec))
            return installed.lexically_normal();
    }
    return {};
}

void HelpViewer::ShowHelp(uint32_t, uint32_t)
{
    std::filesystem::path const page = ProgramDocumentation();
    if (page.empty())
        return;
    QProcess::startDetached(QStringLiteral("xdg-open"), QStringList { QString::fromStdString(page.string()) });
}

HelpViewer& Help() { return s_viewer ? *s_viewer : s_default; }
// Only the pointer is kept, so reset it before the viewer is destroyed.
void RegisterHelpViewer(HelpViewer* viewer) { s_viewer = viewer; }

}  // namespace vistrel
