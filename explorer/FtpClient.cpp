/*
 * Talks to FTP servers through libcurl: logs in, changes and lists folders, and moves files both
 * ways. Requests go through Perform, which gets a handle from Connection, sets the common options,
 * lets the caller add its own and gathers the server's replies in m_responses, where folders,
 * features and refusals are read. The current folder is kept in m_folder apart from the
 * connection, so a handle can be dropped after a failure and the next request connects again.
 * Errors travel inside the client as CInternetException; the listing and transfer calls turn them
 * into return values.
 */
#include "explorer/FtpClient.h"

#include "explorer/EscapableJob.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <curl/curl.h>
#include <strings.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>

namespace vistrel {

namespace {

    constexpr size_t kBlockSize = 1024;

    // libcurl's global setup has to be done before the first handle is made; call_once makes a
    // second thread wait until the first has finished it.
    void InitCurlOnce()
    {
        static std::once_flag once;
        std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    }

    // Returning less than the count offered would make libcurl break off the request, so the full
    // count goes back.
    size_t AppendText(char* data, size_t size, size_t count, void* out)
    {
        static_cast<std::string*>(out)->append(data, size * count);
        return size * count;
    }

    // A listing under way: read as it arrives, ended when it is cut or the
    // user stops it.
    struct ListingTransfer {
        FtpListingReader reader;
        const std::atomic<bool>* stop = nullptr;
    };

    // Returning 0 for a block ends the transfer with CURLE_WRITE_ERROR. Perform turns a stop into
    // an abort because it looks at the flag again, and ListCurrentFolder knows a cut listing by
    // the reader's Cut().
    size_t ReadListing(char* data, size_t size, size_t count, void* out)
    {
        auto* listing = static_cast<ListingTransfer*>(out);
        if (listing->stop && *listing->stop)
            return 0;
        return listing->reader.Add(data, size * count) ? size * count : 0;
    }

    // Called by libcurl about once a second and whenever data moved, also
    // while a command's answer is awaited: ends the request once the user
    // stopped it.
    int WatchStop(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        return *static_cast<const std::atomic<bool>*>(data) ? 1 : 0;
    }

    // One download's local file and its watch: the bytes that came and the
    // size past which the download stops.
    struct Download {
        std::FILE* file = nullptr;
        // -1 while no size is known; blocks of any size then pass until WatchDownload learns one.
        int64_t limit = -1;
        int64_t received = 0;
        bool grewPastSize = false;
        // False when the partial file could not be emptied for an attempt; WriteFileData then
        // refuses the data, so old and new bytes do not mix.
        bool writable = true;
        FtpTransferControl* control = nullptr;
    };

    // Checks the limit before writing. With a limit of 3000 and 2048 bytes received, a block of
    // 952 makes exactly 3000 and is written, while one of 953 sets grewPastSize and is refused
    // whole. A count below the one offered, also from a short fwrite on a full disk, ends the
    // transfer with CURLE_WRITE_ERROR.
    size_t WriteFileData(char* data, size_t size, size_t count, void* out)
    {
        auto* download = static_cast<Download*>(out);
        size_t const bytes = size * count;
        if (!download->writable)
            return 0;
        if (download->limit >= 0 && download->received + int64_t(bytes) > download->limit) {
            // More than announced: a server that never stops is not followed.
            download->grewPastSize = true;
            if (download->control)
                download->control->grewPastSize = true;
            return 0;
        }
        size_t const written = std::fwrite(data, 1, bytes, download->file);
        download->received += int64_t(written);
        if (download->control)
            download->control->received = download->received;
        return written;
    }

    // Called by libcurl about once a second and whenever data came: the size
    // the server announced becomes the limit when the caller knew none, and
    // a cancel request ends the transfer.
    int WatchDownload(void* data, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* download = static_cast<Download*>(data);
        // A total of 0 means that libcurl knows no size yet. A limit given by the caller is kept,
        // whatever the server announces.
        if (download->limit < 0 && total > 0) {
            download->limit = int64_t(total);
            if (download->control)
                download->control->limit = download->limit;
        }
        return download->control && download->control->cancel ? 1 : 0;
    }

    // One upload's local file and its watch.
    struct Upload {
        std::FILE* file = nullptr;
        // Needed because a failed read reaches the caller as CURLE_ABORTED_BY_CALLBACK, the same
        // code as a cancel.
        bool readFailed = false;
        int64_t sent = 0;
        FtpTransferControl* control = nullptr;
    };

    // Hands libcurl the next block of at most 1024 bytes. 0 bytes mean the end of the file, so
    // ferror has to tell a read error from an end. In an upload, control->received counts the
    // bytes sent.
    size_t ReadFileData(char* data, size_t size, size_t count, void* in)
    {
        auto* upload = static_cast<Upload*>(in);
        size_t const bytes = std::fread(data, 1, std::min(size * count, kBlockSize), upload->file);
        if (bytes == 0 && std::ferror(upload->file)) {
            upload->readFailed = true;
            return CURL_READFUNC_ABORT;
        }
        upload->sent += int64_t(bytes);
        if (upload->control) {
            upload->control->received = upload->sent;
            if (bytes > 0 && upload->control->blockSent)
                upload->control->blockSent(upload->sent);
        }
        return bytes;
    }

    // Called by libcurl about once a second and whenever data went out, also
    // while the sent data waits in the connection's buffers for a slow
    // server and while the server's answer is awaited: the caller hears of
    // it as of a block sent, and a cancel request ends the transfer.
    int WatchUpload(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* upload = static_cast<Upload*>(data);
        if (!upload->control)
            return 0;
        if (upload->control->blockSent && upload->sent > 0)
            upload->control->blockSent(upload->sent);
        return upload->control->cancel ? 1 : 0;
    }

    bool StartsWithFtp(const std::string& text)
    {
        return text.size() >= 6 && strncasecmp(text.c_str(), "ftp://", 6) == 0;
    }

    bool SameIgnoringCase(const std::string& a, const std::string& b)
    {
        return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
    }

    // A line break or NUL would end a command to the server and start another.
    bool SafeInCommand(const std::string& text)
    {
        // The length 3 is given because a string built from the pointer alone would end before the
        // NUL and not test for it.
        return text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos;
    }

    // Empty parts are dropped: "/pub//a/" gives "pub" and "a", and "/" gives nothing.
    std::vector<std::string> SplitAtSlashes(const std::string& path)
    {
        std::vector<std::string> names;
        size_t begin = 0;
        while (begin <= path.size()) {
            size_t end = path.find('/', begin);
            if (end == std::string::npos)
                end = path.size();
            if (end > begin)
                names.push_back(path.substr(begin, end - begin));
            begin = end + 1;
        }
        return names;
    }

    // The folder of the last answer to PWD ("257 "/pub" is the current
    // directory."); a doubled quote stands for one quote in the name.
    bool LastPwdAnswer(const std::string& responses, std::string& folder)
    {
        // Searches from the back, as the replies to several commands can stand here, and takes
        // "257 " only at the start of a line; the same digits inside a message are passed over.
        size_t at = responses.rfind("257 ");
        while (at != std::string::npos && at > 0 && responses[at - 1] != '\n')
            at = at > 0 ? responses.rfind("257 ", at - 1) : std::string::npos;
        if (at == std::string::npos)
            return false;
        size_t i = responses.find('"', at);
        size_t const lineEnd = responses.find('\n', at);
        // The opening quote has to be on the same line, or a quote from a later reply would be
        // read as the folder.
        if (i == std::string::npos || i > lineEnd)
            return false;
        std::string name;
        for (++i; i < responses.size() && i < lineEnd; ++i) {
            if (responses[i] == '"') {
                if (i + 1 < responses.size() && responses[i + 1] == '"') {
                    name += '"';
                    ++i;
                    continue;
                }
                folder = name;
                return true;
            }
            name += responses[i];
        }
        return false;
    }

    // The last reply line of the server, for the user.
    std::string LastReply(const std::string& responses)
    {
        std::string text = responses;
        // Cut first, as otherwise nothing would follow the last line break and the reply would
        // come out empty.
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
            text.pop_back();
        size_t const start = text.rfind('\n');
        return start == std::string::npos ? text : text.substr(start + 1);
    }

    // The server part "name[:port]" split into its name and port.
    bool SplitServer(const std::string& server, std::string& name, int& port)
    {
        // "host:2121" gives "host" and 2121, and "host" alone keeps port 21. An IPv6 address has
        // to be in brackets, because its own colons would look like a port: "[::1]:2121" gives
        // "[::1]" and 2121, the brackets staying for the URL.
        port = 21;
        size_t colon = std::string::npos;
        if (!server.empty() && server.front() == '[') {
            size_t const close = server.find(']');
            if (close == std::string::npos)
                return false;
            name = server.substr(0, close + 1);
            if (close + 1 < server.size()) {
                if (server[close + 1] != ':')
                    return false;
                colon = close + 1;
            }
        } else {
            colon = server.find(':');
            name = server.substr(0, colon);
        }
        if (colon != std::string::npos) {
            std::string const digits = server.substr(colon + 1);
            // Five digits at most keep stoi in range; 0 and 65536 pass here and are refused below.
            if (digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos)
                return false;
            port = std::stoi(digits);
            if (port <= 0 || port > 65535)
                return false;
        }
        return !name.empty();
    }

    // Whether the handle's control connection is still there.
    bool ControlConnectionOpen(CURL* curl)
    {
        curl_socket_t socket = CURL_SOCKET_BAD;
        return curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK && socket != CURL_SOCKET_BAD;
    }

    // Failures of the connection rather than refusals by the server. For these codes Perform drops
    // the handle, Failure reports kInternetConnectionReset, and List offers the user a new
    // connection.
    bool IsReset(int curlCode)
    {
        switch (curlCode) {
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_FTP_WEIRD_SERVER_REPLY:
        case CURLE_FTP_ACCEPT_FAILED:
        case CURLE_FTP_CANT_GET_HOST:
        case CURLE_FTP_WEIRD_PASV_REPLY:
        case CURLE_FTP_WEIRD_227_FORMAT:
            return true;
        default:
            return false;
        }
    }

    // Closes a curl slist when it goes.
    struct CommandList {
        curl_slist* list = nullptr;
        // libcurl does not copy the list given to CURLOPT_QUOTE, so it has to live until the
        // request is over. The destructor frees it also when an exception leaves SendCommands.
        ~CommandList() { curl_slist_free_all(list); }
    };

} // namespace

// Owns the curl handle and with it the control connection that libcurl keeps open between
// requests; destroying it is how the client disconnects.
struct FtpClient::Handle {
    CURL* curl = nullptr;
    bool fresh = true; ///< no request ran on it yet: the next one logs in
    ~Handle()
    {
        if (curl)
            curl_easy_cleanup(curl);
    }
};

FtpClient::FtpClient() = default;
FtpClient::~FtpClient() = default;

// A copy takes the address, login and folders but not the connection, since two clients on one
// connection would move each other's current folder. Its first request logs in by itself.
FtpClient::FtpClient(const FtpClient& other)
    : m_server(other.m_server)
    , m_port(other.m_port)
    , m_user(other.m_user)
    , m_password(other.m_password)
    , m_folder(other.m_folder)
    , m_site(other.m_site)
{
}

FtpClient& FtpClient::operator=(const FtpClient& other)
{
    if (this != &other) {
        // This handle is logged in to the old server, so it must not serve requests for the new
        // one.
        m_handle.reset();
        m_server = other.m_server;
        m_port = other.m_port;
        m_user = other.m_user;
        m_password = other.m_password;
        m_folder = other.m_folder;
        m_site = other.m_site;
    }
    return *this;
}

// Unlike a copy, a move hands over the live connection; OpenUrl and List rely on that.
FtpClient::FtpClient(FtpClient&& other) noexcept = default;
FtpClient& FtpClient::operator=(FtpClient&& other) noexcept = default;

bool FtpClient::IsConnected() const { return m_handle != nullptr; }

// Builds the exception from libcurl's code and the replies in m_responses, so it has to be called
// before another request clears them.
CInternetException FtpClient::Failure(int curlCode, int context) const
{
    std::string const reply = LastReply(m_responses);
    switch (curlCode) {
    case CURLE_LOGIN_DENIED:
        return { kInternetLoginFailed, context, "The FTP server did not accept the user name or password." };
    case CURLE_COULDNT_CONNECT:
        return { kInternetCannotConnect, context, "Cannot connect to the FTP server " + m_server + "." };
    case CURLE_COULDNT_RESOLVE_HOST:
        return { kInternetNameNotResolved, context, "The server name " + m_server + " cannot be resolved." };
    case CURLE_OPERATION_TIMEDOUT:
        return { kInternetTimeout, context, "The FTP server did not answer in time." };
    default:
        break;
    }
    if (IsReset(curlCode))
        return { kInternetConnectionReset, context, "The FTP server reset the connection." };
    // The server's own words where it refused a command.
    std::string text = reply.size() > 4 && (reply[0] == '4' || reply[0] == '5') ? reply : std::string();
    // A last reply that starts with 4 or 5, such as "550 No such file", is shown as it came;
    // otherwise libcurl's text for the code is used.
    if (text.empty())
        text = curl_easy_strerror(CURLcode(curlCode));
    return { kInternetExtendedError, context, text };
}

// Returns an existing handle without testing whether its connection still lives, which is
// Perform's task. With none it opens one and logs in, or throws and leaves the client unconnected.
FtpClient::Handle& FtpClient::Connection(int context)
{
    if (m_handle)
        return *m_handle;
    if (m_server.empty())
        throw CInternetException(kInternetCannotConnect, context, "No FTP server is chosen.");
    InitCurlOnce();
    auto handle = std::make_unique<Handle>();
    handle->curl = curl_easy_init();
    if (!handle->curl)
        throw CInternetException(kInternetCannotConnect, kContextOpenSession, "The internet session cannot be opened.");
    // Stored before the login, because SendCommands comes back here through Perform and would
    // otherwise open handle after handle.
    m_handle = std::move(handle);
    // The login: nothing but it (and the PWD libcurl asks) is sent. Then
    // back into the folder the client was in.
    std::string const folder = m_folder;
    // With m_folder still set, SetCurrentDirectory would take the path for the folder already open
    // and send nothing.
    m_folder.clear();
    try {
        SendCommands({}, context);
        if (!folder.empty())
            SetCurrentDirectory(folder);
    } catch (const CInternetException& e) {
        // A login that failed halfway leaves no handle, and the folder is put back for a later
        // try. The error is thrown again with the caller's context in place of the folder
        // change's.
        m_handle.reset();
        m_folder = folder;
        throw CInternetException(e.Error(), context, e.ErrorMessage());
    }
    return *m_handle;
}

// Runs one request and returns libcurl's code; a failed login throws from Connection. setup comes
// after the common options, so it can replace them. It may be called twice, so it has to start its
// own data afresh each time.
int FtpClient::Perform(int context, const std::function<void(void*)>& setup)
{
    for (int attempt = 0;; ++attempt) {
        Handle& handle = Connection(context);
        CURL* curl = handle.curl;
        if (!handle.fresh && !ControlConnectionOpen(curl)) {
            // libcurl closed the control connection (as it does after a
            // refused command) or the server did: a new one logs in and goes
            // back to the current folder before the request is sent, so that
            // it is not carried out in the login folder first.
            m_handle.reset();
            // Undoes the loop's increment, so a connection found closed beforehand does not use up
            // the one repeat allowed further down.
            --attempt;
            continue;
        }
        // Clears the options of the previous request, such as its commands or its upload mode, but
        // keeps the open connection.
        curl_easy_reset(curl);
        std::string const url = "ftp://" + m_server + ":" + std::to_string(m_port) + "/";
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
        if (!m_user.empty()) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, m_user.c_str());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
        }
        // libcurl changes no folder itself: the client does, with relative
        // paths, and names files relative to the current folder.
        curl_easy_setopt(curl, CURLOPT_FTP_FILEMETHOD, long(CURLFTPMETHOD_NOCWD));
        // TLS whenever the server offers it.
        curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
        // A silent server is given up after 10 s.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, 10L);
        // The limits cover separate stages: connecting, waiting for a command's answer, and data
        // staying below 1 byte a second for 10 seconds. A slow transfer that keeps moving has no
        // time limit.
        curl_easy_setopt(curl, CURLOPT_FTP_RESPONSE_TIMEOUT, 10L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, 10L);
        // Keeps libcurl from using signals for its timeouts, which do not go with threads; List
        // runs its requests on another one.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // Data moves in blocks of 1024 bytes.
        curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, long(kBlockSize));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, AppendText);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &m_responses);
        // Applies while List has a job running. libcurl calls no progress function until
        // NOPROGRESS is 0. Downloads and uploads put their own watch in its place through setup.
        if (m_stop) {
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchStop);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_stop));
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        }
        setup(curl);
        // Emptied just before sending, so that the greeting test, LastPwdAnswer and Failure see
        // the replies to this request alone.
        m_responses.clear();
        // Remembered before the flag is cleared: on a fresh handle the greeting is expected, later
        // it shows that libcurl logged in again unasked.
        bool const expectLogin = handle.fresh;
        handle.fresh = false;
        CURLcode const result = m_stop && *m_stop ? CURLE_ABORTED_BY_CALLBACK : curl_easy_perform(curl);
        if (m_stop && *m_stop) {
            // Stopped in the middle of a command: the connection's state is
            // unknown, the next request connects anew.
            m_handle.reset();
            return CURLE_ABORTED_BY_CALLBACK;
        }
        // A new control connection begins with the server's greeting.
        bool const loggedIn = m_responses.compare(0, 3, "220") == 0;
        if (loggedIn && !expectLogin) {
            // libcurl found the connection gone and logged in anew, in the
            // login folder: once more from the current folder.
            if (attempt == 0 && !m_folder.empty()) {
                // Repeated once at most, and not at all with an empty m_folder, since the login
                // folder is then the current one.
                m_handle.reset();
                continue;
            }
        }
        if (IsReset(result))
            m_handle.reset();
        return result;
    }
}

// Sends the commands in order within one request. libcurl stops at the first one refused and this
// throws. An empty list does nothing but log in, which is how Connection uses it.
void FtpClient::SendCommands(const std::vector<std::string>& commands, int context)
{
    CommandList quote;
    for (const std::string& command : commands) {
        if (!SafeInCommand(command))
            throw CInternetException(kInternetExtendedError, context, "A name holds a line break.");
        quote.list = curl_slist_append(quote.list, command.c_str());
    }
    int const result = Perform(context, [&](void* curl) {
        // Keeps libcurl from listing the folder that the URL names.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
        if (quote.list)
            curl_easy_setopt(curl, CURLOPT_QUOTE, quote.list);
    });
    if (result != CURLE_OK)
        throw Failure(result, context);
}

// Logs in at once and throws when that fails. m_mlsd of -1 means not asked yet: the answer belongs
// to the server, so a new server is asked again.
void FtpClient::Connect(const std::string& server, const std::string& user, const std::string& password, int port)
{
    Close();
    m_server = server;
    m_port = port;
    m_user = user;
    m_password = password;
    m_folder.clear();
    m_mlsd = -1;
    Connection(kContextConnect);
}

bool FtpClient::OpenUrl(const std::string& address, const std::string& user, const std::string& password,
    std::string* error)
{
    std::string const server = ServerOf(address);
    std::string name;
    int port = 21;
    if (server.empty() || !SplitServer(server, name, port)) {
        if (error)
            *error = res::LoadString(605).value_or("Please enter a valid address or URL for an FTP server.");
        return false;
    }
    std::string object = address.substr(6 + server.size());
    if (object.size() > 1 && object.front() == '/')
        object.erase(0, 1);
    // The client changes only once the server took the login and the folder.
    FtpClient probe;
    try {
        probe.Connect(name, user, password, port);
        probe.SetCurrentDirectory(object);
    } catch (const CInternetException& e) {
        // The reason the user can act on; the password is never part of it.
        if (error) {
            // The reason is put in place of "%s" by hand, so a percent sign in a server's reply
            // stays plain text. A format without "%s" gets the reason at its end.
            std::string const format = res::LoadString(608).value_or("Error connecting to FTP server: %s");
            std::string const text = e.ErrorMessage();
            *error = text.empty() ? res::LoadString(606).value_or("Error establishing FTP connection")
                                  : format.substr(0, format.find("%s")) + text
                    + (format.find("%s") == std::string::npos ? std::string() : format.substr(format.find("%s") + 2));
        }
        return false;
    }
    // Keeps the folder entered now as the site's start for SiteUrl; later folder changes do not
    // move it.
    probe.m_site = probe.m_folder == "/" ? std::string() : probe.m_folder;
    *this = std::move(probe);
    return true;
}

bool FtpClient::Reconnect()
{
    if (m_handle)
        return true;
    try {
        Connection(kContextReconnect);
        return true;
    } catch (const CInternetException&) {
        return false;
    }
}

// Only the connection goes. Server, login and m_folder stay, so a later request connects again by
// itself. Returns 1 when there was a connection to close, otherwise 0.
int FtpClient::Close()
{
    if (!m_handle)
        return 0;
    m_handle.reset();
    return 1;
}

// Moves to a folder and records it in the server's own spelling. Returns 1 also when nothing had
// to be sent; failures throw.
int FtpClient::SetCurrentDirectory(const std::string& path)
{
    if (path.empty() || path == "." || SameIgnoringCase(path, m_folder))
        return 1;
    if (m_folder.empty() && path.size() == 1 && path == "/")
        return 1;
    // Compared without the leading slash, "pub" and "/pub" count as the same folder, and no
    // command is sent.
    if (path.front() == '/') {
        if (!m_folder.empty() && m_folder.front() != '/' && path.size() > 1 && SameIgnoringCase(m_folder, path.substr(1)))
            return 1;
    } else if (m_folder.size() > 1 && m_folder.front() == '/' && SameIgnoringCase(m_folder.substr(1), path)) {
        return 1;
    }
    // From "/pub/a" to "/pub/b" this sends "CWD ../b/". An empty result means the folder is
    // already open, as for "/pub/" while in "/pub".
    std::string const target = path.front() == '/' ? MakeRelativePath(path) : path;
    if (target.empty())
        return 1;
    // PWD goes in the same request, so its answer is in m_responses when it is read below.
    SendCommands({ "CWD " + target, "PWD" }, kContextChangeFolder);
    std::string folder;
    if (!LastPwdAnswer(m_responses, folder))
        throw CInternetException(kInternetExtendedError, kContextChangeFolder,
            "The FTP server did not tell its current folder.");
    m_folder = folder;
    return 1;
}

// Asks the server and leaves m_folder alone. A failed request, an answer without a quoted path or
// a path over 2048 bytes gives false and an empty folder.
bool FtpClient::GetCurrentDirectory(std::string& folder)
{
    folder.clear();
    try {
        SendCommands({ "PWD" }, kContextChangeFolder);
    } catch (const CInternetException&) {
        return false;
    }
    if (!LastPwdAnswer(m_responses, folder) || folder.size() > 2048) {
        folder.clear();
        return false;
    }
    return true;
}

std::string FtpClient::MakeRelativePath(const std::string& absolutePath) const
{
    return MakeRelativePath(m_folder, absolutePath);
}

// Skips the names both paths share, goes up once for each name left of the current folder and then
// down the rest: from "/pub/a/b" to "/pub/c" one name is shared, which gives "../../c/". Equal
// paths give an empty string. With an empty current folder or "/", only the leading slash is
// removed.
std::string FtpClient::MakeRelativePath(const std::string& currentFolder, const std::string& absolutePath)
{
    if (currentFolder.empty() || currentFolder == "/")
        return !absolutePath.empty() && absolutePath.front() == '/' ? absolutePath.substr(1) : absolutePath;
    std::vector<std::string> const from = SplitAtSlashes(currentFolder);
    std::vector<std::string> const to = SplitAtSlashes(absolutePath);
    size_t shared = 0;
    while (shared < from.size() && shared < to.size() && SameIgnoringCase(from[shared], to[shared]))
        ++shared;
    std::string relative;
    for (size_t i = shared; i < from.size(); ++i)
        relative += "../";
    for (size_t i = shared; i < to.size(); ++i)
        relative += to[i] + "/";
    return relative;
}

std::string FtpClient::GetUrl() const
{
    std::string const server = m_server + (m_port != 21 ? ":" + std::to_string(m_port) : std::string());
    return "ftp://" + server + (!m_folder.empty() && m_folder.front() == '/' ? m_folder : "/" + m_folder);
}

std::string FtpClient::SiteUrl() const
{
    std::string const server = m_server + (m_port != 21 ? ":" + std::to_string(m_port) : std::string());
    std::string site = !m_site.empty() && m_site.front() != '/' ? "/" + m_site : m_site;
    while (!site.empty() && site.back() == '/')
        site.pop_back();
    return "ftp://" + server + site;
}

std::string FtpClient::ServerOf(const std::string& address)
{
    if (!StartsWithFtp(address))
        return {};
    std::string const rest = address.substr(6);
    return rest.substr(0, rest.find('/'));
}

// Gives the path with its leading slash, or "/" when the address ends after the server. Text
// without the scheme comes back unchanged, so List and the transfers take plain paths too.
std::string FtpClient::ObjectOf(const std::string& address)
{
    if (!StartsWithFtp(address))
        return address;
    size_t const slash = address.find('/', 6);
    return slash == std::string::npos ? std::string("/") : address.substr(slash);
}

namespace {

    // Tells the user that the listing of `folder` was cut, and where.
    void TellListingCut(const std::string& folder, FtpListingCut cut, size_t shown)
    {
        std::string const text = cut == FtpListingCut::Entries
            ? "The folder " + folder + " on the FTP server holds more than " + std::to_string(kMaxFtpListingEntries)
                + " entries; only the first " + std::to_string(shown) + " are shown."
            : "The listing of the folder " + folder + " from the FTP server is longer than "
                + std::to_string(kMaxFtpListingBytes >> 20) + " MB; only the " + std::to_string(shown)
                + " entries of its first " + std::to_string(kMaxFtpListingBytes >> 20) + " MB are shown.";
        ui::ShowMessageBox(text, "", ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }

} // namespace

// Lists a folder in a job the user can stop. entries is replaced only by a listing that succeeded,
// cut or not; otherwise it keeps its content. A second round runs only after a reset connection
// and the user's consent.
bool FtpClient::List(const std::string& address, std::vector<FtpEntry>& entries)
{
    std::string folder = ObjectOf(address);
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<FtpEntry> listed;
        FtpListingCut cut = FtpListingCut::None;
        std::optional<CInternetException> failure;
        std::atomic<bool> stop { false };
        // The connection goes to the listing's thread and comes back after
        // it: nothing on this thread can reach it meanwhile.
        FtpClient listing = std::move(*this);
        *this = FtpClient();
        listing.m_stop = &stop;
        bool const ended = RunEscapableJob(
            [&] {
                try {
                    listing.SetCurrentDirectory(folder);
                    cut = listing.ListCurrentFolder(listed);
                } catch (const CInternetException& e) {
                    // Carried out of the job in a variable, because an exception cannot pass from
                    // one thread to another by itself.
                    failure = e;
                }
            },
            stop);
        // The flag lives for one round of the loop; a pointer kept in the client would dangle
        // after it.
        listing.m_stop = nullptr;
        *this = std::move(listing);
        if (!ended)
            return false;
        if (!failure) {
            entries = std::move(listed);
            if (cut != FtpListingCut::None)
                TellListingCut(folder, cut, entries.size());
            return true;
        }
        if (failure->Error() != kInternetConnectionReset || attempt > 0)
            return false;
        // The user decides whether to go on with a new connection.
        std::vector<std::string> const buttons { res::LoadString(2605).value_or("Reconnect"),
            res::LoadString(1948).value_or("Cancel") };
        if (ui::ShowChoice(failure->ErrorMessage(), "", buttons, 0) != 0)
            return false;
        Close();
    }
    return false;
}

bool FtpClient::ServerOffersMlsd()
{
    try {
        SendCommands({ "FEAT" }, kContextChangeFolder);
    } catch (const CInternetException& e) {
        // A reset is passed on so that List can offer a new connection; another failure of FEAT
        // only means that LIST is used.
        if (e.Error() == kInternetConnectionReset)
            throw;
        return false;
    }
    // "211-Features:", one feature a line with a blank before it, "211 End".
    std::istringstream lines(m_responses);
    std::string line;
    while (std::getline(lines, line)) {
        // Status lines start in the first column and are skipped. In " MLST type*;size*;" the four
        // letters after the blank decide; MLST counts because servers announce MLSD under that
        // name.
        size_t const start = line.find_first_not_of(' ');
        if (start == std::string::npos || start == 0)
            continue;
        std::string const feature = line.substr(start, 4);
        if (SameIgnoringCase(feature, "MLST") || SameIgnoringCase(feature, "MLSD"))
            return true;
    }
    return false;
}

// Finds out whether a name is a folder by entering it and going back. The way back is an absolute
// path, because ".." behind a link may lead to another parent; without such a path the answer is
// false.
bool FtpClient::OpensAsFolder(const std::string& name)
{
    std::string back = m_folder;
    if (back.empty() || back.front() != '/') {
        SendCommands({ "PWD" }, kContextChangeFolder);
        if (!LastPwdAnswer(m_responses, back) || back.empty() || back.front() != '/')
            return false;
        // Also needed after a refusal, when libcurl may close the connection and the next login
        // has to find its way back here.
        m_folder = back;
    }
    try {
        SendCommands({ "CWD " + name }, kContextChangeFolder);
    } catch (const CInternetException& e) {
        if (e.Error() == kInternetConnectionReset)
            throw;
        return false;
    }
    SendCommands({ "CWD " + back }, kContextChangeFolder);
    return true;
}

FtpListingCut FtpClient::ListCurrentFolder(std::vector<FtpEntry>& entries)
{
    if (m_mlsd < 0)
        m_mlsd = ServerOffersMlsd() ? 1 : 0;
    // The URL set by Perform ends in a slash, so libcurl fetches a listing, by LIST unless the
    // command is replaced with MLSD.
    bool machine = m_mlsd == 1;
    std::optional<ListingTransfer> listing;
    for (;;) {
        int const result = Perform(kContextChangeFolder, [&](void* curl) {
            // Each attempt lists from the start.
            listing.emplace(ListingTransfer { FtpListingReader(machine ? FtpListingStyle::Mlsd : FtpListingStyle::List),
                m_stop });
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ReadListing);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &*listing);
            if (machine)
                curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "MLSD");
        });
        if (result == CURLE_WRITE_ERROR && listing && listing->reader.Cut() != FtpListingCut::None) {
            // The rest of a listing too long to show is not read; the
            // transfer broke off, so the next request connects anew.
            m_handle.reset();
            break;
        }
        if (result != CURLE_OK) {
            CInternetException failure = Failure(result, kContextChangeFolder);
            // A server that offers MLSD and refuses it is asked with LIST,
            // from now on.
            if (machine && failure.Error() != kInternetConnectionReset && result != CURLE_ABORTED_BY_CALLBACK) {
                m_mlsd = 0;
                machine = false;
                continue;
            }
            throw failure;
        }
        listing->reader.Finish();
        break;
    }
    entries = listing->reader.TakeEntries();
    // Links are tried one by one, as a listing need not tell where they lead. Each costs further
    // requests, so the stop flag is read before every entry; the entries after a stop keep what
    // the reader set.
    for (FtpEntry& entry : entries) {
        if (m_stop && *m_stop)
            break;
        if (entry.link && SafeInCommand(entry.name))
            entry.folder = OpensAsFolder(entry.name);
    }
    return listing->reader.Cut();
}

// Lists the whole current folder and takes the first file of that name, ignoring case. -1 stands
// both for a failed listing and for a name not found.
int64_t FtpClient::GetRemoteFileSize(const std::string& name)
{
    std::vector<FtpEntry> entries;
    try {
        ListCurrentFolder(entries);
    } catch (const CInternetException&) {
        return -1;
    }
    for (const FtpEntry& entry : entries)
        if (!entry.folder && SameIgnoringCase(entry.name, name))
            return entry.size;
    return -1;
}

// Writes to localPath with ".part" added and renames that file once it is complete, so a broken
// transfer leaves an older localPath as it was. Failures come back as a code, with the text in
// error; control and error may be null.
int FtpClient::DownloadFile(const std::string& address, const std::string& localPath, bool overwrite,
    int64_t expectedSize, FtpTransferControl* control, std::string* error)
{
    namespace fs = std::filesystem;
    std::error_code fileError;
    if (!overwrite && fs::is_regular_file(localPath, fileError)) {
        auto const size = fs::file_size(localPath, fileError);
        // With an expected size of 5000, a local file of 5000 bytes is kept and one of 4000 is
        // fetched again. Without an expected size any content will do, but an empty file is never
        // kept.
        if (!fileError && size > 0 && (expectedSize < 0 || int64_t(size) == expectedSize))
            return FtpDownloadKept;
    }
    std::string const object = ObjectOf(address);
    // "/pub/a.jpg" gives the folder "/pub" and the name "a.jpg", "/a.jpg" the folder "/", and
    // "a.jpg" an empty folder, which leaves the client where it is.
    size_t const slash = object.rfind('/');
    std::string const name = slash == std::string::npos ? object : object.substr(slash + 1);
    std::string const folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : object.substr(0, slash);
    if (name.empty() || !SafeInCommand(name)) {
        if (error)
            *error = "Error downloading file";
        return FtpDownloadFailed;
    }
    auto failed = [&](const CInternetException& e) {
        if (error)
            *error = e.ErrorMessage().empty() ? std::string("Error downloading file") : e.ErrorMessage();
        return e.Error() == kInternetConnectionReset ? FtpDownloadReset : FtpDownloadFailed;
    };
    try {
        // Reconnect hides why it failed, so Connection tries once more and either succeeds or
        // throws the reason.
        if (!Reconnect())
            Connection(kContextReconnect);
        SetCurrentDirectory(folder);
    } catch (const CInternetException& e) {
        return failed(e);
    }
    fs::create_directories(fs::path(localPath).parent_path(), fileError);
    std::string const partial = localPath + ".part";
    Download download;
    download.file = std::fopen(partial.c_str(), "wb");
    if (!download.file) {
        if (error)
            *error = "Cannot write " + localPath;
        return FtpDownloadFailed;
    }
    download.control = control;
    int result = CURLE_OUT_OF_MEMORY;
    try {
        result = Perform(kContextOpenFile, [&](void* curl) {
            // Each attempt writes the file from its start.
            std::rewind(download.file);
            // Rewinding alone would leave the tail of a longer first attempt in the file.
            download.writable = ::ftruncate(::fileno(download.file), 0) == 0;
            download.limit = expectedSize;
            download.received = 0;
            download.grewPastSize = false;
            if (control) {
                control->limit = expectedSize;
                control->received = 0;
                control->grewPastSize = false;
            }
            // Escaping turns "a b.jpg" into "a%20b.jpg". The URL holds no folder, because
            // SetCurrentDirectory already went there and the name counts from it.
            char* escaped = curl_easy_escape(curl, name.data(), int(name.size()));
            std::string const url = "ftp://" + m_server + ":" + std::to_string(m_port) + "/" + (escaped ? escaped : "");
            curl_free(escaped);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteFileData);
            curl_easy_setopt(curl, CURLOPT_WRITEDATA, &download);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchDownload);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &download);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        });
    } catch (const CInternetException& e) {
        std::fclose(download.file);
        fs::remove(partial, fileError);
        return failed(e);
    }
    // fclose writes out the last buffered bytes, so a full disk may show only here.
    bool const closed = std::fclose(download.file) == 0;
    if (result != CURLE_OK || !closed) {
        fs::remove(partial, fileError);
        if (result == CURLE_ABORTED_BY_CALLBACK && !download.grewPastSize)
            return FtpDownloadCancelled;
        // A transfer that broke off leaves the control connection in an
        // unknown state: the next call connects anew.
        if (result != CURLE_REMOTE_FILE_NOT_FOUND && result != CURLE_FTP_COULDNT_RETR_FILE)
            Close();
        if (result == CURLE_OK)
            return failed(CInternetException(kInternetExtendedError, kContextReadFile, "Cannot write " + localPath));
        // Close leaves m_responses alone, so the server's last reply can still be quoted.
        return failed(Failure(result, kContextReadFile));
    }
    // Both names lie in the same folder, so the rename replaces an older file in one step.
    fs::rename(partial, localPath, fileError);
    if (fileError) {
        fs::remove(partial, fileError);
        if (error)
            *error = "Cannot write " + localPath;
        return FtpDownloadFailed;
    }
    return FtpDownloadDone;
}

// Sends a local file under the last name in remotePath, after going to the folder before it. It
// shares the result codes of DownloadFile.
int FtpClient::UploadFile(const std::string& localPath, const std::string& remotePath, FtpTransferControl* control,
    std::string* error)
{
    namespace fs = std::filesystem;
    std::string const object = ObjectOf(remotePath);
    size_t const slash = object.rfind('/');
    std::string const name = slash == std::string::npos ? object : object.substr(slash + 1);
    std::string const folder = slash == std::string::npos ? std::string() : slash == 0 ? "/" : object.substr(0, slash);
    auto failed = [&](const CInternetException& e) {
        if (error)
            *error = e.ErrorMessage().empty() ? std::string("Error uploading file") : e.ErrorMessage();
        return e.Error() == kInternetConnectionReset ? FtpDownloadReset : FtpDownloadFailed;
    };
    if (name.empty() || !SafeInCommand(name))
        return failed(CInternetException(kInternetExtendedError, kContextOpenFile, "Error uploading file"));
    std::error_code fileError;
    // Told to libcurl as the length to send and to the caller as the limit. A file whose size
    // cannot be read is treated as unreadable.
    auto const size = fs::file_size(localPath, fileError);
    Upload upload;
    upload.control = control;
    upload.file = fileError ? nullptr : std::fopen(localPath.c_str(), "rb");
    if (!upload.file) {
        if (error)
            *error = "Cannot read " + localPath;
        return FtpDownloadFailed;
    }
    if (control) {
        control->limit = int64_t(size);
        control->received = 0;
    }
    int result = CURLE_OUT_OF_MEMORY;
    try {
        if (!Reconnect())
            Connection(kContextReconnect);
        SetCurrentDirectory(folder);
        result = Perform(kContextOpenFile, [&](void* curl) {
            // Each attempt sends the file from its start.
            std::rewind(upload.file);
            upload.sent = 0;
            if (control)
                control->received = 0;
            char* escaped = curl_easy_escape(curl, name.data(), int(name.size()));
            std::string const url = "ftp://" + m_server + ":" + std::to_string(m_port) + "/" + (escaped ? escaped : "");
            curl_free(escaped);
            curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
            curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
            curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(size));
            curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadFileData);
            curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchUpload);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &upload);
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
        });
    } catch (const CInternetException& e) {
        std::fclose(upload.file);
        return failed(e);
    }
    std::fclose(upload.file);
    if (result == CURLE_OK)
        return FtpDownloadDone;
    // Made before the cleanup, because the DELE request clears m_responses.
    CInternetException const failure = upload.readFailed
        ? CInternetException(kInternetExtendedError, kContextReadFile, "Cannot read " + localPath)
        : Failure(result, kContextReadFile);
    // What arrived of the file is removed where the server still answers.
    Close();
    try {
        // Runs on a new connection that first goes back to m_folder, so the bare name is enough.
        // Its own failure is ignored, as the caller is to hear of the first one.
        SendCommands({ "DELE " + name }, kContextOpenFile);
    } catch (const CInternetException&) {
    }
    // A failed local read ends with the same code, so readFailed keeps it from being reported as a
    // cancel.
    if (result == CURLE_ABORTED_BY_CALLBACK && !upload.readFailed)
        return FtpDownloadCancelled;
    return failed(failure);
}

} // namespace vistrel
