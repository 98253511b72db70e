#include "shell/app/TerminationSignals.h"

#include "editing/Rud4Doc.h"
#include "platform/ui/EventPump.h"
#include "platform/ui/KeyTracker.h"

#include <QApplication>
#include <QDialog>
#include <QDrag>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QThread>
#include <QWindow>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace shell {

namespace {

int s_fds[2] = { -1, -1 };
constexpr int kSignals[] = { SIGTERM, SIGINT, SIGHUP };

extern "C" void HandleTermination(int)
{
    char const byte = 1;
    // Only async-signal-safe work here; a full socket just drops the byte,
    // and one byte is enough to close the windows.
    [[maybe_unused]] ssize_t written = ::write(s_fds[0], &byte, 1);
}

} // namespace

TerminationSignals::TerminationSignals(QObject* parent)
    : QObject(parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, s_fds) != 0)
        return;
    m_notifier = new QSocketNotifier(s_fds[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::OnSignal);
    m_steps.setInterval(20);
    connect(&m_steps, &QTimer::timeout, this, &TerminationSignals::Unwind);

    struct sigaction action {};
    action.sa_handler = HandleTermination;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigset_t handled;
    sigemptyset(&handled);
    for (int signal : kSignals) {
        ::sigaction(signal, &action, nullptr);
        sigaddset(&handled, signal);
    }
    // A signal sent while the program was starting may be waiting blocked
    // (a caller can start us with these signals blocked); it arrives now and
    // is handled in the loop.
    ::pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);
}

TerminationSignals::~TerminationSignals()
{
    if (m_ending) {
        vistrel::SetClosingUnattended(false);
        ui::SetSessionEnding(false);
    }
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
    for (int& fd : s_fds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TerminationSignals::OnSignal()
{
    char buffer[16];
    while (::read(s_fds[1], buffer, sizeof buffer) > 0) {
    }
    if (!m_ending) {
        m_ending = true;
        // No one is there to answer a question about unsaved changes.
        vistrel::SetClosingUnattended(true);
        // A long job under way stops at its next look at Escape, undoing
        // what it changed as it does for the user's Escape.
        ui::SetSessionEnding(true);
    }
    m_steps.start();
    Unwind();
}

namespace {

    // A drag held with the mouse button down runs a loop of its own, left
    // only when the button is let go or Escape is pressed.
    bool EndHeldDrag()
    {
        QDrag* held = nullptr;
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (QDrag* drag = window->findChild<QDrag*>())
                held = drag;
        }
        if (!held)
            return false;
        QWindow* target = QGuiApplication::focusWindow();
        if (!target)
            target = QGuiApplication::topLevelWindows().value(0);
        if (!target)
            return false;
        // The drag watches the keys of every window and ends, dropping
        // nothing, at an Escape press.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &escape);
        return true;
    }

    // Control is back in the outermost message loop: no dialog's, menu's or
    // drag's loop runs, and no long job lets events through from inside an
    // event handler.
    bool InOutermostLoop() { return QThread::currentThread()->loopLevel() <= 1 && !ui::PumpRunning(); }

} // namespace

void TerminationSignals::Unwind()
{
    // A long job that lets events through (a pass, a take, a transfer) is
    // stopped by the session's Escape and ends by itself; the windows it
    // works on, and the dialog it runs in, stay until it has. A menu, a
    // dialog or a drag opened above it is ended first.
    int const loopLevel = QThread::currentThread()->loopLevel();
    int const jobLevel = ui::InnermostPumpLoopLevel();
    bool const aboveJob = jobLevel == 0 || loopLevel > jobLevel;
    // The innermost first: a menu (a sub-menu before its parent), then the
    // modal window on top. Each returns from its own loop, and the code that
    // opened it goes on with the answer "cancelled" before anything it uses
    // is closed.
    if (QWidget* popup = QApplication::activePopupWidget(); popup && aboveJob) {
        popup->close();
        return;
    }
    if (QWidget* modal = QApplication::activeModalWidget(); modal && aboveJob) {
        if (auto* dialog = qobject_cast<QDialog*>(modal); dialog && dialog->isVisible())
            dialog->reject();
        // A dialog that refuses to be cancelled, or a modal window that is
        // no dialog, is closed.
        if (modal->isVisible())
            modal->close();
        if (modal->isVisible())
            modal->hide();
        return;
    }
    if (loopLevel > 1 && aboveJob && EndHeldDrag())
        return;
    // A loop that waits for something other than the user (a process, a
    // transfer) ends by itself; the closing waits for it.
    if (!InOutermostLoop() || m_closePosted)
        return;
    // The closing runs once control is back in the outermost loop, not in
    // the middle of an event handler that lets events through: an object
    // deleted later is deleted only there.
    m_closePosted = true;
    auto* closer = new QObject(this);
    connect(closer, &QObject::destroyed, this, [this] {
        m_closePosted = false;
        // A dialog, a drag or a job begun since is left to end first; the
        // next step tries again.
        if (InOutermostLoop())
            CloseEverything();
    });
    closer->deleteLater();
}

void TerminationSignals::CloseEverything()
{
    QApplication::closeAllWindows();
    // A close that was refused (playback is stopped first, an export stops
    // at its next frame) is tried again on the next steps; once every window
    // is closed the loop has been told to end.
    bool open = false;
    for (QWidget* window : QApplication::topLevelWidgets())
        open = open || (window->isVisible() && !window->testAttribute(Qt::WA_DontShowOnScreen));
    if (!open)
        m_steps.stop();
}

} // namespace shell

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_TerminationSignals.cpp"
