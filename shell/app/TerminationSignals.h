#pragma once
// Ends the program the ordinary way when the session asks it to: SIGTERM,
// SIGINT and SIGHUP first end the menus and dialogs that are open (each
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
/// message loop: the window that runs it would be freed under it.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void OnSignal();
    /// One step towards the end: the innermost menu or dialog is ended, or,
    /// with none left, the closing is arranged for the outermost loop.
    void Unwind();
    /// Closes the windows; run only in the outermost message loop.
    void CloseEverything();

    QSocketNotifier* m_notifier = nullptr;
    QTimer m_steps;
    bool m_ending = false;
    bool m_closePosted = false;
};

} // namespace shell
