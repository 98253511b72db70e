#pragma once
// The program's start: names the application, chooses who answers
// questions, shows the start window and runs the message loop.

#include <QStringList>

#include <memory>

class QApplication;

namespace ui {
class QtRequesters;
}

namespace vistrel {
struct ProjektInfo;
}

namespace shell {

class StartWindow;

/// One run of the program. Thread: the user-interface thread.
class Application {
public:
    /// `arguments` is the command line after the program's name, with Qt's
    /// own options already taken out; Run opens the first one as a file.
    Application(QApplication& app, QStringList arguments);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    /// Shows the start window and runs the message loop until the last
    /// window is closed or the loop is told to quit; returns the loop's exit
    /// code (0 after the last window closed).
    int Run();

    const QStringList& Arguments() const { return m_arguments; }
    /// The start window while Run is going on, else null.
    StartWindow* Window() const { return m_window.get(); }
    /// The project opened from the command line while Run is going on; null
    /// when none was named or it could not be opened.
    vistrel::ProjektInfo* OpenedProjekt() const { return m_opened; }

private:
    QApplication& m_app;
    QStringList m_arguments;
    std::unique_ptr<ui::QtRequesters> m_requesters;
    std::unique_ptr<StartWindow> m_window;
    vistrel::ProjektInfo* m_opened = nullptr;
};

/// Application(app, arguments).Run().
int RunApplication(QApplication& app, QStringList arguments);

} // namespace shell
