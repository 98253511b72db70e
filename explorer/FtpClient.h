#pragma once
// The explorer's FTP client (libcurl): one server with its user, password
// and current folder, from which folders are listed and single files are
// downloaded into local files. A download that finds its local file
// already there keeps it only while its size is the server file's size.
// A download stops once it grows past the size the listing or the server
// announced for the file.
//
// Thread: any one thread per client; each call runs one transfer to its
// end. A download may run on a thread of its own with a copy of the
// client, watched and cancelled through an FtpTransferControl (see
// FtpDownloadProgress.h for the progress window that does so).

#include <atomic>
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

/// What a download shares with the thread that watches it: the watcher
/// sets `cancel`; the download keeps `received` and the size it stops past
/// (`limit`, -1 while unknown) up to date and sets `grewPastSize` when the
/// server sent more than that.
struct FtpTransferControl {
    std::atomic<bool> cancel { false };
    std::atomic<int64_t> received { 0 };
    std::atomic<int64_t> limit { -1 };
    std::atomic<bool> grewPastSize { false };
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
    /// renamed over it at the end, so a failed transfer leaves nothing. The
    /// transfer fails once more bytes came than `expectedSize`, or when that
    /// is negative than the size the server announced. `control` (may be
    /// null) is watched for Cancel (FtpDownloadCancelled) and told the
    /// progress.
    int DownloadFile(const std::string& address, const std::string& localPath, bool overwrite, int64_t expectedSize,
        FtpTransferControl* control = nullptr);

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
