#include "explorer/Communication/LinkPeer.h"
#include "explorer/Communication/LinkRegistry.h"
#include "explorer/Communication/LinkWire.h"
#include "explorer/Communication/XferClient.h"
#include "explorer/FileOperations.h"
#include "explorer/Communication/tests/LinkPeerProcess.h"

#include "platform/ByteOrder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestMain.h"
#include "explorer/tests/ShellCommandSupport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <csignal>
#include <deque>
#include <map>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::RunProgram;
using testing::TempDir;

/// Collects the answers the client posts.
class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != LinkResultEvent::EventType())
            return QObject::event(e);
        results.push_back(*static_cast<LinkResultEvent*>(e)->Take());
        return true;
    }
    /// Waits for the next answer with `message` and takes it.
    LinkResult Next(int message)
    {
        LinkResult found;
        const bool arrived = WaitUntil(
            [&] {
                auto it = std::find_if(results.begin(), results.end(), [&](const LinkResult& r) { return r.message == message; });
                if (it == results.end())
                    return false;
                found = *it;
                results.erase(it);
                return true;
            },
            vistrel::testing::kStateDeadlineMs);
        EXPECT_TRUE(arrived) << "no answer " << message << " in time";
        return found;
    }
    std::vector<LinkResult> results;
};

using testing::Sh;

std::string Out(const std::string& command)
{
    std::string out;
    RunProgram({"sh", "-c", command}, &out);
    return out;
}

using testing::Q;

// The text's lines that are not empty, sorted.
std::vector<std::string> SortedLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

class XferClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        served = dir / "served";
        ASSERT_EQ(Sh("mkdir -p " + Q(served / "docs/sub") + " " + Q(served / "pics") + " " + Q(dir / "local/tree/in")), 0);
        ASSERT_EQ(Sh("dd if=/dev/urandom of=" + Q(served / "docs/a.txt") + " bs=1 count=3000 status=none"), 0);
        ASSERT_EQ(Sh("dd if=/dev/urandom of=" + Q(served / "pics/big.bin") + " bs=1k count=700 status=none"), 0);
        ASSERT_EQ(Sh("dd if=/dev/zero of=" + Q(served / "docs/sub/zeros.raw") + " bs=1k count=600 status=none"), 0);
        ASSERT_EQ(Sh("dd if=/dev/urandom of=" + Q(served / "top.txt") + " bs=1 count=10 status=none"), 0);
        ASSERT_EQ(Sh("touch " + Q(served / "docs/empty")), 0);
        ASSERT_EQ(Sh("dd if=/dev/urandom of=" + Q(dir / "local/up.bin") + " bs=1k count=900 status=none"), 0);
        ASSERT_EQ(Sh("dd if=/dev/urandom of=" + Q(dir / "local/tree/in/x.zip") + " bs=1k count=5 status=none"), 0);
        ASSERT_EQ(Sh("touch " + Q(dir / "local/tree/empty.txt")), 0);
        peer = std::make_unique<LinkPeerProcess>(served.string());
        ASSERT_GT(peer->Port(), 0) << peer->Errors();
    }

    TempDir dir;
    fs::path served;
    std::unique_ptr<LinkPeerProcess> peer;
};

TEST_F(XferClientTest, ListsAsksChangesAndCopiesBothWaysOverLoopback)
{
    Receiver receiver;
    xXferClient client("127.0.0.1", peer->Port());
    client.SetMainWindow(&receiver);

    client.RequestAvailableDrives(&receiver, 8);
    LinkResult drives = receiver.Next(kLinkDrivesMessage);
    ASSERT_TRUE(drives.ok) << drives.error;
    EXPECT_EQ(drives.key, 8u);
    EXPECT_EQ(drives.drives, std::vector<std::string>{"C:\\ (served)"});

    // Folders and files of the root and of docs, as ls sees them.
    client.RequestFoldersWithin(&receiver, 8, "", "*.*");
    LinkResult folders = receiver.Next(kLinkFoldersMessage);
    ASSERT_TRUE(folders.ok) << folders.error;
    std::vector<std::string> names;
    for (const auto& entry : folders.entries)
        names.push_back(entry.name + "/");
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, SortedLines(Out("cd " + Q(served) + " && ls -p | grep /")));

    client.RequestFilesWithin(&receiver, 8, "docs", "*.*");
    LinkResult files = receiver.Next(kLinkFilesMessage);
    ASSERT_TRUE(files.ok) << files.error;
    names.clear();
    for (const auto& entry : files.entries)
        names.push_back(entry.name + " " + std::to_string(entry.size));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, SortedLines(Out("cd " + Q(served / "docs") + " && find . -maxdepth 1 -type f -printf '%f %s\\n'")));

    client.RequestFilesWithin(&receiver, 3, "docs", "*.TXT");
    files = receiver.Next(kLinkFilesMessage);
    ASSERT_EQ(files.entries.size(), 1u);
    EXPECT_EQ(files.entries[0].name, "a.txt");

    client.RequestFolderSize(&receiver, 5, "");
    LinkResult size = receiver.Next(kLinkFolderSizeMessage);
    EXPECT_EQ(size.key, 5u);
    EXPECT_EQ(std::to_string(size.value), SortedLines(Out("find " + Q(served) + " -type f -printf '%s\\n' | paste -sd+ | bc"))[0]);

    client.RequestHasSubFolders(&receiver, 6, "docs");
    EXPECT_EQ(receiver.Next(kLinkSubFoldersMessage).value, 1u);
    client.RequestHasSubFolders(&receiver, 6, "pics");
    EXPECT_EQ(receiver.Next(kLinkSubFoldersMessage).value, 0u);

    // Free space lies between two readings of df taken around the request
    // (other programs write on the same disc meanwhile).
    const uint64_t before = std::stoull(SortedLines(Out("df -B1 --output=avail " + Q(served) + " | tail -1"))[0]);
    client.RequestFreeDiskSpace(&receiver, 7, "");
    const uint64_t free = receiver.Next(kLinkFreeSpaceMessage).value;
    const uint64_t after = std::stoull(SortedLines(Out("df -B1 --output=avail " + Q(served) + " | tail -1"))[0]);
    const uint64_t slack = 256u << 20;
    EXPECT_GE(free + slack, std::min(before, after));
    EXPECT_LE(free, std::max(before, after) + slack);

    // Create, rename and delete on the far side.
    client.RequestCreateNewFolder("made");
    client.RequestCreateNewFile("made/new.txt");
    client.RequestRenameItem("made/new.txt", "made/renamed.txt");
    client.RequestDeleteItems({"top.txt"});
    for (int i = 0; i < 4; ++i) {
        LinkResult done = receiver.Next(kLinkItemChangedMessage);
        EXPECT_TRUE(done.ok) << done.error;
    }
    EXPECT_TRUE(fs::is_directory(served / "made"));
    EXPECT_TRUE(fs::exists(served / "made/renamed.txt"));
    EXPECT_FALSE(fs::exists(served / "made/new.txt"));
    EXPECT_FALSE(fs::exists(served / "top.txt"));
    client.RequestCreateNewFolder("made");
    EXPECT_FALSE(receiver.Next(kLinkItemChangedMessage).ok);

    // A file and a folder tree to the far computer ...
    client.BeginTransfer({(dir / "local/up.bin").string(), (dir / "local/tree").string()}, "pics", kCopyToRemote);
    EXPECT_TRUE(client.IsTransferActive());
    LinkResult up = receiver.Next(kLinkTransferEndedMessage);
    ASSERT_TRUE(up.ok) << up.error;
    EXPECT_FALSE(client.IsTransferActive());
    EXPECT_EQ(Sh("cmp " + Q(dir / "local/up.bin") + " " + Q(served / "pics/up.bin")), 0);
    EXPECT_EQ(Sh("diff -r " + Q(dir / "local/tree") + " " + Q(served / "pics/tree")), 0);

    // ... and back.
    ASSERT_EQ(Sh("mkdir -p " + Q(dir / "back")), 0);
    client.BeginTransfer({"pics/big.bin", "docs"}, (dir / "back").string(), kCopyFromRemote);
    LinkResult down = receiver.Next(kLinkTransferEndedMessage);
    ASSERT_TRUE(down.ok) << down.error;
    EXPECT_EQ(Sh("cmp " + Q(served / "pics/big.bin") + " " + Q(dir / "back/big.bin")), 0);
    EXPECT_EQ(Sh("diff -r " + Q(served / "docs") + " " + Q(dir / "back/docs")), 0);

    // A move from the far side removes the source there.
    client.BeginTransfer({"pics/up.bin"}, (dir / "back").string(), kMoveFromRemote);
    ASSERT_TRUE(receiver.Next(kLinkTransferEndedMessage).ok);
    EXPECT_EQ(Sh("cmp " + Q(dir / "local/up.bin") + " " + Q(dir / "back/up.bin")), 0);
    EXPECT_FALSE(fs::exists(served / "pics/up.bin"));
    EXPECT_TRUE(peer->Running());
}

// From one far computer straight to another: a file and a folder tree go
// from the first peer's folder into the second's (the files pass through
// this computer), copied and then moved; the far drive's own name ("C:\")
// reaches the same folders as a path without it.
TEST_F(XferClientTest, TransfersGoFromOneFarComputerToAnother)
{
    const fs::path second = dir / "second";
    ASSERT_EQ(Sh("mkdir -p " + Q(second / "inbox")), 0);
    LinkPeerProcess other(second.string());
    ASSERT_GT(other.Port(), 0) << other.Errors();
    Receiver receiver, farReceiver;
    xXferClient from("127.0.0.1", peer->Port());
    xXferClient to("127.0.0.1", other.Port());
    from.SetMainWindow(&receiver);
    to.SetMainWindow(&farReceiver);

    from.BeginPairedTransfer({"C:\\pics\\big.bin", "docs"}, "C:\\inbox", &to, true);
    LinkResult copied = receiver.Next(kLinkTransferEndedMessage);
    ASSERT_TRUE(copied.ok) << copied.error;
    EXPECT_EQ(farReceiver.Next(kLinkTransferEndedMessage).client, &to) << "the second client hears of the end";
    EXPECT_EQ(Sh("cmp " + Q(served / "pics/big.bin") + " " + Q(second / "inbox/big.bin")), 0);
    EXPECT_EQ(Sh("diff -r " + Q(served / "docs") + " " + Q(second / "inbox/docs")), 0);

    // The second computer hears of the end only once its files are written:
    // held still, it has written nothing, so no end may be told yet.
    ASSERT_TRUE(other.Pause());
    from.BeginPairedTransfer({"top.txt"}, "inbox", &to, false);
    ASSERT_TRUE(receiver.Next(kLinkTransferEndedMessage).ok);
    WaitUntil([] { return false; }, 500);
    const bool toldEarly = std::any_of(farReceiver.results.begin(), farReceiver.results.end(),
        [](const LinkResult& r) { return r.message == kLinkTransferEndedMessage; });
    ASSERT_TRUE(other.Resume());
    EXPECT_FALSE(toldEarly) << "the end was told before the second computer wrote the file";
    ASSERT_TRUE(farReceiver.Next(kLinkTransferEndedMessage).ok);
    EXPECT_TRUE(fs::exists(second / "inbox/top.txt"));
    EXPECT_FALSE(fs::exists(served / "top.txt")) << "a move removes the source on the first computer";
    EXPECT_TRUE(peer->Running());
    EXPECT_TRUE(other.Running());
}

TEST_F(XferClientTest, PathsLeadingOutOfTheServedFolderAreRefused)
{
    ASSERT_EQ(Sh("ln -s /etc " + Q(served / "out")), 0);
    ASSERT_EQ(Sh("ln -s docs " + Q(served / "inside")), 0);
    Receiver receiver;
    xXferClient client("127.0.0.1", peer->Port());
    client.SetMainWindow(&receiver);
    for (const char* path : {"../../etc", "/etc", "out", "docs/../../served", "..\\..\\etc"}) {
        client.RequestFilesWithin(&receiver, 1, path, "*.*");
        LinkResult result = receiver.Next(kLinkFilesMessage);
        EXPECT_FALSE(result.ok) << path;
        EXPECT_TRUE(result.entries.empty()) << path;
    }
    client.RequestFilesWithin(&receiver, 1, "inside", "*.*");
    EXPECT_TRUE(receiver.Next(kLinkFilesMessage).ok);

    ASSERT_EQ(Sh("mkdir -p " + Q(dir / "back")), 0);
    client.BeginTransfer({"../../etc/passwd"}, (dir / "back").string(), kCopyFromRemote);
    LinkResult copy = receiver.Next(kLinkTransferEndedMessage);
    EXPECT_FALSE(copy.ok);
    EXPECT_FALSE(fs::exists(dir / "back/passwd"));
    client.RequestDeleteItems({"out"}); // the link itself may go, never what it points at
    EXPECT_TRUE(receiver.Next(kLinkItemChangedMessage).ok);
    EXPECT_TRUE(fs::exists("/etc/passwd"));
    EXPECT_TRUE(peer->Running());
}

// Raw bytes on a connection of their own.
class RawLink {
public:
    explicit RawLink(int port)
    {
        std::string error;
        fd = ConnectLink("127.0.0.1", port, 10000, error);
        EXPECT_GE(fd, 0) << error;
    }
    ~RawLink()
    {
        if (fd >= 0)
            close(fd);
    }
    bool Write(const std::vector<uint8_t>& bytes) { return WriteLinkBytes(fd, bytes, 10000); }
    /// The reply's payload data, or the reason the connection gave none.
    bool Read(std::vector<uint8_t>& data, std::string& error)
    {
        std::vector<uint8_t> bytes;
        return ReadLinkPacket(fd, 20000, bytes, error) && DecodeLinkPacket(bytes, kReplyMarker, data, error);
    }
    int fd = -1;
};

// True when `link` has an answer (or was closed) within `ms`.
bool PeerLinkReadableWithin(const RawLink& link, int ms)
{
    pollfd p { link.fd, POLLIN, 0 };
    return ::poll(&p, 1, ms) == 1;
}

// The peer serves kMaxPeerConnections connections at once; the next
// kMaxPeerWaiting wait, their requests unanswered, and one more is closed
// at once. A place that comes free goes to the connection that waited
// longest.
TEST_F(XferClientTest, ConnectionsBeyondThePlacesWaitInTurnAndOneMoreIsClosedAtOnce)
{
    std::deque<std::unique_ptr<RawLink>> served;
    for (int i = 0; i < kMaxPeerConnections; ++i) {
        served.push_back(std::make_unique<RawLink>(peer->Port()));
        // Each is being served: it is answered.
        ASSERT_TRUE(served.back()->Write(MakeLinkRequest(kOpAvailableDrives, "")->Bytes()));
        std::vector<uint8_t> data;
        std::string error;
        ASSERT_TRUE(served.back()->Read(data, error)) << i << ": " << error;
    }
    std::vector<std::unique_ptr<RawLink>> waiting;
    for (int i = 0; i < kMaxPeerWaiting; ++i) {
        waiting.push_back(std::make_unique<RawLink>(peer->Port()));
        ASSERT_TRUE(waiting.back()->Write(MakeLinkRequest(kOpAvailableDrives, "")->Bytes()));
    }
    RawLink beyond(peer->Port());
    char byte = 0;
    EXPECT_TRUE(PeerLinkReadableWithin(beyond, 5000) && ::recv(beyond.fd, &byte, 1, 0) == 0)
        << "a connection beyond the waiting ones is kept";
    EXPECT_FALSE(PeerLinkReadableWithin(*waiting.front(), 500)) << "a waiting connection is served";

    // The places come free one by one: each goes to the next waiting in turn.
    for (size_t i = 0; i < waiting.size(); ++i) {
        SCOPED_TRACE(i);
        served.pop_front();
        std::vector<uint8_t> data;
        std::string error;
        EXPECT_TRUE(waiting[i]->Read(data, error)) << error;
        if (i + 1 < waiting.size()) {
            EXPECT_FALSE(PeerLinkReadableWithin(*waiting[i + 1], 200)) << "served out of turn";
        }
    }
}

// Clients that each send a request now and then (eight of them, one
// request every 50 s) must not hold every place for good: a connection idle
// between requests is closed after kPeerIdleMs, and a new client, waiting
// for a place meanwhile, is served. A client whose connection the peer
// closed so sends its next request on a new one.
TEST_F(XferClientTest, ConnectionsIdleBetweenRequestsGiveUpTheirPlaces)
{
    static_assert(kPeerIdleMs < kPeerWaitMs);
    Receiver receiver;
    xXferClient client("127.0.0.1", peer->Port());
    client.SetMainWindow(&receiver);
    client.RequestAvailableDrives(&receiver, 1);
    LinkResult first = receiver.Next(kLinkDrivesMessage);
    ASSERT_TRUE(first.ok) << first.error;
    std::vector<std::unique_ptr<RawLink>> links;
    for (int i = 1; i < kMaxPeerConnections; ++i) {
        links.push_back(std::make_unique<RawLink>(peer->Port()));
        ASSERT_TRUE(links.back()->Write(MakeLinkRequest(kOpAvailableDrives, "")->Bytes()));
        std::vector<uint8_t> data;
        std::string error;
        ASSERT_TRUE(links.back()->Read(data, error)) << i << ": " << error;
    }
    // Closed by the peer within `ms`.
    auto closedWithin = [](RawLink& link, int ms) {
        char byte = 0;
        return PeerLinkReadableWithin(link, ms) && ::recv(link.fd, &byte, 1, 0) == 0;
    };
    RawLink newcomer(peer->Port());
    ASSERT_TRUE(newcomer.Write(MakeLinkRequest(kOpAvailableDrives, "")->Bytes()));
    EXPECT_FALSE(PeerLinkReadableWithin(newcomer, 500)) << "the places are not all held";

    // Left idle, each connection is closed; the newcomer is served.
    for (auto& link : links)
        EXPECT_TRUE(closedWithin(*link, kPeerIdleMs + 15000)) << "an idle connection keeps its place";
    std::vector<uint8_t> data;
    std::string error;
    EXPECT_TRUE(newcomer.Read(data, error)) << "the newcomer is not served after the idle ones were closed: " << error;

    client.RequestAvailableDrives(&receiver, 2);
    LinkResult again = receiver.Next(kLinkDrivesMessage);
    EXPECT_TRUE(again.ok) << "the client's request after the idle time failed: " << again.error;
    EXPECT_EQ(again.key, 2u);
}

// A request trickling in one byte at a time, each in time, is given up
// once the whole request is late; read by the part only, it arrives.
TEST(LinkWire, ARequestTricklingInIsGivenUpAtItsWholeDeadline)
{
    const std::vector<uint8_t> request = MakeLinkRequest(kOpFoldersWithin, std::string("docs\0*.*\0", 9))->Bytes();
    ASSERT_GT(request.size(), 20u);
    for (const int wholeMs : { 1000, 0 }) {
        SCOPED_TRACE(wholeMs);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        std::atomic<bool> allSent { false };
        std::thread trickle([&] {
            size_t sent = 0;
            for (uint8_t byte : request) {
                if (::send(pair[1], &byte, 1, MSG_NOSIGNAL) != 1)
                    break;
                ++sent;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            allSent = sent == request.size();
        });
        std::vector<uint8_t> bytes;
        std::string error;
        const auto from = std::chrono::steady_clock::now();
        // Each byte comes well within the wait for the next, however busy
        // the machine: only the whole request's deadline can end the read.
        const bool read = ReadLinkPacket(pair[0], 60000, bytes, error, wholeMs);
        const auto took = std::chrono::steady_clock::now() - from;
        const bool sentWhenGivenUp = allSent;
        ::shutdown(pair[0], SHUT_RDWR);
        trickle.join();
        ::close(pair[0]);
        ::close(pair[1]);
        if (wholeMs) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error, "the request did not arrive whole in time");
            // Given up at its deadline, not when the last byte came: the
            // trickle (about 8 s) was still sending.
            EXPECT_FALSE(sentWhenGivenUp) << "given up only after "
                << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms, the request whole";
        } else {
            EXPECT_TRUE(read) << error;
            EXPECT_EQ(bytes, request);
        }
    }
}

// Eight clients that each send a request a byte at a time, every byte in
// time but the whole over 50 s, and start again on a new connection at once
// when cut, hold every place, but not for long: each is cut once its
// request is kPeerRequestMs late (never before), and the place goes to the
// connection that waited longest. A newcomer is answered within 15 s while
// they go on.
TEST_F(XferClientTest, RequestsTricklingInGiveUpTheirPlacesToANewcomer)
{
    using Clock = std::chrono::steady_clock;
    const std::vector<uint8_t> request = MakeLinkRequest(kOpAvailableDrives, "")->Bytes();
    const auto perByte = std::chrono::milliseconds(50000 / request.size());
    std::atomic<bool> stopping { false };
    std::mutex lock;
    std::vector<Clock::duration> cutAfter; // from a request's first byte
    std::vector<std::thread> tricklers;
    std::atomic<int> connected { 0 };
    // Requests a trickler sent whole: none, when each is cut at its deadline.
    std::atomic<int> wholeSent { 0 };
    for (int i = 0; i < kMaxPeerConnections; ++i)
        tricklers.emplace_back([&] {
            bool first = true;
            while (!stopping) {
                RawLink link(peer->Port());
                if (link.fd < 0 || ::send(link.fd, request.data(), 1, MSG_NOSIGNAL) != 1)
                    break;
                Clock::time_point began {};
                bool cut = false;
                for (size_t at = 0; at < request.size() && !cut && !stopping; ++at) {
                    if (at > 0 && ::send(link.fd, &request[at], 1, MSG_NOSIGNAL) != 1)
                        cut = true;
                    if (!cut && at + 1 == request.size())
                        ++wholeSent;
                    if (at == 0) {
                        began = Clock::now();
                        if (first)
                            ++connected;
                        first = false;
                    }
                    // The next byte after `perByte`, unless the peer closes first.
                    for (auto next = Clock::now() + perByte; !cut && !stopping && Clock::now() < next;)
                        cut = PeerLinkReadableWithin(link, 100);
                }
                if (cut && !stopping) {
                    std::lock_guard hold(lock);
                    cutAfter.push_back(Clock::now() - began);
                }
            }
        });
    // Each trickler has its place (they came first) and has begun its request.
    ASSERT_TRUE(WaitUntil([&] { return connected == kMaxPeerConnections; }, vistrel::testing::kStateDeadlineMs));

    RawLink newcomer(peer->Port());
    const auto came = Clock::now();
    ASSERT_TRUE(newcomer.Write(MakeLinkRequest(kOpAvailableDrives, "")->Bytes()));
    std::vector<uint8_t> reply, data;
    std::string error;
    EXPECT_TRUE(ReadLinkPacket(newcomer.fd, vistrel::testing::kStateDeadlineMs, reply, error) && DecodeLinkPacket(reply, kReplyMarker, data, error))
        << "the newcomer is not answered: " << error;
    const auto waited = Clock::now() - came;
    const int wholeBeforeTheNewcomer = wholeSent;
    std::cout << "the newcomer was answered after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms" << std::endl;
    // A place comes free once a trickler's request is kPeerRequestMs late
    // (about 10 s on an idle machine); with the whole 50 s of a request
    // allowed, the newcomer would wait for a trickler to finish.
    EXPECT_EQ(wholeBeforeTheNewcomer, 0) << "the newcomer waited for a trickler's whole request ("
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms)";

    // Every trickler is cut, each after the deadline.
    EXPECT_TRUE(WaitUntil(
        [&] {
            std::lock_guard hold(lock);
            return cutAfter.size() >= size_t(kMaxPeerConnections);
        },
        vistrel::testing::kStateDeadlineMs));
    stopping = true;
    for (std::thread& trickler : tricklers)
        trickler.join();
    for (Clock::duration after : cutAfter)
        EXPECT_GE(after, std::chrono::milliseconds(kPeerRequestMs)) << "cut before the deadline";
    EXPECT_EQ(wholeSent, 0) << "a trickler's request was let in whole, long after the deadline";
}

TEST_F(XferClientTest, CraftedPacketsAreRefusedAndThePeerKeepsRunning)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool closesWrite; ///< the sender stops after these bytes
    };
    std::vector<Case> cases;
    auto good = xFolderSize("docs").Bytes();
    auto badHeader = good;
    badHeader[14] ^= 0x55;
    cases.push_back({"wrong header CRC", badHeader, false});
    auto badPayload = good;
    badPayload[16] ^= 1;
    cases.push_back({"wrong payload CRC", badPayload, false});
    auto longer = xFolderSize("docs").Bytes();
    StoreLe32(&longer[2], 16 + 100);
    StoreLe32(&longer[8], 100);
    longer[14] = longer[15] = 0;
    StoreLe16(&longer[14], ComputeCrc16(longer.data(), 14));
    cases.push_back({"length larger than the data", longer, true});
    auto huge = xFolderSize("docs").Bytes();
    StoreLe32(&huge[2], 16 + (200u << 20));
    StoreLe32(&huge[8], 200u << 20);
    StoreLe16(&huge[14], ComputeCrc16(huge.data(), 14));
    cases.push_back({"length over the cap", huge, false});
    auto lengths = xFolderSize("docs").Bytes();
    StoreLe32(&lengths[2], 16 + 3);
    StoreLe16(&lengths[14], ComputeCrc16(lengths.data(), 14));
    cases.push_back({"lengths that disagree", lengths, false});
    cases.push_back({"not a packet", std::vector<uint8_t>(16, 'A'), false});

    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawLink link(peer->Port());
        ASSERT_TRUE(link.Write(c.bytes));
        if (c.closesWrite)
            shutdown(link.fd, SHUT_WR);
        std::vector<uint8_t> data;
        std::string error;
        // The peer closes the connection (a reset when bytes were left unread).
        EXPECT_FALSE(link.Read(data, error));
        EXPECT_TRUE(error == "connection closed" || error.rfind("receive failed", 0) == 0) << error;
    }

    // Requests whose paths lead out get a refusal; the connection stays.
    RawLink link(peer->Port());
    auto read = MakeLinkRequest(kOpReadFile, std::string("../../etc/passwd\0" "0\0" "100\0", 23));
    std::vector<uint8_t> data;
    std::string error;
    ASSERT_TRUE(link.Write(read->Bytes()));
    ASSERT_TRUE(link.Read(data, error)) << error;
    ASSERT_FALSE(data.empty());
    EXPECT_EQ(data[0], 1);
    EXPECT_NE(std::string(data.begin(), data.end()).find("leads out"), std::string::npos);
    ASSERT_TRUE(link.Write(xFolderSize("../../etc").Bytes()));
    ASSERT_TRUE(link.Read(data, error)) << error;
    EXPECT_EQ(data[0], 1);
    // A name list whose count disagrees with its names.
    auto list = MakeLinkRequest(kOpDeleteItems, std::string("3\0docs\0", 7));
    ASSERT_TRUE(link.Write(list->Bytes()));
    ASSERT_TRUE(link.Read(data, error)) << error;
    EXPECT_EQ(data[0], 1);
    EXPECT_TRUE(fs::exists(served / "docs"));

    ASSERT_TRUE(link.Write(xFolderSize("docs").Bytes()));
    ASSERT_TRUE(link.Read(data, error)) << error;
    EXPECT_EQ(data[0], 0);
    EXPECT_EQ(std::string(data.begin() + 1, data.end()), "617400");
    EXPECT_TRUE(peer->Running());
}

TEST_F(XferClientTest, TheExplorersFileOperationsGoThroughTheCaughtLink)
{
    Receiver receiver;
    TransferRequest copy;
    copy.items = {xAppPath((dir / "local/up.bin").string(), 0)};
    copy.source = xAppPath((dir / "local").string(), 0);
    copy.target = xAppPath("pics", 8);
    // Without a link nothing happens.
    EXPECT_FALSE(RunTransferRequest(copy));
    SetCurrentLinkId(AddCaughtLink("127.0.0.1", peer->Port()));
    ASSERT_NE(FindCaughtLinkClient(), nullptr);
    FindCaughtLinkClient()->SetMainWindow(&receiver);

    EXPECT_TRUE(RunTransferRequest(copy));
    EXPECT_TRUE(receiver.Next(kLinkTransferEndedMessage).ok);
    EXPECT_EQ(Sh("cmp " + Q(dir / "local/up.bin") + " " + Q(served / "pics/up.bin")), 0);

    EXPECT_TRUE(RenameExplorerItem("pics/up.bin", "pics/renamed.bin", 8));
    EXPECT_TRUE(receiver.Next(kLinkItemChangedMessage).ok);
    TransferRequest remove;
    remove.items = {xAppPath("pics/renamed.bin", 8)};
    remove.source = xAppPath("pics", 8);
    remove.operation = TransferOperation::Delete;
    EXPECT_TRUE(RunTransferRequest(remove));
    EXPECT_TRUE(receiver.Next(kLinkItemChangedMessage).ok);
    EXPECT_FALSE(fs::exists(served / "pics/up.bin"));
    EXPECT_FALSE(fs::exists(served / "pics/renamed.bin"));
    ShutDownExplorerLinks();
}

TEST(LinkRegistry, FindsTheClientOfTheCurrentLinkOnly)
{
    EXPECT_EQ(FindCaughtLinkClient(), nullptr);
    EXPECT_EQ(GetRemoteLinkClient(), nullptr);
    const int first = AddCaughtLink("127.0.0.1", 1);
    const int second = AddCaughtLink("127.0.0.1", 2);
    EXPECT_EQ(FindCaughtLinkClient(), nullptr);
    SetCurrentLinkId(second);
    xXferClient* client = FindCaughtLinkClient();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(GetLinkClientOfKind(8), client);
    EXPECT_EQ(GetLinkClientOfKind(5), nullptr);
    SetCurrentLinkId(first);
    EXPECT_NE(FindCaughtLinkClient(), client);
    ShutDownExplorerLinks();
    EXPECT_EQ(FindCaughtLinkClient(), nullptr);
}

TEST(XferClient, ArchivesAreSentUncompressed)
{
    struct Case {
        const char* name;
        bool compressed;
    };
    const Case cases[] = {
        {"photo.jpg", true}, {"setup.EXE", false}, {"pack.Zip", false}, {"x.tgz", false},
        {"backup.tar.gz", false}, {"old.tz", false}, {"a.gz", true}, {"docs/readme.txt", true},
        {"music.arj", false}, {"notes.arc", false}, {"z.cab", false}, {"y.lzh", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AllowsFileDataCompression(c.name), c.compressed) << c.name;
}

// A far computer that lies: one connection on a loopback port, answered
// from a table of listings by folder path; any file it is asked for holds
// "hello"; every other request is done.
class FakeFarComputer {
public:
    struct Entry {
        std::string name;
        bool folder;
    };
    explicit FakeFarComputer(std::map<std::string, std::vector<Entry>> listings)
        : m_listings(std::move(listings))
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
            && ::listen(m_listener, 1) == 0
            && ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeFarComputer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        if (m_connection >= 0)
            ::shutdown(m_connection, SHUT_RDWR);
        m_thread.join();
        if (m_connection >= 0)
            ::close(m_connection);
    }
    int Port() const { return m_port; }
    /// The paths of the files it was asked for.
    std::vector<std::string> read;
    /// Whether it was asked to delete anything.
    bool deleteAsked = false;

private:
    void Serve()
    {
        m_connection = ::accept(m_listener, nullptr, nullptr);
        if (m_connection < 0)
            return;
        for (;;) {
            std::vector<uint8_t> bytes, data;
            std::string error;
            if (!ReadLinkPacket(m_connection, 30000, bytes, error) || !DecodeLinkPacket(bytes, kPacketMarker, data, error))
                return;
            const uint8_t opcode = bytes[1], sequence = bytes[7];
            deleteAsked = deleteAsked || opcode == kOpDeleteItems;
            std::vector<std::string> fields;
            bool ok = true;
            std::string answer;
            if ((opcode == kOpFoldersWithin || opcode == kOpFilesWithin) && SplitLinkFields(data, 2, fields)) {
                auto listing = m_listings.find(fields[0]);
                ok = listing != m_listings.end();
                if (ok)
                    for (const Entry& entry : listing->second)
                        if (entry.folder == (opcode == kOpFoldersWithin))
                            answer += entry.name + std::string(1, '\0') + "5" + std::string(1, '\0') + "0"
                                + std::string(1, '\0') + (entry.folder ? "1" : "0") + std::string(1, '\0');
                if (!ok)
                    answer = "not a folder";
            } else if (opcode == kOpReadFile && SplitLinkFields(data, 3, fields)) {
                read.push_back(fields[0]);
                answer = std::string("5") + std::string(1, '\0') + (fields[1] == "0" ? "hello" : "");
            }
            if (!WriteLinkBytes(m_connection, MakeLinkReply(opcode, sequence, ok, answer)->Bytes(), 30000))
                return;
        }
    }

    std::map<std::string, std::vector<Entry>> m_listings;
    int m_listener = -1;
    int m_connection = -1;
    int m_port = 0;
    std::thread m_thread;
};

// The far computer's listing of "trip" holds names that are no plain names:
// "..", which it lists as a folder again and again until a file lies two
// levels above, a name with a separator, an absolute one, a drive-letter
// one. Nothing is written outside the folder the user chose; the plain
// names are copied, the others told, and a move leaves the far item.
TEST(XferClient, NamesFromTheFarComputerThatLeadOutOfTheChosenFolderAreRefused)
{
    TempDir root;
    const fs::path chosen = root.Path() / "chosen";
    fs::create_directories(chosen);
    FakeFarComputer far({
        { "trip", { { "..", true }, { "ok.txt", false }, { "../up.txt", false }, { "sub\\x.txt", false },
                      { "/etc/abs.txt", false }, { "C:drive.txt", false }, { ".", true } } },
        { "trip/..", { { "..", true } } },
        { "trip/../..", { { "escaped.txt", false } } },
        { "trip/.", { { "ok.txt", false } } },
    });
    ASSERT_GT(far.Port(), 0);
    Receiver receiver;
    xXferClient client("127.0.0.1", far.Port());
    client.SetMainWindow(&receiver);
    client.BeginTransfer({ "trip" }, chosen.string(), kMoveFromRemote);
    LinkResult const ended = receiver.Next(kLinkTransferEndedMessage);
    EXPECT_FALSE(ended.ok);
    for (const char* refused : { "'trip/..'", "'trip/../up.txt'", "'trip/sub\\x.txt'", "'trip//etc/abs.txt'",
             "'trip/C:drive.txt'", "'trip/.'" })
        EXPECT_NE(ended.error.find(refused), std::string::npos) << refused << " in: " << ended.error;

    // Only the chosen folder, with the plain name copied into the folder.
    std::vector<std::string> everything;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root.Path()))
        everything.push_back(fs::relative(entry.path(), root.Path()).string());
    std::sort(everything.begin(), everything.end());
    EXPECT_EQ(everything, (std::vector<std::string> { "chosen", "chosen/trip", "chosen/trip/ok.txt" }));
    std::ifstream copied(chosen / "trip" / "ok.txt");
    std::string text;
    std::getline(copied, text);
    EXPECT_EQ(text, "hello");
    EXPECT_EQ(far.read, (std::vector<std::string> { "trip/ok.txt" }));
    EXPECT_FALSE(far.deleteAsked) << "the move took away what was not copied";
}

TEST(XferClient, EndingAnIdleTransferSendsNothingAndStillTells)
{
    Receiver receiver;
    xXferClient client("127.0.0.1", 1); // nothing listens: any packet sent would fail
    client.SetMainWindow(&receiver);
    client.EndTransfer(true);
    LinkResult ended = receiver.Next(kLinkTransferEndedMessage);
    EXPECT_TRUE(ended.ok);
    EXPECT_EQ(ended.value, 0u);
    EXPECT_EQ(client.QueuedCount(), 0u);
    EXPECT_TRUE(receiver.results.empty());
}

} // namespace
} // namespace vistrel
