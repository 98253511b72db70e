#pragma once
// Ends the program the ordinary way when the session asks it to: SIGTERM,
// SIGINT and SIGHUP close every window, as if the user had closed them, so
// the settings are written and the loop ends with 0.

#include <QObject>

class QSocketNotifier;

namespace shell {

/// One per process, created on the user-interface thread before the message
/// loop runs. The signal handlers only write a byte to a socket; the closing
/// happens in the message loop.
class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

private:
    void OnSignal();

    QSocketNotifier* m_notifier = nullptr;
};

} // namespace shell
