#pragma once
// The explorer's FTP client (libcurl): one server with its user, password
// and current folder, from which folders are listed and single files are
// downloaded into local files. A download that finds its local file
// already there keeps it only while its size is the server file's size.
//
// Thread: the user-interface thread; each call runs one transfer to its end.

#include <cstdint>
#include <string>
#include <vector>

namespace vistrel {

/// One entry of a server folder.
struct FtpEntry {
    std::string name;
    bool folder = false;
    int64_t size = -1;
};

/// Results of DownloadFile.
enum FtpDownload : int {
    FtpDownloadDone = 1,
    FtpDownloadCancelled = 2,
    FtpDownloadFailed = 3,
    FtpDownloadKept = 5, ///< the local file exists, is not empty and was kept
};

class FtpClient {
public:
    FtpClient() = default;

    /// Connects to the server of `address` ("ftp://server[:port]/folder")
    /// and goes to its folder; false, with the reason in `error`, when the
    /// address is no FTP address, the server refuses the login or the
    /// folder cannot be listed. The client keeps `password` in memory only.
    bool OpenUrl(const std::string& address, const std::string& user, const std::string& password,
        std::string* error = nullptr);
    bool IsOpen() const { return !m_server.empty(); }
    /// "ftp://" + server + "/" + current folder, without a closing "/".
    std::string GetUrl() const;
    /// The server part of an address ("server[:port]"); empty for no FTP address.
    static std::string ServerOf(const std::string& address);

    /// The entries of the server folder `address` ("." and ".." left out);
    /// false when it cannot be listed.
    bool List(const std::string& address, std::vector<FtpEntry>& entries);
    /// Downloads `address` into `localPath`. Unless `overwrite`, a local
    /// file that is not empty and whose size is `expectedSize` (any size
    /// when it is negative) is kept; the file is written beside its name and
    /// renamed over it at the end, so a failed transfer leaves nothing.
    int DownloadFile(const std::string& address, const std::string& localPath, bool overwrite, int64_t expectedSize);

private:
    /// List's transfer; its libcurl result code.
    int ListFolder(const std::string& address, std::vector<FtpEntry>& entries);

    std::string m_server;
    std::string m_folder;
    std::string m_user;
    std::string m_password;
};

/// Entries of a Unix-style FTP LIST answer ("drwxr-xr-x 2 u g 4096 Jan 1 2026 name").
std::vector<FtpEntry> ParseFtpListing(const std::string& listing);

} // namespace vistrel
