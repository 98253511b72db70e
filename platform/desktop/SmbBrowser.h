#pragma once
// Browsing the Windows network through Samba's libsmbclient: the
// workgroups of the network (smb://), the servers of a workgroup
// (smb://GROUP/), the shares of a server (smb://server/) and the folders
// and files of a share (smb://server/share/path/). A server may carry a
// port (smb://host:port/).
//
// Logins are guest logins unless a share refuses them; then the installed
// credential asker is asked (each time a new connection needs it). What it
// answers is kept in this process's memory only, never written anywhere.
//
// Thread: the user-interface thread (calls block while the network answers).

#include <functional>
#include <string>
#include <vector>

namespace desktop {

enum class SmbEntryType : unsigned {
    Workgroup = 1,
    Server = 2,
    FileShare = 3,
    PrinterShare = 4,
    CommsShare = 5,
    IpcShare = 6,
    Dir = 7,
    File = 8,
    Link = 9,
};

struct SmbEntry {
    SmbEntryType type = SmbEntryType::File;
    std::string name;
    std::string comment;
};

/// The file of Samba's client library, opened by that name on the system's
/// search path when the first container is listed.
inline constexpr const char* kSmbClientFile = "libsmbclient.so.0";

/// Lists the container at `url`; false with the reason (errno text) when it
/// cannot be opened or read, or with the message for the user when Samba's
/// client library cannot be had (it is opened on the first listing); the
/// entries read before a read error stay.
bool SmbListContainer(const std::string& url, std::vector<SmbEntry>& entries, std::string& error);

/// Asks the user for the user name and password of `server`/`share`; false
/// when the user cancelled.
using SmbCredentialAsker
    = std::function<bool(const std::string& server, const std::string& share, std::string& user, std::string& password)>;
/// Installs the asker (empty: guest logins only).
void SetSmbCredentialAsker(SmbCredentialAsker asker);
/// Forgets every login the user gave (the next share that refuses the
/// guest asks again).
void ForgetSmbCredentials();

} // namespace desktop
