/*
 * Runs requests and whole file transfers against one far computer over a single connection, which
 * one worker thread reads and writes. A request becomes a packet in m_sendQueue, Enqueue wakes the
 * worker, and ProcessQueue puts each packet through Exchange and its outcome through Deliver,
 * which posts a result event. A transfer is a record set by BeginTransfer; the worker carries it
 * out in RunTransfer, where PushLocal and PullRemote call Exchange directly and so bypass the
 * queue. Between two far computers, the pulling client queues the file data on its peer, whose own
 * worker writes it out. m_queueLock must stay recursive, because methods holding it call others
 * that take it.
 */
#include "explorer/Communication/XferClient.h"

#include "explorer/Communication/LinkWire.h"
#include "platform/desktop/ShellFileOperations.h"

#include <QCoreApplication>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vistrel {

namespace {

/// True when the far computer has closed the connection `fd` (it closes
/// one that stayed idle between requests for a while): nothing is sent
/// into it then, the request goes out on a new connection.
bool ClosedByTheFarEnd(int fd)
{
    // The zero timeout makes this a mere look at the socket. An idle, open connection has nothing
    // to report, so poll gives 0 and the connection is kept; a failing poll keeps it too.
    pollfd check { fd, POLLIN | POLLRDHUP, 0 };
    if (::poll(&check, 1, 0) <= 0)
        return false;
    if (check.revents & (POLLHUP | POLLERR | POLLRDHUP))
        return true;
    // POLLIN alone can mean waiting data or an orderly end. MSG_PEEK tells them apart without
    // taking a byte out of the stream, which would put the next reply out of step: 0 is the end,
    // while EAGAIN, EWOULDBLOCK and EINTR leave the connection counted as open.
    char byte = 0;
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

std::string JoinRemote(const std::string& folder, const std::string& name)
{
    // An empty folder must not yield "/name", which would be a path from the root. Otherwise
    // "/srv" and "a" give "/srv/a", and "/" and "a" give "/a" without a doubled slash.
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string RemoteName(const std::string& path)
{
    // Either kind of separator ends the folder part: "/srv/a.txt" and "srv\a.txt" both give
    // "a.txt". A path that ends in a separator gives an empty name, which IsPlainFarName refuses.
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// One entry's name as the far computer gave it, taken only when it is one
// plain name, as the peer takes paths: no "." or "..", no separator, no NUL,
// nothing absolute ("/x", "C:x"). Only such a name is joined onto a folder.
bool IsPlainFarName(const std::string& name)
{
    // The explicit length 3 keeps the NUL in the searched set; built from the literal alone, the
    // string would stop before it. The colon test looks at the second character only, so "C:x" is
    // refused and so is "a:b".
    return !name.empty() && name != "." && name != ".."
        && name.find_first_of(std::string("/\\\0", 3)) == std::string::npos && !(name.size() > 1 && name[1] == ':');
}

std::string Fields(std::initializer_list<std::string> fields)
{
    // Each field is closed by a NUL, the last one too, so {"dir", "*.*"} becomes "dir", NUL,
    // "*.*", NUL. That lets PushLocal append raw file bytes after the fields, as the end of the
    // last field is still marked.
    std::string text;
    for (const auto& field : fields) {
        text += field;
        text.push_back('\0');
    }
    return text;
}

} // namespace

QEvent::Type LinkResultEvent::EventType()
{
    // registerEventType hands out a new number on each call, so the static keeps the first one for
    // the whole run. Its initialisation happens once even when two threads arrive together.
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

xXferClient::xXferClient(std::string host, int port)
    : m_host(std::move(host)), m_port(port), m_transfer(std::make_unique<TransferRecord>())
{
    m_transfer->stepCount = 0;
    // Started in the body, when the members exist and m_transfer is set, because the worker
    // dereferences m_transfer on its first wake message.
    m_thread = std::thread([this] { ThreadMain(); });
    m_threadId = m_thread.get_id();
}

xXferClient::~xXferClient()
{
    {
        // Setting the flag under the lock keeps the worker from missing the signal between testing
        // its condition and falling asleep. The worker still finishes the message in hand, so
        // destruction waits for a drain of the queue or a transfer under way; messages not yet
        // taken are dropped.
        std::lock_guard lock(m_messageLock);
        m_quit = true;
    }
    m_messageSignal.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // Only after the join, since m_socket has no lock and the worker uses it until it ends.
    Disconnect();
}

void xXferClient::ThreadMain()
{
    for (;;) {
        ThreadMessage message{};
        {
            std::unique_lock lock(m_messageLock);
            // The condition covers false wakeups and also messages posted before the wait began,
            // whose signal nobody heard.
            m_messageSignal.wait(lock, [this] { return m_quit || !m_messages.empty(); });
            if (m_quit)
                return;
            message = m_messages.front();
            m_messages.pop_front();
        }
        // Handled with m_messageLock released, so other threads can post while the network is
        // slow. It also fixes the lock order: SendOnce posts while holding m_queueLock, so
        // m_queueLock must not be taken under m_messageLock.
        OnThreadMessage(message.message, message.wParam, message.lParam);
    }
}

bool xXferClient::PostToThread(int message, uintptr_t wParam, intptr_t lParam)
{
    {
        std::lock_guard lock(m_messageLock);
        if (m_quit)
            return false;
        m_messages.push_back({message, wParam, lParam});
    }
    m_messageSignal.notify_one();
    return true;
}

void xXferClient::OnThreadMessage(int message, uintptr_t, intptr_t)
{
    if (message != kXferWakeMessage)
        return;
    // Queued packets go out before a transfer starts, so requests made earlier reach the far side
    // ahead of its file data.
    ProcessQueue();
    bool run = false;
    {
        std::lock_guard lock(m_queueLock);
        // An id of -1 means no transfer. m_transferRun makes one record run once, although several
        // wake messages may be waiting for it. A peer-side record never runs here: its data comes
        // in through the queue, filled by the other client.
        run = m_transfer->id != -1 && !m_transferRun && m_transfer->kind != kPeerSideOfRemote;
        if (run)
            m_transferRun = true;
    }
    if (run)
        RunTransfer();
}

void xXferClient::SetMainWindow(QObject* window)
{
    std::lock_guard lock(m_queueLock);
    m_mainWindow = window;
}

void xXferClient::ForgetRequester(QObject* requester)
{
    std::lock_guard lock(m_queueLock);
    // Only the entries go; the packets stay queued and are still sent. Deliver then finds no
    // requester for their answers and posts them to the main window.
    std::erase_if(m_pending, [requester](const PendingEntry& entry) { return entry.requester == requester; });
}

// ---- requests ----

void xXferClient::RequestCreateNewFolder(const std::string& path) { Send(std::make_unique<xCreateNewFolder>(path)); }

void xXferClient::RequestCreateNewFile(const std::string& path) { Send(std::make_unique<xCreateNewFile>(path)); }

void xXferClient::RequestRenameItem(const std::string& oldName, const std::string& newName)
{
    Send(std::make_unique<xRenameItem>(oldName, newName));
}

void xXferClient::RequestDeleteItems(const std::vector<std::string>& names)
{
    Send(std::make_unique<xDeleteItems>(names));
}

void xXferClient::RequestCopyItems(const std::vector<std::string>& names, const std::string& destination)
{
    Send(std::make_unique<xCopyItems>(names, destination));
}

void xXferClient::RequestMoveItems(const std::vector<std::string>& names, const std::string& destination)
{
    Send(std::make_unique<xMoveItems>(names, destination));
}

void xXferClient::SendOnce(std::unique_ptr<xPacket> packet, QObject* requester, uintptr_t key, const std::string* path)
{
    // Held from the check to the send, so two callers cannot both find nothing pending, and the
    // worker cannot take the packet in between.
    std::lock_guard lock(m_queueLock);
    if (IsRequestPending(*packet, requester, key, path))
        return;
    // Read before the packet is moved away. The sequence is what Deliver later uses to find the
    // requester, so the pending entry is added before the packet is queued.
    const uint8_t sequence = packet->Sequence();
    AddPendingRequest({requester, key, sequence});
    Send(std::move(packet));
}

void xXferClient::RequestAvailableDrives(QObject* requester, uintptr_t key)
{
    SendOnce(std::make_unique<xAvailableDrives>(), requester, key, nullptr);
}

void xXferClient::RequestFoldersWithin(QObject* requester, uintptr_t key, const std::string& folder,
    const std::string& filter)
{
    SendOnce(std::make_unique<xFoldersWithin>(folder, filter), requester, key, &folder);
}

void xXferClient::RequestFilesWithin(QObject* requester, uintptr_t key, const std::string& folder,
    const std::string& filter)
{
    SendOnce(std::make_unique<xFilesWithin>(folder, filter), requester, key, &folder);
}

void xXferClient::RequestHasSubFolders(QObject* requester, uintptr_t key, const std::string& path)
{
    SendOnce(std::make_unique<xHasSubFolders>(path), requester, key, &path);
}

void xXferClient::RequestFreeDiskSpace(QObject* requester, uintptr_t key, const std::string& path)
{
    SendOnce(std::make_unique<xFreeDiskSpace>(path), requester, key, &path);
}

void xXferClient::RequestFolderSize(QObject* requester, uintptr_t key, const std::string& path)
{
    SendOnce(std::make_unique<xFolderSize>(path), requester, key, &path);
}

// A request counts as pending when a queued packet of the same kind exists
// and a pending entry of the same requester and key; with a path, the path
// of that queued packet must be the same too.
bool xXferClient::IsRequestPending(const xPacket& packet, QObject* requester, uintptr_t key,
    const std::string* path) const
{
    // Only packets still in the queue count. ProcessQueue takes a packet out before sending it, so
    // the same request can be queued again while the first is on its way.
    std::lock_guard lock(m_queueLock);
    for (const auto& entry : m_sendQueue) {
        if (entry.packet->Opcode() != packet.Opcode())
            continue;
        // The path is compared only where the payload is uncompressed; for a compressed packet the
        // opcode, requester, key and sequence decide alone.
        if (path && entry.packet->Compression() == 0 && entry.packet->GetPayloadText() != *path)
            continue;
        for (const auto& pending : m_pending)
            if (pending.requester == requester && pending.key == key && pending.sequence == entry.packet->Sequence())
                return true;
    }
    return false;
}

void xXferClient::AddPendingRequest(const PendingEntry& entry)
{
    std::lock_guard lock(m_queueLock);
    m_pending.push_back(entry);
}

size_t xXferClient::QueuedCount() const
{
    std::lock_guard lock(m_queueLock);
    return m_sendQueue.size();
}

// ---- queue ----

bool AllowsFileDataCompression(std::string name)
{
    // The length test also guards the subtractions below, which would wrap round for shorter
    // names. By this rule "a.gz" may be compressed and "ab.gz" may not.
    if (name.size() <= 4)
        return true;
    // The parameter is unsigned char because std::tolower is undefined for negative values, which
    // plain char can hold for bytes outside ASCII.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    static const char* four[] = {".exe", ".zip", ".tar", ".cab", ".lzh", ".arj", ".arc", ".tgz"};
    for (const char* ext : four)
        if (name.compare(name.size() - 4, 4, ext) == 0)
            return false;
    // Two-letter endings need a test of their own: the last four characters of "ab.gz" are "b.gz",
    // which matches nothing in the table above.
    const std::string last3 = name.substr(name.size() - 3);
    return last3 != ".gz" && last3 != ".tz";
}

bool xXferClient::CompressionAllowedFor(const xPacket& packet) const
{
    // Only uncompressed file data is judged by its name. True is a permission and not an order:
    // both callers also check m_compressionEnabled before they compress.
    if (!m_compressionEnabled || packet.Opcode() != kOpFileData || packet.Compression() != 0)
        return true;
    return AllowsFileDataCompression(packet.GetPayloadText());
}

void xXferClient::Send(std::unique_ptr<xPacket> packet)
{
    const bool allowed = CompressionAllowedFor(*packet);
    Enqueue(std::move(packet), allowed);
}

void xXferClient::Enqueue(std::unique_ptr<xPacket> packet, bool compressionAllowed)
{
    if (compressionAllowed && m_compressionEnabled)
        packet->Compress();
    {
        std::lock_guard lock(m_queueLock);
        QueueEntry entry;
        entry.packet = std::move(packet);
        entry.a = m_queueA;
        // A zero divisor gives 0 here instead of a division by zero; the starting values 0 and 1
        // give 0 as well.
        entry.bOverC = m_queueC ? m_queueB / m_queueC : 0;
        m_sendQueue.push_back(std::move(entry));
    }
    // On the worker itself the queue is drained within this call, since a posted message would
    // wait until the current one had returned. RunTransfer relies on this to have its end packet
    // answered before it posts its result. Other threads only leave a message and go on.
    if (std::this_thread::get_id() == m_threadId)
        OnThreadMessage(kXferWakeMessage, reinterpret_cast<uintptr_t>(this), 1);
    else
        PostToThread(kXferWakeMessage, reinterpret_cast<uintptr_t>(this), 1);
}

void xXferClient::SetActive(bool active)
{
    {
        std::lock_guard lock(m_activeLock);
        m_active = active;
    }
    if (active)
        PostToThread(kXferWakeMessage, reinterpret_cast<uintptr_t>(this), 0);
}

// ---- the link ----

bool xXferClient::EnsureConnected(std::string& error)
{
    if (m_socket >= 0 && ClosedByTheFarEnd(m_socket))
        Disconnect();
    if (m_socket >= 0)
        return true;
    // A failed attempt leaves m_socket negative, so the next packet tries to connect again.
    m_socket = ConnectLink(m_host, m_port, m_timeoutMs, error);
    return m_socket >= 0;
}

void xXferClient::Disconnect()
{
    if (m_socket >= 0)
        close(m_socket);
    // The value -1 makes a second call harmless, and it is also how PushLocal and PullRemote
    // recognise a lost link after Exchange has failed.
    m_socket = -1;
}

bool xXferClient::Exchange(xPacket& packet, std::vector<uint8_t>& answer, std::string& error)
{
    answer.clear();
    if (CompressionAllowedFor(packet) && m_compressionEnabled)
        packet.Compress();
    if (!EnsureConnected(error))
        return false;
    std::vector<uint8_t> reply, data;
    // After a failed write the far side may hold part of a packet, so the connection is given up
    // instead of sending more into a broken stream.
    if (!WriteLinkBytes(m_socket, packet.Bytes(), m_timeoutMs)) {
        error = "the link is broken";
        Disconnect();
        return false;
    }
    // A reply that timed out could still arrive later and be read as the answer to the next
    // request; closing the connection throws it away.
    if (!ReadLinkPacket(m_socket, m_timeoutMs, reply, error) || !DecodeLinkPacket(reply, kReplyMarker, data, error)) {
        Disconnect();
        return false;
    }
    // The reply must repeat the opcode in byte 1 and the sequence in byte 7, and its data must
    // hold at least the status byte read below.
    if (reply[1] != packet.Opcode() || reply[7] != packet.Sequence() || data.empty()) {
        error = "the far computer answered another request";
        Disconnect();
        return false;
    }
    // The first data byte is the status: 0 means the rest is the answer, anything else that the
    // rest is the reason as text. So 0 followed by "1" gives the answer "1". A refusal keeps the
    // connection open, as the stream is still in step; callers tell it from a lost link by
    // m_socket.
    if (data[0] != 0) {
        error.assign(data.begin() + 1, data.end());
        return false;
    }
    answer.assign(data.begin() + 1, data.end());
    return true;
}

void xXferClient::ProcessQueue()
{
    for (;;) {
        QueueEntry entry;
        {
            // Held only while one entry is taken, so others can queue packets during the slow
            // exchange. The entry is gone from the queue before it is sent: a failed packet is not
            // retried, and Deliver handles the failure.
            std::lock_guard lock(m_queueLock);
            if (m_sendQueue.empty())
                return;
            entry = std::move(m_sendQueue.front());
            m_sendQueue.pop_front();
        }
        std::vector<uint8_t> answer;
        std::string error;
        const bool ok = Exchange(*entry.packet, answer, error);
        Deliver(*entry.packet, ok, answer, error);
    }
}

void xXferClient::PostResult(QObject* target, std::unique_ptr<LinkResult> result)
{
    // Without a target the result is simply dropped. postEvent takes ownership of the event and
    // may be called from any thread, which is how results leave the worker.
    if (target)
        QCoreApplication::postEvent(target, new LinkResultEvent(std::move(result)));
}

static bool ParseEntries(const std::vector<uint8_t>& answer, std::vector<LinkEntry>& entries)
{
    std::vector<std::string> fields;
    size_t rest = 0;
    std::vector<uint8_t> remaining = answer;
    // One entry is four fields: name, size, write time and "1" for a folder. After each, rest is
    // the number of bytes used, which are cut off the front. An empty answer is a valid empty
    // listing; on damage, the entries read so far stay in the list although false is returned.
    while (!remaining.empty()) {
        if (!SplitLinkFields(remaining, 4, fields, &rest))
            return false;
        LinkEntry entry;
        entry.name = fields[0];
        entry.size = std::strtoull(fields[1].c_str(), nullptr, 10);
        entry.lastWriteTime = std::strtoll(fields[2].c_str(), nullptr, 10);
        entry.folder = fields[3] == "1";
        entries.push_back(std::move(entry));
        remaining.erase(remaining.begin(), remaining.begin() + long(rest));
    }
    return true;
}

void xXferClient::Deliver(const xPacket& request, bool ok, const std::vector<uint8_t>& answer, const std::string& error)
{
    auto result = std::make_unique<LinkResult>();
    result->opcode = request.Opcode();
    result->ok = ok;
    result->error = error;
    result->client = this;
    const std::string text(answer.begin(), answer.end());
    bool told = true;
    switch (request.Opcode()) {
    case kOpAvailableDrives: {
        result->message = kLinkDrivesMessage;
        std::vector<std::string> drives;
        // Fields end in NUL, so the number of NULs is the number of drives: "C:", NUL, "D:", NUL
        // counts 2.
        if (ok && SplitLinkFields(answer, size_t(std::count(answer.begin(), answer.end(), 0)), drives))
            result->drives = std::move(drives);
        break;
    }
    case kOpFoldersWithin:
    case kOpFilesWithin:
        result->message = request.Opcode() == kOpFoldersWithin ? kLinkFoldersMessage : kLinkFilesMessage;
        if (ok && !ParseEntries(answer, result->entries)) {
            result->ok = false;
            result->error = "the far computer sent a damaged listing";
        }
        break;
    case kOpHasSubFolders:
        result->message = kLinkSubFoldersMessage;
        // Anything but "1" means no, including the empty text left by a failed request, so ok must
        // be read along with the value.
        result->value = text == "1";
        break;
    case kOpFreeDiskSpace:
    case kOpFolderSize:
        result->message = request.Opcode() == kOpFreeDiskSpace ? kLinkFreeSpaceMessage : kLinkFolderSizeMessage;
        // Empty text also parses as 0; only ok tells a failed request from a real size of 0.
        result->value = std::strtoull(text.c_str(), nullptr, 10);
        break;
    case kOpFileData:
    case kOpXferEndSession:
        told = !ok; // parts of a transfer: only failures are told
        result->message = kLinkItemChangedMessage;
        break;
    default:
        result->message = kLinkItemChangedMessage;
        break;
    }
    // File data refused while an end packet waits must spoil the result of that end, even if the
    // end itself is accepted. The first reason is kept and later ones do not replace it.
    if (request.Opcode() == kOpFileData && !ok) {
        std::lock_guard lock(m_queueLock);
        if (m_endAwaited && m_endError.empty())
            m_endError = error;
    }
    if (request.Opcode() == kOpXferEndSession) {
        std::lock_guard lock(m_queueLock);
        // The sequence picks out the end packet queued by EndTransfer. The one sent by RunTransfer
        // does not match, as RunTransfer posts its own result. The return keeps this answer from
        // being reported a second time below.
        if (m_endAwaited && request.Sequence() == m_endSequence) {
            m_endAwaited = false;
            auto ended = std::make_unique<LinkResult>();
            ended->message = kLinkTransferEndedMessage;
            ended->ok = ok && m_endError.empty();
            ended->error = m_endError.empty() ? error : m_endError;
            ended->value = 0;
            ended->client = this;
            m_endError.clear();
            PostResult(m_mainWindow, std::move(ended));
            return;
        }
    }
    // The requester is found and sent its answer under one lock: a list
    // that closes forgets its requests under the same lock, so it is either
    // no longer found or closes after the answer was posted, which its
    // ending throws away unread.
    std::lock_guard lock(m_queueLock);
    QObject* target = m_mainWindow;
    auto pending = std::find_if(m_pending.begin(), m_pending.end(),
        [&](const PendingEntry& entry) { return entry.sequence == request.Sequence(); });
    if (pending != m_pending.end()) {
        target = pending->requester;
        result->key = pending->key;
        // Removed once answered, so that a later packet with the same sequence number is not sent
        // to this requester.
        m_pending.erase(pending);
    }
    if (told)
        PostResult(target, std::move(result));
}

// ---- whole transfers ----

void xXferClient::ResetTransfer()
{
    std::lock_guard lock(m_queueLock);
    // A fresh record has id -1, which is what idle means here. The fields about an awaited end are
    // left alone on purpose: EndTransfer sets them just before it calls this.
    m_transfer = std::make_unique<TransferRecord>();
    m_transfer->stepCount = 0;
    m_transferRun = false;
    m_peer = nullptr;
}

void xXferClient::BeginTransfer(const std::vector<std::string>& names, const std::string& destination, int kind)
{
    {
        std::lock_guard lock(m_queueLock);
        ResetTransfer();
        m_transfer->names = names;
        m_transfer->destination = destination;
        m_transfer->kind = kind;
        // Any id other than -1 marks the transfer as active for IsTransferActive and for the
        // worker.
        m_transfer->id = 0;
        m_transfer->stepCount = kind >= kCopyRemoteToRemote && kind <= kPeerSideOfRemote ? 20 : 1;
    }
    if (kind != kPeerSideOfRemote)
        PostToThread(kXferWakeMessage, reinterpret_cast<uintptr_t>(this), 2);
}

void xXferClient::BeginPairedTransfer(const std::vector<std::string>& names, const std::string& destination,
    xXferClient* peer, bool copy)
{
    // Holding the lock throughout keeps the worker, already woken by BeginTransfer, from reading
    // the record before m_peer is set: OnThreadMessage needs this same lock.
    std::lock_guard lock(m_queueLock);
    peer->BeginPeerTransfer(names, destination, this);
    BeginTransfer(names, destination, copy ? kCopyRemoteToRemote : kMoveRemoteToRemote);
    m_peer = peer; // BeginTransfer's reset forgot it
}

void xXferClient::BeginPeerTransfer(const std::vector<std::string>& names, const std::string& destination,
    xXferClient* initiator)
{
    std::lock_guard lock(m_queueLock);
    BeginTransfer(names, destination, kPeerSideOfRemote);
    m_peer = initiator;
}

bool xXferClient::IsTransferActive() const
{
    std::lock_guard lock(m_queueLock);
    return m_transfer->id != -1;
}

void xXferClient::EndTransfer(bool sendEndPacket)
{
    QObject* window = nullptr;
    {
        std::lock_guard lock(m_queueLock);
        if (m_transfer->id != -1 && sendEndPacket) {
            // The end is told once the far side has answered the end packet:
            // the file data queued before it have then been written there.
            auto end = std::make_unique<xXferEndSession>(m_transfer->id);
            // The sequence is read before the packet is moved, and both fields are set before
            // Send, as the answer can only be recognised through them.
            m_endSequence = end->Sequence();
            m_endAwaited = true;
            ResetTransfer();
            Send(std::move(end));
            return;
        }
        ResetTransfer();
        window = m_mainWindow;
    }
    auto result = std::make_unique<LinkResult>();
    result->message = kLinkTransferEndedMessage;
    result->ok = true;
    result->value = 0;
    result->client = this;
    PostResult(window, std::move(result));
}

bool xXferClient::ListRemote(const std::string& folder, bool folders, std::vector<LinkEntry>& entries,
    std::string& error)
{
    // Asks on the spot and waits for the answer, so this belongs on the worker thread, which owns
    // the socket.
    auto request = MakeLinkRequest(folders ? kOpFoldersWithin : kOpFilesWithin, Fields({folder, "*.*"}));
    std::vector<uint8_t> answer;
    if (!Exchange(*request, answer, error))
        return false;
    // The comma expression stores the reason and then yields false; the same form is used in the
    // methods below.
    if (!ParseEntries(answer, entries))
        return error = "the far computer sent a damaged listing", false;
    return true;
}

bool xXferClient::PushLocal(const std::string& local, const std::string& remoteFolder, std::string& error)
{
    const fs::path path(local);
    const std::string target = JoinRemote(remoteFolder, path.filename().string());
    std::error_code code;
    // symlink_status does not follow links, so a link to a folder is not entered and a loop of
    // links cannot make the recursion endless. Such a link goes on to the file branch instead.
    const auto status = fs::symlink_status(path, code);
    if (code)
        return error = "cannot read '" + local + "': " + code.message(), false;
    std::vector<uint8_t> answer;
    if (fs::is_directory(status)) {
        xCreateNewFolder create(target);
        std::string ignored; // an existing folder is fine
        // A refusal is passed over, and only a lost link, seen as a negative m_socket, ends the
        // copy here.
        if (!Exchange(create, answer, ignored) && m_socket < 0)
            return error = ignored, false;
        // The error_code forms report trouble in code instead of throwing. A failing step also
        // ends the loop, and the return below turns it into a failure.
        for (fs::directory_iterator it(path, code), end; !code && it != end; it.increment(code))
            if (!PushLocal(it->path().string(), target, error))
                return false;
        return !code || (error = "cannot read '" + local + "': " + code.message(), false);
    }
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return error = "cannot read '" + local + "': " + std::strerror(errno), false;
    std::string chunk(kLinkChunk, '\0');
    uint64_t offset = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, chunk.data(), chunk.size());
        if (n < 0) {
            error = "cannot read '" + local + "': " + std::strerror(errno);
            ok = false;
            break;
        }
        // A short read marks the end. A file of exactly two chunks therefore sends two full
        // packets marked "0" and an empty one marked "1", and an empty file sends a single empty
        // packet at offset 0.
        const bool last = n < ssize_t(chunk.size());
        auto packet = MakeLinkRequest(kOpFileData,
            Fields({target, std::to_string(offset), last ? "1" : "0"}) + chunk.substr(0, size_t(n)));
        if (!Exchange(*packet, answer, error)) {
            ok = false;
            break;
        }
        offset += uint64_t(n);
        if (last)
            break;
    }
    close(fd);
    return ok;
}

bool xXferClient::PullRemote(const std::string& remote, const std::string& target, xXferClient* peer,
    std::string& error)
{
    const std::string name = RemoteName(remote);
    // Returning true lets the rest of the transfer go on. The refused name is kept in the list,
    // from which RunTransfer later makes the transfer fail with a message.
    if (!IsPlainFarName(name)) {
        m_refusedNames.push_back(remote);
        return true;
    }
    std::vector<LinkEntry> folders, files;
    std::string notFolder;
    // The far side is not asked what the item is: if it can be listed, it is a folder. If not, and
    // the link still stands, it is read as a file below.
    if (ListRemote(remote, true, folders, notFolder)) {
        if (!ListRemote(remote, false, files, error))
            return false;
        std::string inner;
        if (peer) {
            inner = JoinRemote(target, name);
            // Queued on the peer ahead of everything inside the folder, so the order of the peer's
            // queue puts the folder there before its contents.
            peer->RequestCreateNewFolder(inner);
        } else {
            inner = (fs::path(target) / name).string();
            std::error_code code;
            // A folder that already exists is no error here, so the contents are merged into it.
            fs::create_directory(inner, code);
            if (code)
                return error = "cannot create '" + inner + "': " + code.message(), false;
        }
        for (const auto* list : { &folders, &files })
            for (const auto& entry : *list) {
                // The check must come before the join, since the call below judges only the last
                // part of the path. An entry "../x" in "/srv" would become "/srv/../x", whose last
                // part "x" looks plain.
                if (!IsPlainFarName(entry.name)) {
                    m_refusedNames.push_back(JoinRemote(remote, entry.name));
                    continue;
                }
                if (!PullRemote(JoinRemote(remote, entry.name), inner, peer, error))
                    return false;
            }
        return true;
    }
    // A negative socket means the listing failed because the link was lost, not because the item
    // is a file.
    if (m_socket < 0)
        return error = notFolder, false;
    int fd = -1;
    const std::string local = (fs::path(target) / name).string();
    const std::string far = JoinRemote(target, name);
    uint64_t offset = 0;
    bool ok = true;
    for (;;) {
        auto request = MakeLinkRequest(kOpReadFile, Fields({remote, std::to_string(offset), std::to_string(kLinkChunk)}));
        std::vector<uint8_t> answer;
        std::vector<std::string> fields;
        size_t rest = 0;
        if (!Exchange(*request, answer, error)) {
            ok = false;
            break;
        }
        if (!SplitLinkFields(answer, 1, fields, &rest)) {
            error = "the far computer sent damaged file data";
            ok = false;
            break;
        }
        const uint64_t total = std::strtoull(fields[0].c_str(), nullptr, 10);
        const size_t count = answer.size() - rest;
        // With total 10, offset 8 and 2 bytes received, 10 is reached and this part is the last.
        // An empty part ends the loop too; otherwise a file that shrank during the copy would be
        // asked for forever.
        const bool last = offset + count >= total || count == 0;
        // The local file is made once the far side has given its first part.
        if (!peer && fd < 0) {
            // O_NOFOLLOW makes the open fail when a symbolic link stands at the target, so nothing
            // is written through it. An ordinary file of that name is emptied and replaced.
            fd = open(local.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
            if (fd < 0) {
                error = "cannot write '" + local + "': " + std::strerror(errno);
                ok = false;
                break;
            }
        }
        if (peer) {
            // Only queued here, so ok says nothing about the write on the peer; failures there
            // come out through the peer's own Deliver.
            peer->Send(MakeLinkRequest(kOpFileData, Fields({far, std::to_string(offset), last ? "1" : "0"})
                    + std::string(answer.begin() + long(rest), answer.end())));
        } else if (count && pwrite(fd, answer.data() + rest, count, off_t(offset)) != ssize_t(count)) {
            error = "cannot write '" + local + "': " + std::strerror(errno);
            ok = false;
            break;
        }
        offset += count;
        if (last)
            break;
    }
    // The file is removed only if it was opened here. When the first part never came or the open
    // failed, whatever had that name before is left alone.
    if (fd >= 0) {
        close(fd);
        if (!ok)
            unlink(local.c_str()); // no half copy stays behind
    }
    return ok;
}

void xXferClient::RunTransfer()
{
    TransferRecord record;
    xXferClient* peer = nullptr;
    {
        std::lock_guard lock(m_queueLock);
        // Copied so that the lock is not held during the slow transfer; another thread may replace
        // the record meanwhile.
        record = *m_transfer;
        peer = m_peer;
    }
    std::string error;
    bool ok = true;
    m_refusedNames.clear();
    for (const auto& name : record.names) {
        switch (record.kind) {
        case kCopyToRemote:
        case kMoveToRemote:
            ok = PushLocal(name, record.destination, error);
            // The local original goes only after PushLocal has had each packet of it accepted by
            // the far side.
            if (ok && record.kind == kMoveToRemote)
                ok = desktop::ShellDeleteItems({name}, false) || (error = "cannot remove '" + name + "'", false);
            break;
        case kCopyFromRemote:
        case kMoveFromRemote:
        case kCopyRemoteToRemote:
        case kMoveRemoteToRemote: {
            const bool toPeer = record.kind == kCopyRemoteToRemote || record.kind == kMoveRemoteToRemote;
            if (toPeer && !peer) {
                error = "no second computer for the transfer";
                ok = false;
                break;
            }
            // Compared with the count after the pull to judge this item alone. If it rises from 2
            // to 3, this item stays on the far computer, while the next name can still be moved.
            const size_t refusedBefore = m_refusedNames.size();
            ok = PullRemote(name, record.destination, toPeer ? peer : nullptr, error);
            // A move leaves the far item where part of it was not copied.
            if (ok && m_refusedNames.size() == refusedBefore
                && (record.kind == kMoveFromRemote || record.kind == kMoveRemoteToRemote)) {
                xDeleteItems remove({name});
                std::vector<uint8_t> answer;
                ok = Exchange(remove, answer, error);
            }
            break;
        }
        default:
            error = "unknown transfer kind " + std::to_string(record.kind);
            ok = false;
        }
        if (!ok)
            break;
    }
    if (!m_refusedNames.empty()) {
        // The rest was copied; what the far computer named wrongly is told.
        std::string refused;
        for (const std::string& name : m_refusedNames) {
            std::string shown;
            // A NUL is shown as the two characters \0, so that it cannot cut the message short
            // where it is displayed.
            for (char c : name)
                shown += c == '\0' ? std::string("\\0") : std::string(1, c);
            refused += (refused.empty() ? "'" : ", '") + shown + "'";
        }
        error += (error.empty() ? "" : "; ") + std::string("the far computer sent names that are not plain names, not copied: ")
            + refused;
        ok = false;
        m_refusedNames.clear();
    }
    // Done after a failure too, as the peer's record would otherwise stay active. The end packet
    // goes behind the file data already in the peer's queue.
    if (peer && (record.kind == kCopyRemoteToRemote || record.kind == kMoveRemoteToRemote))
        peer->EndTransfer(true);
    int id = -1;
    {
        std::lock_guard lock(m_queueLock);
        // Read before the reset sets it to -1. It may be -1 already if the transfer was ended from
        // another thread, and then no end packet is sent from here.
        id = m_transfer->id;
        ResetTransfer();
    }
    if (id != -1)
        Send(std::make_unique<xXferEndSession>(id));
    auto result = std::make_unique<LinkResult>();
    result->message = kLinkTransferEndedMessage;
    result->ok = ok;
    result->error = error;
    result->client = this;
    // Keeps SetMainWindow from changing the window between reading the pointer and posting to it.
    std::lock_guard lock(m_queueLock);
    PostResult(m_mainWindow, std::move(result));
}

} // namespace vistrel
