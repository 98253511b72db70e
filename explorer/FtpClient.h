#pragma once
// The program's FTP client (libcurl): one server with its user, password
// and current folder, kept on one control connection (one curl handle) for
// as long as the client lives. It changes folders with relative paths (as
// the server's answer to PWD gives the current one), lists folders, learns
// file sizes, downloads single files into local files and uploads local
// files (web publishing), reading and writing in blocks of 1024 bytes. It
// remembers the server, login and folder, so that it connects again by
// itself, into the same folder, after the connection was closed or lost.
//
// Failures of the steps that throw are a CInternetException with the
// internet error code (12031 when the server reset the connection) and the
// step (InternetException.h); the transfers give result codes.
//
// A download that finds its local file already there keeps it only while
// its size is the server file's size. A download stops once it grows past
// the size the listing or the server announced for the file.
//
// Thread: any one thread at a time per client; each call runs to its end.
// A download may run on a thread of its own while the thread that owns the
// client waits, watched and cancelled through an FtpTransferControl (see
// FtpDownloadProgress.h for the progress window that does so).

#include "explorer/FtpListing.h"
#include "explorer/InternetException.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

/// Results of the transfers (DownloadFile, UploadFile).
enum FtpDownload : int {
    FtpDownloadDone = 1,
    FtpDownloadCancelled = 2,
    FtpDownloadFailed = 3, ///< the local file or the network failed
    FtpDownloadKept = 5, ///< the local file exists, is not empty and was kept
    FtpDownloadReset = 8, ///< the server reset the connection
};

/// What a transfer shares with the thread that watches it: the watcher
/// sets `cancel`; the transfer keeps `received` (bytes moved so far) and
/// the size it stops past (`limit`, -1 while unknown) up to date and sets
/// `grewPastSize` when the server sent more than that.
struct FtpTransferControl {
    std::atomic<bool> cancel { false };
    std::atomic<int64_t> received { 0 };
    std::atomic<int64_t> limit { -1 };
    std::atomic<bool> grewPastSize { false };
    /// An upload tells each block sent (the bytes sent so far) on the
    /// thread that runs it, and again about once a second while it waits
    /// for the server (may be empty).
    std::function<void(int64_t sent)> blockSent;
};

class FtpClient {
public:
    FtpClient();
    ~FtpClient();
    /// A copy remembers the same server, login and folder; it opens its own
    /// connection when it is first used.
    FtpClient(const FtpClient& other);
    FtpClient& operator=(const FtpClient& other);
    FtpClient(FtpClient&& other) noexcept;
    FtpClient& operator=(FtpClient&& other) noexcept;

    /// Logs in to `server` ("name" or "[v6 address]") at `port` and
    /// remembers the four values; the current folder is then empty (the
    /// folder the server logs in to). Throws (context 1802) on failure.
    void Connect(const std::string& server, const std::string& user, const std::string& password, int port = 21);
    /// Connects to the server of `address` ("ftp://server[:port]/folder")
    /// and goes to its folder ("/pub/music" as "pub/music", from the login
    /// folder); false, with the reason in `error`, when the address is no
    /// FTP address ("Please enter a valid address ..."), the server refuses
    /// the login or the folder. The client keeps `password` in memory only.
    bool OpenUrl(const std::string& address, const std::string& user, const std::string& password,
        std::string* error = nullptr);
    /// True when connected afterwards: with a connection at once; otherwise
    /// it logs in again with the remembered values and goes back to the
    /// remembered folder. False when that fails.
    bool Reconnect();
    /// Ends the control connection (the server, login and folder stay
    /// remembered for Reconnect); 1 when there was one, else 0.
    int Close();
    /// A server is remembered (the client was connected once).
    bool IsOpen() const { return !m_server.empty(); }
    /// A control connection is held.
    bool IsConnected() const;

    /// Changes the server folder: an absolute `path` ("/pub/b/c") is sent
    /// relative to the current folder (MakeRelativePath), a relative one as
    /// it stands; the current folder becomes the server's answer to PWD. 1;
    /// throws (context 1804) when the server refuses or the connection
    /// fails. Nothing is sent for "", "." or the current folder itself.
    int SetCurrentDirectory(const std::string& path);
    /// The server's current folder as it answers PWD; false (and `folder`
    /// empty) on failure.
    bool GetCurrentDirectory(std::string& folder);
    /// The current folder as last reported; empty before the first change.
    const std::string& CurrentDirectory() const { return m_folder; }
    /// `absolutePath` relative to the current folder: "../" for each of the
    /// current folder's names past the names both share, then each further
    /// name of the path with a "/" after it. With no current folder (or
    /// "/") the path without its leading "/".
    std::string MakeRelativePath(const std::string& absolutePath) const;
    static std::string MakeRelativePath(const std::string& currentFolder, const std::string& absolutePath);

    /// "ftp://" + server + "/" + current folder (no second "/" when the
    /// folder begins with one).
    std::string GetUrl() const;
    /// The address the client was opened on (OpenUrl): "ftp://" + server +
    /// the folder it went to, without a closing "/". It stays while the
    /// current folder changes: the explorer shows the site under it.
    std::string SiteUrl() const;
    /// The server part of an address ("server[:port]"); empty for no FTP address.
    static std::string ServerOf(const std::string& address);

    /// The entries of the server folder `address` (an ftp:// address of
    /// this server or a server path; "." and ".." left out); false when it
    /// cannot be listed. The listing runs on a thread of its own while the
    /// windows wait (EscapableJob.h): Escape ends it at once, and then the
    /// folder is not listed (false). A listing cut at its most entries or
    /// bytes (FtpListing.h) gives the entries before the cut, and the user
    /// is told that the folder was cut. When the server reset the
    /// connection the user is asked whether to reconnect; "Reconnect" lists
    /// again on a new control connection. User-interface thread.
    bool List(const std::string& address, std::vector<FtpEntry>& entries);
    /// The size of the file `name` of the current folder as the listing
    /// gives it; -1 when the listing has no such file or fails.
    int64_t GetRemoteFileSize(const std::string& name);

    /// Downloads `address` (an ftp:// address or a server path) into
    /// `localPath`. Unless `overwrite`, a local file that is not empty and
    /// whose size is `expectedSize` (any size when it is negative) is kept
    /// (5); the file is written beside its name and renamed over it at the
    /// end, so a failed transfer leaves nothing and an earlier copy as it
    /// was. The transfer fails once more bytes came than `expectedSize`, or
    /// when that is negative than the size the server announced. `control`
    /// (may be null) is watched for Cancel (2) and told the progress. A
    /// connection the server reset gives 8 (and the connection is dropped,
    /// so that the next call connects anew); other failures 3. The reason
    /// of a failure goes into `error`.
    int DownloadFile(const std::string& address, const std::string& localPath, bool overwrite, int64_t expectedSize,
        FtpTransferControl* control = nullptr, std::string* error = nullptr);
    /// Uploads the local file `localPath` as `remotePath` (an ftp://
    /// address or a server path; its folder must exist), replacing a
    /// server file of that name, in blocks of 1024 bytes. 1 done, 2
    /// cancelled through `control`, 3 failed (the local file cannot be read,
    /// the server refuses), 8 the server reset the connection; a transfer
    /// that did not end leaves no partial file on the server where the
    /// server still answers.
    int UploadFile(const std::string& localPath, const std::string& remotePath,
        FtpTransferControl* control = nullptr, std::string* error = nullptr);

private:
    struct Handle;
    /// The handle of the control connection, connecting first when there
    /// is none; throws (context `context`) when that fails.
    Handle& Connection(int context);
    /// The server path of `address` (the object of an ftp:// address).
    static std::string ObjectOf(const std::string& address);
    /// Sends `commands` on the control connection (no transfer); throws
    /// (context `context`) when one is refused or the connection fails.
    void SendCommands(const std::vector<std::string>& commands, int context);
    /// One listing of the current folder (MLSD where the server offers it,
    /// else LIST), read as it arrives, links resolved; where it was cut
    /// (FtpListing.h). Throws when it fails.
    FtpListingCut ListCurrentFolder(std::vector<FtpEntry>& entries);
    /// Whether the server's FEAT answer offers MLST (and so MLSD).
    bool ServerOffersMlsd();
    /// Whether the link `name` in the current folder opens as a folder: a
    /// CWD into it, then back.
    bool OpensAsFolder(const std::string& name);
    /// Runs one request on the control connection (connecting first when
    /// there is none): the common settings, then `setup` with the curl
    /// handle. When libcurl found the connection gone and logged in anew,
    /// the request ran in the login folder: it runs once more after going
    /// back to the current folder. A reset connection is dropped. Gives
    /// the curl result.
    int Perform(int context, const std::function<void(void*)>& setup);
    /// The exception for a failed curl call.
    CInternetException Failure(int curlCode, int context) const;

    std::unique_ptr<Handle> m_handle;
    std::string m_server; ///< as written in addresses ("name" or "[v6]")
    int m_port = 21;
    std::string m_user;
    std::string m_password;
    std::string m_folder;
    std::string m_site; ///< the folder OpenUrl went to
    std::string m_responses; ///< the server's replies to the last request
    int m_mlsd = -1; ///< the server lists with MLSD: 1 yes, 0 no, -1 not asked yet
    /// While set, every request ends as soon as it turns true (and the
    /// control connection with it): the user pressed Escape.
    const std::atomic<bool>* m_stop = nullptr;
};

} // namespace vistrel
