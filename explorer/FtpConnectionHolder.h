#pragma once
// The holder of one FTP connection for a window that browses an FTP site:
// it opens the connection on demand through the FTP site dialog
// (FtpDlg.h) and closes it again.
//
// Thread: the user-interface thread.

#include "explorer/FtpClient.h"

#include <memory>
#include <string>

class QWidget;

namespace vistrel {

class FtpConnectionHolder {
public:
    virtual ~FtpConnectionHolder() = default;

    /// 1 when a connection is held afterwards, else 0. With a connection
    /// held, 1 at once; with `quiet` and none, 0 without a dialog;
    /// otherwise the FTP site dialog runs (over `parent`): a connection
    /// made clears `cancelled`, anything else sets it.
    int EnsureFtpConnection(bool quiet, QWidget* parent = nullptr);
    /// Closes and forgets the connection and empties the location; nothing
    /// without one.
    void CloseFtpConnection();

    /// The held connection; null when none is held.
    FtpClient* Connection() const { return m_connection.get(); }
    bool Cancelled() const { return m_cancelled != 0; }
    const std::string& Location() const { return m_location; }
    void SetLocation(std::string location) { m_location = std::move(location); }

private:
    std::unique_ptr<FtpClient> m_connection;
    int m_cancelled = 0;
    std::string m_location;
};

} // namespace vistrel
