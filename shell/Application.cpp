#include "shell/Application.h"

#include "platform/ui/QtRequesters.h"
#include "shell/StartWindow.h"

#include <QApplication>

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
    m_app.setQuitOnLastWindowClosed(true);
    m_window = std::make_unique<StartWindow>();
    m_window->show();
    int const exitCode = m_app.exec();
    m_window.reset();
    return exitCode;
}

int RunApplication(QApplication& app, QStringList arguments)
{
    Application application(app, std::move(arguments));
    return application.Run();
}

} // namespace shell
