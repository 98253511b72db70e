#pragma once
// The process-wide registry of links through which the explorer finds the
// transfer client for a path: the caught TCP/IP links (kind 8), each with
// its client, and the one serial link client (kind 5). Callers ask for the
// client first and work locally when there is none.
//
// Thread: the user-interface thread.

#include <memory>
#include <string>

class QObject;

namespace vistrel {

class xXferClient;

/// The far end of a caught TCP/IP link. The connection itself is the
/// client's; the link records whether it is in use.
class xLink {
public:
    xLink(int linkId, std::string host, int port) : m_linkId(linkId), m_host(std::move(host)), m_port(port) {}
    /// Marks the link open or closed (nothing while it is suspended).
    void Activate(bool open);
    int GetLinkId() const { return m_linkId; }
    bool IsOpen() const { return m_open; }
    void SetSuspended(bool suspended) { m_suspended = suspended; }
    const std::string& Host() const { return m_host; }
    int Port() const { return m_port; }

private:
    int m_linkId;
    std::string m_host;
    int m_port;
    bool m_open = false;
    bool m_suspended = false;
};

/// The serial link's client; the serial link has none on this system.
xXferClient* GetRemoteLinkClient();
/// The client of the last caught link whose id is the current link id, or
/// null (always null while the current id is -1).
xXferClient* FindCaughtLinkClient();
/// The client of the path kind: 8 the caught link's, 5 the serial one's,
/// others none.
xXferClient* GetLinkClientOfKind(int kind);

/// Adds a caught TCP/IP link to `host`:`port` with its client, activated;
/// returns its link id.
int AddCaughtLink(const std::string& host, int port);
int GetCurrentLinkId();
/// Every link's client forgets the requests of `requester` (a window that
/// goes): their answers go to the client's main window instead.
void ForgetLinkRequester(QObject* requester);
void SetCurrentLinkId(int linkId);

/// Ends every link: the network enumerator goes, each client is
/// deactivated, each link closed, then both are deleted. Called while the
/// main window is destroyed.
void ShutDownExplorerLinks();

} // namespace vistrel
