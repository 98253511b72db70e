/*
 * Reads the network level by level through the SMB browser and answers questions from four cached
 * lists. EnumerateContainer turns a container into an address, lists it and passes each place
 * through MakeItem, which refuses some of them. Children are tied to their parent by name alone:
 * an item's parentName is the remoteName of its container. The levels have to be read from the
 * top: GetNetworks or Refresh fills networks and domains, GetServers needs the domain cached, and
 * GetShares needs the server cached.
 */
#include "explorer/Framework/NetworkEnumerator.h"

#include "platform/desktop/SmbBrowser.h"

#include <algorithm>
#include <cctype>
#include <memory>

namespace vistrel {

namespace {

std::unique_ptr<xNetworkEnumerator> s_enumerator;

bool EqualNoCase(const std::string& a, const std::string& b)
{
    // The sizes are compared first because std::equal with three iterators reads as many
    // characters of b as a has; unsigned char keeps std::tolower within its valid range.
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(),
            [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

/// The smb:// address of a container: the network lists its workgroups, a
/// domain its servers, a server its shares.
bool ContainerUrl(const TNetworkItem& container, std::string& url)
{
    switch (container.resource.dwDisplayType) {
    case RESOURCEDISPLAYTYPE_NETWORK:
        url = "smb://";
        return true;
    case RESOURCEDISPLAYTYPE_DOMAIN:
        url = "smb://" + container.remoteName + "/";
        return true;
    case RESOURCEDISPLAYTYPE_SERVER:
        // Strips the two leading backslashes, so \\SERVER is addressed as SERVER; a name without
        // them is refused.
        if (container.remoteName.rfind("\\\\", 0) != 0)
            return false;
        url = "smb://" + container.remoteName.substr(2) + "/";
        return true;
    default:
        return false;
    }
}

} // namespace

xNetworkEnumerator* GetNetworkEnumerator()
{
    if (!s_enumerator)
        s_enumerator = std::make_unique<xNetworkEnumerator>();
    return s_enumerator.get();
}

// Pointers handed out by GetNetworkEnumerator end here; a later call there makes a new one with an
// empty cache.
void DeleteNetworkEnumerator() { s_enumerator.reset(); }

// Only a name without lower-case letters is lowered, keeping its first character, so \\SERVER\DATA
// first becomes \\server\data. The character after two leading backslashes is then raised if no
// capital is left, giving \\Server\data; a name like \\server is raised the same way.
std::string xNetworkEnumerator::NormalizeName(const std::string& name)
{
    if (name.empty())
        return name;
    std::string result = name;
    const bool anyLower = std::any_of(result.begin(), result.end(), [](unsigned char c) { return std::islower(c); });
    if (!anyLower) {
        const char first = result[0];
        std::transform(result.begin(), result.end(), result.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        result[0] = first;
    }
    const bool anyUpper = std::any_of(result.begin(), result.end(), [](unsigned char c) { return std::isupper(c); });
    if (result.size() > 2 && result[0] == '\\' && result[1] == '\\' && !anyUpper)
        result[2] = char(std::toupper(static_cast<unsigned char>(result[2])));
    return result;
}

bool xNetworkEnumerator::ReportNetError(long result, const std::string& callName)
{
    m_lastError = callName + " failed; \nResult is " + std::to_string(result);
    m_lastCaption = callName + " error";
    return true;
}

// displayName holds the tidied name while remoteName keeps the one found, from which addresses and
// parent names are built. On false the item is only partly filled and its resource still points at
// the caller's strings, so it has to be dropped.
bool xNetworkEnumerator::MakeItem(const NETRESOURCE& found, const std::string& parentName, TNetworkItem& item)
{
    std::string name = NormalizeName(found.lpRemoteName ? found.lpRemoteName : "");
    item = TNetworkItem();
    item.resource = found;
    item.localName = found.lpLocalName ? found.lpLocalName : "";
    item.remoteName = found.lpRemoteName ? found.lpRemoteName : "";
    item.comment = found.lpComment ? found.lpComment : "";
    item.provider = found.lpProvider ? found.lpProvider : "";
    if (found.dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK)
        name = item.provider.empty() ? "Provider" : item.provider;
    item.displayName = name;
    item.parentName = parentName;
    if (found.dwDisplayType == RESOURCEDISPLAYTYPE_NETWORK && name.find("Microsoft") == std::string::npos)
        return false;
    if (found.dwDisplayType == RESOURCEDISPLAYTYPE_SHARE) {
        // \\SERVER\DATA was tidied to \\Server\data and is displayed as data.
        const size_t slash = name.rfind('\\');
        if (slash != std::string::npos)
            item.displayName = name.substr(slash + 1);
        if (EqualNoCase(item.displayName, "Netlogon"))
            return false;
    }
    item.FixPointers();
    return true;
}

// Appends to target without clearing it or looking for duplicates. An empty container is a
// success; false means no address, or a failed listing with no entries. A failed listing with some
// entries records the error and still uses them.
bool xNetworkEnumerator::EnumerateContainer(const TNetworkItem* container, std::vector<TNetworkItem>& target)
{
    const std::string parent = container ? container->remoteName : std::string();
    std::string provider = container ? container->provider : kWindowsNetworkProvider;
    struct Found {
        uint32_t displayType;
        uint32_t usage;
        std::string remote;
        std::string comment;
    };
    std::vector<Found> places;
    if (!container) {
        places.push_back({RESOURCEDISPLAYTYPE_NETWORK, RESOURCEUSAGE_CONTAINER, kWindowsNetworkProvider, ""});
    } else {
        std::string url;
        if (!ContainerUrl(*container, url)) {
            ReportNetError(87, "WNetOpenEnum");
            return false;
        }
        std::vector<desktop::SmbEntry> entries;
        std::string error;
        const bool ok = desktop::SmbListContainer(url, entries, error);
        if (!ok && entries.empty()) {
            ReportNetError(long(entries.size()), "WNetOpenEnum");
            m_lastError += "\n" + error;
            return false;
        }
        if (!ok) {
            ReportNetError(0, "WNetEnumResource");
            m_lastError += "\n" + error;
        }
        for (const auto& entry : entries) {
            switch (entry.type) {
            case desktop::SmbEntryType::Workgroup:
                places.push_back({RESOURCEDISPLAYTYPE_DOMAIN, RESOURCEUSAGE_CONTAINER, entry.name, entry.comment});
                break;
            case desktop::SmbEntryType::Server:
                places.push_back(
                    {RESOURCEDISPLAYTYPE_SERVER, RESOURCEUSAGE_CONTAINER, "\\\\" + entry.name, entry.comment});
                break;
            case desktop::SmbEntryType::FileShare:
                places.push_back({RESOURCEDISPLAYTYPE_SHARE, RESOURCEUSAGE_CONNECTABLE,
                    container->remoteName + "\\" + entry.name, entry.comment});
                break;
            default:
                break; // printers, IPC and what is not a disk place
            }
        }
    }
    // The record only borrows the strings of places and provider, so both must stay unchanged
    // until MakeItem has copied them.
    for (const auto& place : places) {
        NETRESOURCE record;
        record.dwScope = RESOURCE_GLOBALNET;
        record.dwType = RESOURCETYPE_DISK;
        record.dwDisplayType = place.displayType;
        record.dwUsage = place.usage;
        record.lpLocalName = "";
        record.lpRemoteName = place.remote.c_str();
        record.lpComment = place.comment.c_str();
        record.lpProvider = provider.c_str();
        TNetworkItem item;
        if (MakeItem(record, parent, item))
            target.push_back(item);
    }
    return true;
}

// Servers and shares are emptied too and come back only on demand, through GetServers and
// GetShares. The result is true even if a network could not be read; the first such failure ends
// the loop.
bool xNetworkEnumerator::Refresh()
{
    m_networks.clear();
    m_domains.clear();
    m_servers.clear();
    m_shares.clear();
    EnumerateContainer(nullptr, m_networks);
    for (const auto& network : m_networks)
        if (!EnumerateContainer(&network, m_domains))
            break;
    return true;
}

void xNetworkEnumerator::GetNetworks(std::vector<TNetworkItem>& out)
{
    // The first call also fills the domains, so GetDomains has nothing to give before this or
    // Refresh has run.
    if (m_fresh) {
        Refresh();
        m_fresh = false;
    }
    out.insert(out.end(), m_networks.begin(), m_networks.end());
}

void xNetworkEnumerator::GetDomains(std::vector<TNetworkItem>& out) { out.insert(out.end(), m_domains.begin(), m_domains.end()); }

static void AppendChildren(const std::vector<TNetworkItem>& from, const std::string& parent, std::vector<TNetworkItem>& out)
{
    for (const auto& item : from)
        if (EqualNoCase(item.parentName, parent))
            out.push_back(item);
}

bool xNetworkEnumerator::GetServers(const std::string& domain, std::vector<TNetworkItem>& out)
{
    AppendChildren(m_servers, domain, out);
    // Tests the whole of out, so out must arrive empty: an item already in it would pass for a
    // cached server and skip the reading.
    if (!out.empty())
        return true;
    // A domain that is not cached gives no network call; one that listed no servers is asked again
    // next time.
    auto it = std::find_if(m_domains.begin(), m_domains.end(),
        [&](const TNetworkItem& item) { return EqualNoCase(item.remoteName, domain); });
    if (it != m_domains.end()) {
        const TNetworkItem container = *it;
        EnumerateContainer(&container, m_servers);
    }
    AppendChildren(m_servers, domain, out);
    return !out.empty();
}

bool xNetworkEnumerator::GetShares(const std::string& server, std::vector<TNetworkItem>& out)
{
    AppendChildren(m_shares, server, out);
    if (!out.empty())
        return true;
    // The server is sought by remoteName, backslashes included, so GetServers must have cached it
    // first.
    auto it = std::find_if(m_servers.begin(), m_servers.end(),
        [&](const TNetworkItem& item) { return EqualNoCase(item.remoteName, server); });
    if (it != m_servers.end()) {
        const TNetworkItem container = *it;
        EnumerateContainer(&container, m_shares);
    }
    AppendChildren(m_shares, server, out);
    return !out.empty();
}

std::string xNetworkEnumerator::GetDomainProvider(const std::string& domain) const
{
    for (const auto& item : m_domains)
        if (EqualNoCase(item.remoteName, domain))
            return item.provider;
    return {};
}

// Matches the displayName, such as \\Server, and returns the domain's display name, so a
// parentName WORKGROUP comes back as Workgroup. An uncached domain yields the raw parentName, an
// uncached server an empty string.
std::string xNetworkEnumerator::GetServerDomain(const std::string& server) const
{
    auto it = std::find_if(m_servers.begin(), m_servers.end(),
        [&](const TNetworkItem& item) { return EqualNoCase(item.displayName, server); });
    if (it == m_servers.end())
        return {};
    for (const auto& domain : m_domains)
        if (EqualNoCase(domain.remoteName, it->parentName))
            return domain.displayName;
    return it->parentName;
}

} // namespace vistrel
