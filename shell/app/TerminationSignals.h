#pragma once
// Ends the program the ordinary way when the session asks it to: SIGTERM,
// SIGINT and SIGHUP first stop a long job under way as Escape does (it
// undoes what it changed), end the menus, dialogs and a held drag (each
// returns from its own message loop as if cancelled), then close every
// window as the close command does, asking nothing, so the settings are
// written and the loop ends with 0.

#include <QObject>
#include <QTimer>

class QSocketNotifier;

namespace shell {

/// One per process, created on the user-interface thread before the message
/// loop runs. The signal handlers only write a byte to a socket; the rest
/// happens in the message loop. Nothing is closed from inside a nested
/// message loop or a job that lets events through (ui::PumpEvents): the
/// window that runs it, and what the job works on, would be freed under it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void OnSignal();
    /// One step towards the end: the innermost menu, dialog or drag above
    /// any running job is ended, or, with none left and no job running, the
    /// closing is arranged for the outermost loop.
    void Unwind();
    /// Closes the windows; run only in the outermost message loop.
    void CloseEverything();

    QSocketNotifier* m_notifier = nullptr;
    QTimer m_steps;
    bool m_ending = false;
    bool m_closePosted = false;
};

} // namespace shell
