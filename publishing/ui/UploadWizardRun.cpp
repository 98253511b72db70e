#include "publishing/ui/UploadWizardRun.h"

#include "controls/dialogs/DialogRun.h"
#include "engine/core/ProgramSettings.h"
#include "engine/projects/ObjectQueries.h"
#include "platform/ProgramFolder.h"
#include "publishing/DialUpConnection.h"
#include "publishing/GlobalUserInterface.h"
#include "publishing/UploadInfo.h"
#include "publishing/WebPublisher.h"
#include "publishing/ui/UpwizAgreementPP.h"
#include "publishing/ui/UploadWizard.h"
#include "publishing/ui/WebPublishingWindows.h"

#include <QApplication>

#include <filesystem>
#include <system_error>

namespace vistrel {

namespace {

    /// The folder of the produced files and the provider ini: the internet
    /// folder of the settings, else "Internet" in the program folder;
    /// made when missing. Empty when it cannot be made.
    std::string WorkingFolder()
    {
        std::filesystem::path folder = Settings().InternetDirectory;
        if (folder.empty())
            folder = ProgramFolder() / "Internet";
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        if (!std::filesystem::is_directory(folder, ec))
            return {};
        std::string text = folder.string();
        if (text.back() != '/')
            text += '/';
        return text;
    }

} // namespace

bool DialUpService::ShowUploadWizard(ProjektInfo* project) { return RunUploadWizard(project); }

bool RunUploadWizard(ProjektInfo* project)
{
    if (!project)
        return false;
    UploadInfo info;
    info.workingFolder = WorkingFolder();
    if (info.workingFolder.empty())
        return false;
    // A slideshow of sound alone gives only audio streams.
    info.onlyAudio = !FindFirstVisualEntry(project);
    info.bandwidths = kBandwidth128;
    InstallShippedAgreement();
    WebPublisher publisher;
    publisher.SetProgressCallback(&GlobalUserInterface());
    WebPublishingWindowsScope windows;
    CUploadWizard wizard(info, &publisher, QApplication::activeWindow());
    if (!wizard.Start())
        return true;
    RunDialog(wizard);
    return true;
}

} // namespace vistrel
