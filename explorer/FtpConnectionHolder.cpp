/*
 * Connects into a temporary client and takes it over only when the dialog reports success and the
 * client is open, so a failed or cancelled attempt leaves no connection held.
 */
#include "explorer/FtpConnectionHolder.h"

#include "explorer/FtpDlg.h"

namespace vistrel {

int FtpConnectionHolder::EnsureFtpConnection(bool quiet, QWidget* parent)
{
    if (m_connection)
        return 1;
    if (quiet)
        return 0;
    auto slot = std::make_unique<FtpClient>();
    if (ConnectFtpSite(*slot, parent) == 1 && slot->IsOpen()) {
        m_connection = std::move(slot);
        m_cancelled = 0;
        return 1;
    }
    m_cancelled = 1;
    return 0;
}

void FtpConnectionHolder::CloseFtpConnection()
{
    if (!m_connection)
        return;
    m_connection.reset();
    m_location.clear();
}

} // namespace vistrel
