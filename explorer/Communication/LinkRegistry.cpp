/*
 * Keeps the caught links, each paired with its transfer client, and finds the client for a path
 * kind. AddCaughtLink does not make its link current: a lookup for kind 8 finds it only after
 * SetCurrentLinkId has been given its id.
 */
#include "explorer/Communication/LinkRegistry.h"

#include "explorer/Communication/XferClient.h"
#include "explorer/Framework/NetworkEnumerator.h"

#include <vector>

namespace vistrel {

namespace {

struct TCatcherEntry {
    std::unique_ptr<xLink> link;
    std::unique_ptr<xXferClient> client;
};

std::vector<TCatcherEntry>& CatcherList()
{
    static std::vector<TCatcherEntry> list;
    return list;
}

int s_currentLinkId = -1;
// Only ever grows, so ids are not reused, even after ShutDownExplorerLinks.
int s_nextLinkId = 0;

} // namespace

void xLink::Activate(bool open)
{
    if (open == m_open)
        return;
    m_open = open;
}

xXferClient* GetRemoteLinkClient() { return nullptr; }

xXferClient* FindCaughtLinkClient()
{
    if (s_currentLinkId == -1)
        return nullptr;
    auto& list = CatcherList();
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        if (it->link->GetLinkId() == s_currentLinkId)
            return it->client.get();
    return nullptr;
}

xXferClient* GetLinkClientOfKind(int kind)
{
    if (kind == 8)
        return FindCaughtLinkClient();
    if (kind == 5)
        return GetRemoteLinkClient();
    return nullptr;
}

int AddCaughtLink(const std::string& host, int port)
{
    TCatcherEntry entry;
    entry.link = std::make_unique<xLink>(s_nextLinkId++, host, port);
    entry.client = std::make_unique<xXferClient>(host, port);
    entry.link->Activate(true);
    entry.client->SetActive(true);
    // Read before the move below, which leaves entry.link null.
    const int id = entry.link->GetLinkId();
    CatcherList().push_back(std::move(entry));
    return id;
}

int GetCurrentLinkId() { return s_currentLinkId; }

void ForgetLinkRequester(QObject* requester)
{
    for (TCatcherEntry& entry : CatcherList())
        entry.client->ForgetRequester(requester);
}

void SetCurrentLinkId(int linkId) { s_currentLinkId = linkId; }

void ShutDownExplorerLinks()
{
    DeleteNetworkEnumerator();
    auto& list = CatcherList();
    // All clients are deactivated before any link is closed, and nothing is deleted until both
    // passes are done; each pass goes from the newest entry to the oldest.
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        it->client->SetActive(false);
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        it->link->Activate(false);
    while (!list.empty())
        list.pop_back();
    s_currentLinkId = -1;
}

} // namespace vistrel
