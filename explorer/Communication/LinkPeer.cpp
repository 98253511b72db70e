/*
 * Answers file requests that arrive on TCP sockets with operations inside one served folder. Run
 * accepts connections and gives each to a thread in ServeInTurn or to a waiting queue;
 * ServeConnection reads packets, Answer decodes one and Handle picks the operation by its opcode.
 * Paths named in a request go through Resolve before the file system is touched, and a failure
 * travels back as the text of a negative reply. m_lock keeps requests of different connections
 * from overlapping, m_placesLock guards the place count and the queue, and a connection's thread
 * holds neither while it reads or sends a packet.
 */
#include "explorer/Communication/LinkPeer.h"

#include "explorer/Communication/LinkWire.h"
#include "explorer/FileOperations.h"
#include "platform/desktop/ShellFileOperations.h"
#include "platform/ui/Requesters.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fnmatch.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vistrel {

namespace {

/// The time one read or write of a request or answer may wait.
constexpr int kPeerTimeoutMs = 60000;

/// Keeps what the file operations would have shown, so that it goes back
/// to the client as the reason of a failure; answers no to every question.
class CapturingRequesters : public ui::RequesterBackend {
public:
    int MessageBox(const std::string& text, const std::string&, win::UINT, int) override
    {
        // Each new text replaces the one before, so Answer can report only the last one shown.
        last = text;
        return 0;
    }
    int Choice(const std::string& text, const std::string&, const std::vector<std::string>&, int) override
    {
        last = text;
        return -1;
    }
    bool FileDialog(ui::FileDialogRequest&) override { return false; }
    std::string last;
};

// Compares part by part rather than as text, so with root /srv/share the path /srv/share/a is
// inside but /srv/share2 is not. The root itself counts as inside. Both paths must be canonical
// already, since links are not looked at here.
bool IsInside(const fs::path& root, const fs::path& path)
{
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p)
        if (p == path.end() || *r != *p)
            return false;
    return true;
}

bool MatchesFilter(const std::string& name, const std::string& filter)
{
    // "*.*" needs its own case because fnmatch would demand a dot and leave out a name such as
    // README.
    if (filter.empty() || filter == "*.*" || filter == "*")
        return true;
    return fnmatch(filter.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

// Nanoseconds since the epoch, so 1.5 seconds gives 1500000000; 0 when the file cannot be
// examined. A link reports the time of its target.
int64_t WriteTimeNs(const fs::path& path)
{
    struct stat info{};
    if (stat(path.c_str(), &info) != 0)
        return 0;
    return int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool ParseCount(const std::string& text, uint64_t& value)
{
    // Signs and spaces are refused along with empty text. The largest number of 19 digits,
    // 9999999999999999999, still fits in 64 bits, so stoull cannot throw for what passes here.
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    value = std::stoull(text);
    return true;
}

} // namespace

// The root must be canonical because Resolve compares it with canonical paths; canonical throws
// when the folder does not exist.
LinkPeer::LinkPeer(const fs::path& root) : m_root(fs::canonical(root)) {}

bool LinkPeer::Resolve(const std::string& remote, bool followLast, fs::path& full, std::string& error) const
{
    std::string text = remote;
    // A backslash is an ordinary character in a file name here, so it must become a separator
    // first; otherwise "..\x" would be one part and slip past the test for "..".
    for (char& c : text)
        if (c == '\\')
            c = '/';
    // The served folder is the far computer's drive C:, so "C:\docs" and
    // "docs" name the same folder; no other drive exists.
    if (text.size() > 1 && text[1] == ':' && (text[0] == 'C' || text[0] == 'c')
        && (text.size() == 2 || text[2] == '/'))
        text.erase(0, text.size() > 2 ? 3 : 2);
    // "C:\docs" has become "docs" by now and "C:" has become empty, which means the served folder
    // itself. "D:\x" still has its colon and is refused, and so is "C:docs", whose prefix is
    // removed only before a separator.
    if (text.find('\0') != std::string::npos || (!text.empty() && text[0] == '/')
        || (text.size() > 1 && text[1] == ':')) {
        error = "'" + remote + "' is not a path inside the shared folder";
        return false;
    }
    fs::path relative(text);
    // Refuses even "a/../b", which would stay inside. The test has to come before
    // lexically_normal, which folds such parts away.
    for (const auto& part : relative)
        if (part == "..") {
            error = "'" + remote + "' leads out of the shared folder";
            return false;
        }
    // An empty path or one ending in a slash leaves no file name after joining; taking the parent
    // drops the slash, so that filename() below gives the real last part.
    full = (m_root / relative).lexically_normal();
    if (!full.has_filename())
        full = full.parent_path();
    // Links on the way (and the last part when followed) must stay inside;
    // without following, the shared folder itself is never the item meant.
    std::error_code code;
    // weakly_canonical follows links in the part of the path that exists and accepts a missing
    // rest, so a file yet to be created can be checked too. Without followLast only the parent is
    // resolved and the last name is appended as it stands.
    const fs::path checked = followLast ? fs::weakly_canonical(full, code)
                                        : fs::weakly_canonical(full.parent_path(), code) / full.filename();
    if (code || !IsInside(m_root, checked) || (!followLast && checked == m_root)) {
        error = "'" + remote + "' leads out of the shared folder";
        return false;
    }
    return true;
}

std::vector<uint8_t> LinkPeer::Answer(const std::vector<uint8_t>& request, std::string& error)
{
    std::vector<uint8_t> data;
    if (!DecodeLinkPacket(request, kPacketMarker, data, error))
        return {};
    // The header bytes are read only after DecodeLinkPacket has accepted the packet; the reply
    // repeats both values.
    const uint8_t opcode = request[1];
    const uint8_t sequence = request[7];
    std::string answer;
    // The requester backend is shared by the whole process, so the lock must cover the exchange,
    // the operation and the restoring. The previous backend has to be back before capture, a local
    // object, goes out of scope.
    std::lock_guard lock(m_lock);
    CapturingRequesters capture;
    ui::RequesterBackend* previous = ui::InstalledRequesterBackend();
    ui::SetRequesterBackend(&capture);
    std::string reason;
    const bool ok = Handle(opcode, data, answer, reason);
    ui::SetRequesterBackend(previous);
    // A reason given by Handle comes first, then the last text the operation tried to show, then a
    // general sentence.
    if (!ok && reason.empty())
        reason = capture.last.empty() ? "the request failed" : capture.last;
    return MakeLinkReply(opcode, sequence, ok, ok ? answer : reason)->Bytes();
}

// Expects the count at index first and exactly that many names after it: {"2", "a", "b"} with
// first 0 has 3 - 0 - 1 = 2 names. One refused name fails the whole list, before any item is
// touched.
bool LinkPeer::Names(const std::vector<std::string>& fields, size_t first, bool followLast,
    std::vector<std::string>& paths, std::string& error) const
{
    uint64_t count = 0;
    if (fields.size() <= first || !ParseCount(fields[first], count) || count != fields.size() - first - 1) {
        error = "damaged name list";
        return false;
    }
    for (size_t i = first + 1; i < fields.size(); ++i) {
        fs::path full;
        if (!Resolve(fields[i], followLast, full, error))
            return false;
        paths.push_back(full.string());
    }
    return true;
}

bool LinkPeer::Handle(uint8_t opcode, const std::vector<uint8_t>& data, std::string& answer, std::string& error)
{
    std::vector<std::string> fields;
    fs::path full;
    std::error_code code;
    switch (opcode) {
    case kOpAvailableDrives:
        answer = kServedDrive + std::string(" (") + m_root.filename().string() + ")" + '\0';
        return true;
    case kOpFoldersWithin:
    case kOpFilesWithin:
        return List(data, opcode == kOpFoldersWithin, answer, error);
    case kOpHasSubFolders: {
        // Two failures meet here: Resolve leaves its own reason, while a failed split leaves error
        // empty and gets the general text.
        if (!SplitLinkFields(data, 1, fields) || !Resolve(fields[0], true, full, error))
            return error.empty() ? (error = "damaged request", false) : false;
        // Stops at the first folder found; a folder that cannot be opened answers "0".
        bool any = false;
        for (fs::directory_iterator it(full, code), end; !code && it != end && !any; it.increment(code))
            any = it->is_directory(code);
        answer = any ? "1" : "0";
        return true;
    }
    case kOpFreeDiskSpace: {
        if (!SplitLinkFields(data, 1, fields) || !Resolve(fields[0], true, full, error))
            return error.empty() ? (error = "damaged request", false) : false;
        struct statvfs info{};
        if (statvfs(full.c_str(), &info) != 0) {
            error = std::strerror(errno);
            return false;
        }
        // Free blocks open to ordinary users times the block size: 1000 blocks of 4096 bytes give
        // 4096000. The cast keeps the product in 64 bits.
        answer = std::to_string(uint64_t(info.f_bavail) * info.f_frsize);
        return true;
    }
    case kOpFolderSize:
        if (!SplitLinkFields(data, 1, fields) || !Resolve(fields[0], true, full, error))
            return error.empty() ? (error = "damaged request", false) : false;
        answer = std::to_string(GetFolderSize(full.string()));
        return true;
    case kOpCopyItems:
    case kOpMoveItems: {
        std::vector<std::string> paths;
        if (!SplitLinkFields(data, 2, fields))
            return error = "damaged request", false;
        // Kept aside because the list is split again and its first field then erased.
        const std::string destination = fields[0];
        size_t rest = 0;
        uint64_t count = 0;
        // The first split only finds the count; this one takes in the names as well. For "docs",
        // "2", "a", "b" it asks for 4 fields, and rest must reach the end of the data, so surplus
        // bytes are refused.
        if (!ParseCount(fields[1], count) || !SplitLinkFields(data, 2 + count, fields, &rest) || rest != data.size())
            return error = "damaged name list", false;
        fields.erase(fields.begin());
        // Copying reads through a link, so its target must lie inside; moving takes the link
        // itself, so only its place is checked.
        if (!Names(fields, 0, opcode == kOpCopyItems, paths, error) || !Resolve(destination, true, full, error))
            return false;
        // A false result leaves error empty, and Answer then uses the text the operation showed.
        return opcode == kOpCopyItems ? desktop::ShellCopyItems(paths, full.string(), false)
                                      : desktop::ShellMoveItems(paths, full.string(), false);
    }
    case kOpRenameItem: {
        fs::path to;
        if (!SplitLinkFields(data, 2, fields))
            return error = "damaged request", false;
        // Neither name is followed, so a link is renamed rather than its target, and the served
        // folder can be neither source nor target.
        if (!Resolve(fields[0], false, full, error) || !Resolve(fields[1], false, to, error))
            return false;
        return desktop::ShellRenameItem(full.string(), to.string());
    }
    case kOpDeleteItems: {
        std::vector<std::string> paths;
        size_t rest = 0;
        uint64_t count = 0;
        if (!SplitLinkFields(data, 1, fields) || !ParseCount(fields[0], count)
            || !SplitLinkFields(data, 1 + count, fields, &rest) || rest != data.size())
            return error = "damaged name list", false;
        if (!Names(fields, 0, false, paths, error))
            return false;
        return desktop::ShellDeleteItems(paths, false);
    }
    case kOpCreateNewFile: {
        if (!SplitLinkFields(data, 1, fields) || !Resolve(fields[0], false, full, error))
            return error.empty() ? (error = "damaged request", false) : false;
        // O_EXCL makes an existing name fail instead of opening that file.
        const int fd = open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0)
            return error = "cannot create '" + fields[0] + "': " + std::strerror(errno), false;
        close(fd);
        return true;
    }
    case kOpCreateNewFolder:
        if (!SplitLinkFields(data, 1, fields) || !Resolve(fields[0], false, full, error))
            return error.empty() ? (error = "damaged request", false) : false;
        // create_directory also returns false without an error code when the folder is already
        // there; the message then carries no system reason.
        if (!fs::create_directory(full, code))
            return error = "cannot create folder '" + fields[0] + "'" + (code ? ": " + code.message() : ""), false;
        return true;
    case kOpFileData:
        return WriteFileData(data, error);
    case kOpReadFile:
        return ReadFileData(data, answer, error);
    // Only acknowledges; the connection stays open until the client closes it or a time limit ends
    // it.
    case kOpXferEndSession:
        return true;
    default:
        error = "unknown request " + std::to_string(opcode);
        return false;
    }
}

// Builds one record of four fields per entry, each ended by a zero byte: name, size, write time
// and "1" for a folder or "0" for a file. The filter applies to files only, but the request must
// hold its field for folders too.
bool LinkPeer::List(const std::vector<uint8_t>& data, bool folders, std::string& answer, std::string& error)
{
    std::vector<std::string> fields;
    fs::path full;
    if (!SplitLinkFields(data, 2, fields))
        return error = "damaged request", false;
    if (!Resolve(fields[0], true, full, error))
        return false;
    std::error_code code;
    if (!fs::is_directory(full, code))
        return error = "'" + fields[0] + "' is not a folder", false;
    for (fs::directory_iterator it(full, code), end; !code && it != end; it.increment(code)) {
        std::error_code entryCode;
        const bool isFolder = it->is_directory(entryCode);
        // An entry whose type cannot be read is left out instead of failing the whole list.
        if (entryCode || isFolder != folders)
            continue;
        const std::string name = it->path().filename().string();
        if (!folders && !MatchesFilter(name, fields[1]))
            continue;
        const uint64_t size = folders ? 0 : it->file_size(entryCode);
        answer += name + '\0' + std::to_string(entryCode ? 0 : size) + '\0' + std::to_string(WriteTimeNs(it->path()))
            + '\0' + (folders ? "1" : "0") + '\0';
    }
    // An error while reading the folder discards the records gathered so far, because Answer sends
    // the reason instead.
    if (code)
        return error = "cannot read '" + fields[0] + "': " + code.message(), false;
    return true;
}

bool LinkPeer::WriteFileData(const std::vector<uint8_t>& data, std::string& error)
{
    std::vector<std::string> fields;
    size_t rest = 0;
    uint64_t offset = 0;
    fs::path full;
    if (!SplitLinkFields(data, 3, fields, &rest) || !ParseCount(fields[1], offset))
        return error = "damaged file data", false;
    if (!Resolve(fields[0], true, full, error))
        return false;
    // Offset 0 starts the file afresh, creating or emptying it; a later piece needs the file to
    // exist. O_NOFOLLOW refuses a link as the last part, even one Resolve accepted because it
    // points inside.
    const int flags = O_WRONLY | O_NOFOLLOW | O_CLOEXEC | (offset == 0 ? O_CREAT | O_TRUNC : 0);
    const int fd = open(full.c_str(), flags, 0644);
    if (fd < 0)
        return error = "cannot write '" + fields[0] + "': " + std::strerror(errno), false;
    size_t done = rest;
    off_t at = off_t(offset);
    // pwrite may take less than it was given, so the place in the data and the place in the file
    // advance together. With no bytes after the fields the loop does not run, and offset 0 leaves
    // an empty file.
    while (done < data.size()) {
        const ssize_t n = pwrite(fd, data.data() + done, data.size() - done, at);
        if (n <= 0) {
            error = "cannot write '" + fields[0] + "': " + std::strerror(errno);
            close(fd);
            return false;
        }
        done += size_t(n);
        at += n;
    }
    close(fd);
    return true;
}

bool LinkPeer::ReadFileData(const std::vector<uint8_t>& data, std::string& answer, std::string& error)
{
    std::vector<std::string> fields;
    uint64_t offset = 0, most = 0;
    fs::path full;
    if (!SplitLinkFields(data, 3, fields) || !ParseCount(fields[1], offset) || !ParseCount(fields[2], most))
        return error = "damaged read request", false;
    if (!Resolve(fields[0], true, full, error))
        return false;
    const int fd = open(full.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return error = "cannot read '" + fields[0] + "': " + std::strerror(errno), false;
    std::error_code code;
    // Opening a folder for reading succeeds, so it has to be recognised separately.
    if (fs::is_directory(full, code)) {
        close(fd);
        return error = "'" + fields[0] + "' is a folder", false;
    }
    const uint64_t total = uint64_t(lseek(fd, 0, SEEK_END));
    // The client's wish is capped at kLinkChunk, which bounds the memory one request can claim.
    std::string bytes(size_t(std::min<uint64_t>(most, kLinkChunk)), '\0');
    // Reading at or past the end gives no bytes and is not an error. For a file of 10 bytes,
    // offset 8 yields at most 2, and the answer is "10", a zero byte and those bytes.
    const ssize_t n = offset < total ? pread(fd, bytes.data(), bytes.size(), off_t(offset)) : 0;
    close(fd);
    if (n < 0)
        return error = "cannot read '" + fields[0] + "': " + std::strerror(errno), false;
    bytes.resize(size_t(n));
    answer = std::to_string(total) + '\0' + bytes;
    return true;
}

void LinkPeer::ServeConnection(int fd)
{
    for (;;) {
        // Between requests a connection waits a limited time: clients that
        // each send a request now and then would otherwise hold every place.
        pollfd next { fd, POLLIN, 0 };
        int ready = 0;
        // A signal only interrupts the wait, which then starts again in full; 0 means the idle
        // time ran out.
        do
            ready = ::poll(&next, 1, kPeerIdleMs);
        while (ready < 0 && errno == EINTR);
        if (ready <= 0)
            break;
        std::vector<uint8_t> request;
        std::string error;
        if (!ReadLinkPacket(fd, kPeerTimeoutMs, request, error, kPeerRequestMs)) {
            // A client hanging up is the ordinary end and is not logged.
            if (error != "connection closed")
                std::fprintf(stderr, "vistrel-link-peer: refused: %s\n", error.c_str());
            break;
        }
        const std::vector<uint8_t> reply = Answer(request, error);
        if (reply.empty()) {
            std::fprintf(stderr, "vistrel-link-peer: refused: %s\n", error.c_str());
            break;
        }
        if (!WriteLinkBytes(fd, reply, kPeerTimeoutMs))
            break;
    }
    close(fd);
}

int LinkPeer::Listen(const std::string& address, int port, int& boundPort, std::string& error)
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(uint16_t(port));
    // inet_pton takes only numeric IPv4 addresses, so a host name such as "localhost" is refused.
    if (port < 0 || port > 65535 || inet_pton(AF_INET, address.c_str(), &at.sin_addr) != 1) {
        error = "not an address: " + address;
        return -1;
    }
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    // SO_REUSEADDR lets a restarted peer bind its port while old connections still linger in the
    // system.
    if (fd < 0 || setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0
        || bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || listen(fd, 8) != 0) {
        error = std::strerror(errno);
        if (fd >= 0)
            close(fd);
        return -1;
    }
    // With port 0 the system picks the port, so the real number must be asked for after bind.
    socklen_t length = sizeof at;
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    boundPort = ntohs(at.sin_port);
    return fd;
}

void LinkPeer::Run(int listenFd)
{
    for (;;) {
        // At least once a second: connections that waited too long for a
        // place are closed also while none comes free.
        pollfd incoming { listenFd, POLLIN, 0 };
        const int ready = ::poll(&incoming, 1, 1000);
        if (ready < 0 && errno != EINTR)
            break;
        std::lock_guard lock(m_placesLock);
        const auto now = std::chrono::steady_clock::now();
        // Connections join at the back, so the front has waited longest and the loop can stop at
        // the first one still within its time.
        while (!m_waiting.empty() && now - m_waiting.front().since >= std::chrono::milliseconds(kPeerWaitMs)) {
            close(m_waiting.front().fd);
            m_waiting.pop_front();
        }
        if (ready <= 0)
            continue;
        const int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // These errors concern one attempt only; others end Run.
            if (errno == EINTR || errno == ECONNABORTED || errno == EAGAIN)
                continue;
            break;
        }
        // The lock is held from here until the connection has a place or is queued. A serving
        // thread therefore cannot find the queue empty and give up its place in between, which
        // could leave a queued connection with no thread to take it.
        if (m_serving < kMaxPeerConnections) {
            ++m_serving;
            // The detached thread keeps using this object, so the LinkPeer must outlive every
            // connection it serves.
            std::thread([this, fd] { ServeInTurn(fd); }).detach();
        } else if (m_waiting.size() < size_t(kMaxPeerWaiting)) {
            m_waiting.push_back({ fd, now });
        } else {
            std::fprintf(stderr, "vistrel-link-peer: refused a connection: %d are served and %d wait already\n",
                kMaxPeerConnections, kMaxPeerWaiting);
            close(fd);
        }
    }
}

void LinkPeer::ServeInTurn(int fd)
{
    while (fd >= 0) {
        ServeConnection(fd);
        // Taken only after serving has ended and released on each turn. A place passes straight to
        // the next connection without changing m_serving; the count drops only when none waits.
        std::lock_guard lock(m_placesLock);
        fd = NextWaiting();
        if (fd < 0)
            --m_serving;
    }
}

int LinkPeer::NextWaiting()
{
    const auto now = std::chrono::steady_clock::now();
    while (!m_waiting.empty()) {
        const WaitingConnection next = m_waiting.front();
        m_waiting.pop_front();
        // The limit is tested again because Run checks only about once a second, so a connection
        // may have passed it since.
        if (now - next.since < std::chrono::milliseconds(kPeerWaitMs))
            return next.fd;
        close(next.fd);
    }
    return -1;
}

} // namespace vistrel
