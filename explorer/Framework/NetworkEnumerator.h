#pragma once
// The network neighbourhood of the explorer: networks, their workgroups
// and domains, their servers and the disk shares of a server, read through
// the SMB browser (platform/desktop/SmbBrowser.h) and kept in a cache
// until the program ends. The one network is the Windows network of
// Samba; its workgroups come from smb://, a workgroup's servers from
// smb://GROUP/ and a server's shares from smb://server/.
//
// Thread: the user-interface thread (the network calls block it).

#include "explorer/Framework/NetworkItem.h"

#include <string>
#include <vector>

namespace vistrel {

/// The provider name of the Windows network.
inline constexpr const char* kWindowsNetworkProvider = "Microsoft Windows Network";

class xNetworkEnumerator {
public:
    /// Copies of every network (reads the network on the first call).
    void GetNetworks(std::vector<TNetworkItem>& out);
    /// Copies of every cached domain; never reads the network.
    void GetDomains(std::vector<TNetworkItem>& out);
    /// The servers of `domain` (cached, else read once); true when any.
    bool GetServers(const std::string& domain, std::vector<TNetworkItem>& out);
    /// The shares of `server` (cached, else read once); true when any.
    bool GetShares(const std::string& server, std::vector<TNetworkItem>& out);
    /// The provider of `domain`, i.e. the name of its network; empty when
    /// it is not cached.
    std::string GetDomainProvider(const std::string& domain) const;
    /// The display name of the domain of the server displayed as `server`.
    std::string GetServerDomain(const std::string& server) const;
    /// Empties the cache and reads the networks and their domains again.
    bool Refresh();
    /// Reads the places inside `container` (null: the networks) into
    /// `target`. True unless the container could not be opened.
    bool EnumerateContainer(const TNetworkItem* container, std::vector<TNetworkItem>& target);

    /// WORKGROUP becomes Workgroup, \\SERVER becomes \\Server; names in mixed
    /// case are left alone.
    static std::string NormalizeName(const std::string& name);
    /// Composes the description and caption of a failed network call (kept
    /// in LastError, shown nowhere). True when a caption was composed.
    bool ReportNetError(long result, const std::string& callName);
    const std::string& LastError() const { return m_lastError; }
    const std::string& LastErrorCaption() const { return m_lastCaption; }

    /// Turns a found place into an item (the processing of one record);
    /// false when the place is not listed (another network, the logon share).
    static bool MakeItem(const NETRESOURCE& found, const std::string& parentName, TNetworkItem& item);

private:
    std::vector<TNetworkItem> m_networks;
    std::vector<TNetworkItem> m_domains;
    std::vector<TNetworkItem> m_servers;
    std::vector<TNetworkItem> m_shares;
    bool m_fresh = true;
    std::string m_lastError;
    std::string m_lastCaption;
};

/// The process-wide enumerator, made on first use.
xNetworkEnumerator* GetNetworkEnumerator();
/// Deletes it (the links' shutdown).
void DeleteNetworkEnumerator();

} // namespace vistrel
