/*
 * Passes one-line messages between processes of the same user over Unix stream sockets in a common
 * folder. Open binds a listening socket whose file name is the channel's name, and that file is
 * how others find it: Broadcast lists the folder, and Send connects, writes one line and closes.
 * At the other end the notifier calls Accept, which checks user, line and sender before it calls
 * the receiver. Send and Broadcast need an open channel, because Open sets the folder and the
 * sender name they use.
 */
#include "platform/ui/PeerChannel.h"

#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace ui {

namespace {

    constexpr const char* kSocketSuffix = ".sock";
    // A message line is short; anything longer is not one of ours.
    constexpr size_t kMaxLine = 512;
    // How long a send or a read waits for the other end.
    constexpr int kWaitMs = 1000;

    std::atomic<int> s_channelCount { 0 };

    bool AddressOf(const std::string& path, sockaddr_un& address)
    {
        std::memset(&address, 0, sizeof(address));
        address.sun_family = AF_UNIX;
        // The path needs room for its closing zero: with Linux's 108-byte sun_path, 107 characters
        // fit and 108 are refused.
        if (path.size() >= sizeof(address.sun_path))
            return false;
        std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
        return true;
    }

    bool IsWord(const std::string& word)
    {
        // Fields are separated by white space and a newline ends the message, so an empty field or
        // one with a space would shift those after it.
        return !word.empty() && word.find_first_of(" \t\r\n") == std::string::npos;
    }

    // The folder exists (or is made) as the user's own, closed to others.
    bool PrivateFolder(const std::string& folder)
    {
        if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        struct stat info {};
        // lstat does not follow a symbolic link, so a link in the folder's place fails the
        // directory test below. An existing folder must pass too: mode 0700 does, 0755 leaves 055
        // under the mask and is refused.
        if (::lstat(folder.c_str(), &info) != 0)
            return false;
        return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
    }

    bool WriteAll(int fd, const std::string& text)
    {
        size_t done = 0;
        while (done < text.size()) {
            // send may take only part of the text, hence the loop. MSG_NOSIGNAL makes a closed
            // peer an error return instead of a SIGPIPE that would end the program.
            const ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += size_t(n);
        }
        return true;
    }

    // One line from `fd`, waiting at most kWaitMs for each piece.
    bool ReadLine(int fd, std::string& line)
    {
        line.clear();
        char c = 0;
        // The longest accepted line has 511 characters before its newline; with 512 stored the
        // loop ends and the line is refused.
        while (line.size() < kMaxLine) {
            pollfd wait { fd, POLLIN, 0 };
            if (::poll(&wait, 1, kWaitMs) <= 0)
                return false;
            const ssize_t n = ::recv(fd, &c, 1, 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            if (c == '\n')
                return true;
            line.push_back(c);
        }
        return false;
    }

    bool ParseMessage(const std::string& line, PeerMessage& message)
    {
        std::istringstream in(line);
        std::string wParam, extra;
        // Exactly four words are wanted: "Play 5 clip 4120.1" gives name, number, text and sender,
        // while a fifth word fails.
        if (!(in >> message.name >> wParam >> message.lParam >> message.sender) || (in >> extra))
            return false;
        const auto [end, error] = std::from_chars(wParam.data(), wParam.data() + wParam.size(), message.wParam);
        // The number must use up its whole word, so "12x" is refused rather than read as 12.
        return error == std::errc() && end == wParam.data() + wParam.size();
    }

    // The process id a channel name claims ("<pid>.<n>"), or -1.
    long ClaimedProcess(const std::string& name)
    {
        long pid = -1;
        const char* dot = std::strchr(name.c_str(), '.');
        if (!dot)
            return -1;
        const auto [end, error] = std::from_chars(name.c_str(), dot, pid);
        // "4120.2" gives 4120; ".1", "x.1" and "-5.1" give -1. What follows the dot is not
        // examined.
        return error == std::errc() && end == dot && pid > 0 ? pid : -1;
    }

} // namespace

PeerChannel::PeerChannel(Receiver receiver)
    : m_receiver(std::move(receiver))
{
}

PeerChannel::~PeerChannel() { Close(); }

std::string PeerChannel::DefaultFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/vistrel-sync";
    // The user id in the name gives each user a separate folder under the shared /tmp.
    return "/tmp/vistrel-sync-" + std::to_string(::geteuid());
}

bool PeerChannel::Open(const std::string& folder)
{
    Close();
    if (!PrivateFolder(folder))
        return false;
    // The counter grows with each attempt that gets this far, across all channels of the process,
    // so two channels in process 4120 may be "4120.1" and "4120.2".
    const std::string name = std::to_string(::getpid()) + "." + std::to_string(++s_channelCount);
    const std::string path = folder + "/" + name + kSocketSuffix;
    sockaddr_un address;
    if (!AddressOf(path, address))
        return false;
    // Accept relies on the non-blocking mode: its loop ends when accept4 fails because no
    // connection is waiting.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    ::unlink(path.c_str());
    // bind refuses a path that exists, hence the unlink before it: a process that ended without
    // Close may have left a file under the same id.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        ::unlink(path.c_str());
        return false;
    }
    // The members are set only once the socket listens, so after a failed Open there is nothing
    // for Close to undo.
    m_listen = fd;
    m_folder = folder;
    m_name = name;
    m_notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { Accept(); });
    return true;
}

void PeerChannel::Close()
{
    // The notifier must go before the descriptor it watches is closed.
    m_notifier.reset();
    if (m_listen >= 0) {
        ::close(m_listen);
        ::unlink((m_folder + "/" + m_name + kSocketSuffix).c_str());
    }
    m_listen = -1;
    m_name.clear();
}

void PeerChannel::Accept()
{
    for (;;) {
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            return;
        ucred credentials {};
        socklen_t size = sizeof(credentials);
        std::string line;
        PeerMessage message;
        // The user is checked before anything is read. The process id in the sender's name must
        // match the one the kernel reports for the connection, so "4120.1" sent by process 4133 is
        // dropped.
        const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0
            && credentials.uid == ::geteuid() && ReadLine(fd, line) && ParseMessage(line, message)
            && ClaimedProcess(message.sender) == long(credentials.pid);
        ::close(fd);
        if (known && m_receiver)
            m_receiver(message);
    }
}

bool PeerChannel::Send(const std::string& peer, const std::string& message, int64_t wParam, const std::string& lParam)
{
    // The peer name becomes part of a path, and a slash in it would lead out of the folder.
    if (!IsOpen() || !IsWord(peer) || !IsWord(message) || !IsWord(lParam) || peer.find('/') != std::string::npos)
        return false;
    sockaddr_un address;
    if (!AddressOf(m_folder + "/" + peer + kSocketSuffix, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Whole seconds only: 1000 gives 1 second, but a kWaitMs below 1000 would give 0, which means
    // no time limit.
    const timeval timeout { kWaitMs / 1000, 0 };
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
    const bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0
        && WriteAll(fd, message + " " + std::to_string(wParam) + " " + lParam + " " + m_name + "\n");
    ::close(fd);
    // True means the line was written, not that the receiver accepted it.
    return sent;
}

int PeerChannel::Broadcast(const std::string& message, int64_t wParam, const std::string& lParam)
{
    if (!IsOpen())
        return 0;
    std::vector<std::string> peers;
    std::error_code error;
    // With the error code, a folder that cannot be opened gives an empty walk instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator(m_folder, error)) {
        const std::string file = entry.path().filename().string();
        if (entry.path().extension() != kSocketSuffix)
            continue;
        const std::string peer = file.substr(0, file.size() - std::strlen(kSocketSuffix));
        if (peer != m_name)
            peers.push_back(peer);
    }
    int reached = 0;
    // Sending starts after the walk, as each peer may take a while. A file whose process has ended
    // refuses the connection and is not counted.
    for (const std::string& peer : peers)
        reached += Send(peer, message, wParam, lParam) ? 1 : 0;
    return reached;
}

} // namespace ui
