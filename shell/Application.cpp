#include "shell/Application.h"

#include "editing/EditingServices.h"
#include "editing/Rud4Doc.h"
#include "engine/core/EngineState.h"
#include "imaging/ImagingServices.h"
#include "platform/ui/QtRequesters.h"
#include "shell/CommandLineOpen.h"
#include "shell/ProgramSettingsIo.h"
#include "shell/Rud4App.h"
#include "shell/StartWindow.h"
#include "shell/TerminationSignals.h"

#include <QApplication>

#include <cstdio>

namespace shell {

Application::Application(QApplication& app, QStringList arguments)
    : m_app(app)
    , m_arguments(std::move(arguments))
{
    QCoreApplication::setApplicationName(QStringLiteral("Vistrel"));
    QCoreApplication::setOrganizationName(QStringLiteral("Vistrel"));
    // Questions go to Qt dialogs only where someone can answer them: on the
    // offscreen platform a modal box would wait for ever, so there the
    // default refusing backend stays.
    if (ui::CanAskUser()) {
        m_requesters = std::make_unique<ui::QtRequesters>();
        ui::SetRequesterBackend(m_requesters.get());
    }
}

Application::~Application()
{
    if (m_requesters && ui::InstalledRequesterBackend() == m_requesters.get())
        ui::SetRequesterBackend(nullptr);
}

int Application::Run()
{
    // The start-up steps that exist so far, in their order: the picture
    // and editing subsystems' services, the engine state (required), the settings.
    vistrel::RegisterImagingServices();
    vistrel::RegisterEditingServices();
    if (!vistrel::InitEngine()) {
        std::fprintf(stderr, "vistrel: the engine state cannot be created\n");
        return 1;
    }
    CRud4App iniAccess;
    FontDescription font;
    ReadProgramSettings(iniAccess, "Font", font);
    FontDescription fontAtStart = font;

    m_app.setQuitOnLastWindowClosed(true);
    TerminationSignals termination;
    m_window = std::make_unique<StartWindow>();
    m_window->show();
    // A file named on the command line opens as if the user had opened it.
    if (!m_arguments.isEmpty())
        m_opened = OpenCommandLineFile(m_arguments.front().toStdString());
    int const exitCode = m_app.exec();
    m_window.reset();
    // What is still open is closed before the engine goes.
    m_opened = nullptr;
    vistrel::CloseAllProjekts();

    WriteProgramSettings(iniAccess, "Font", font, fontAtStart);
    vistrel::ExitEngine();
    return exitCode;
}

int RunApplication(QApplication& app, QStringList arguments)
{
    Application application(app, std::move(arguments));
    return application.Run();
}

} // namespace shell
