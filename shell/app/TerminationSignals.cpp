#include "shell/app/TerminationSignals.h"

#include <QApplication>
#include <QSocketNotifier>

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
    QApplication::closeAllWindows();
}

} // namespace shell

// The meta-object code of the class goes into this file's object (cmake/Vistrel.cmake).
#include "moc_TerminationSignals.cpp"
