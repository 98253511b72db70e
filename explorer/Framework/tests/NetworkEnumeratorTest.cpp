/*
 * Tests how network containers are turned into lists of networks, servers and shares. The naming
 * and filtering rules are checked on made-up records first, without a server. The larger test then
 * starts a samba server on a loopback port and compares the enumerator's shares and a share's
 * files with what smbclient prints for the same server. The last test checks that a missing client
 * library is named in the error text, so it differs from a server that cannot be reached.
 */
#include "explorer/Framework/NetworkEnumerator.h"

#include "explorer/Framework/tests/LoopbackSmbd.h"
#include "platform/FeatureLibrary.h"
#include "platform/desktop/SmbBrowser.h"
#include "platform/testing/TestMain.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QProcess>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace vistrel {
namespace {

using testing::RunProgram;
using testing::LoopbackSmbd;
using testing::TempDir;

// A name written in one case gets a capital first letter after any leading backslashes, and the
// rest becomes lower case, also behind a further backslash: "\\SRV\DATA" gives "\\Srv\data". A
// name that already mixes cases stays as it is.
TEST(NetworkEnumerator, NormalizesNamesWrittenInOneCase)
{
    struct Case {
        const char* given;
        const char* expected;
    };
    const Case cases[] = {
        {"WORKGROUP", "Workgroup"},
        {"\\\\SERVER", "\\\\Server"},
        {"\\\\server", "\\\\Server"},
        {"\\\\MyServer", "\\\\MyServer"},
        {"MixedCase", "MixedCase"},
        {"", ""},
        {"\\\\", "\\\\"},
        {"\\\\SRV\\DATA", "\\\\Srv\\data"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(xNetworkEnumerator::NormalizeName(c.given), c.expected) << c.given;
}

// NETLOGON is dropped as a whole name in either spelling, so "NetlogonOld" stays. Of the networks
// only the Windows one is listed, and it shows its provider's name, not its remote name "x".
TEST(NetworkEnumerator, DropsLogonSharesAndOtherNetworks)
{
    struct Case {
        uint32_t displayType;
        const char* remote;
        const char* provider;
        bool listed;
        const char* display;
    };
    const Case cases[] = {
        {RESOURCEDISPLAYTYPE_SHARE, "\\\\srv\\NETLOGON", "", false, ""},
        {RESOURCEDISPLAYTYPE_SHARE, "\\\\srv\\Netlogon", "", false, ""},
        {RESOURCEDISPLAYTYPE_SHARE, "\\\\srv\\NetlogonOld", "", true, "NetlogonOld"},
        {RESOURCEDISPLAYTYPE_SHARE, "\\\\srv\\Photos", "", true, "Photos"},
        {RESOURCEDISPLAYTYPE_NETWORK, "x", "Microsoft Windows Network", true, "Microsoft Windows Network"},
        {RESOURCEDISPLAYTYPE_NETWORK, "x", "Web Client Network", false, ""},
        {RESOURCEDISPLAYTYPE_NETWORK, "x", "", false, ""},
        {RESOURCEDISPLAYTYPE_SERVER, "\\\\HOST", "", true, "\\\\Host"},
        {RESOURCEDISPLAYTYPE_DOMAIN, "WORKGROUP", "", true, "Workgroup"},
    };
    for (const auto& c : cases) {
        NETRESOURCE found;
        found.dwDisplayType = c.displayType;
        found.lpRemoteName = c.remote;
        found.lpProvider = c.provider;
        TNetworkItem item;
        EXPECT_EQ(xNetworkEnumerator::MakeItem(found, "parent", item), c.listed) << c.remote << " " << c.provider;
        // The display text in the table has no meaning for a dropped record, so the item is not
        // looked at.
        if (!c.listed)
            continue;
        EXPECT_EQ(item.displayName, c.display);
        EXPECT_EQ(item.remoteName, c.remote); // the remote name stays as found
        EXPECT_EQ(item.parentName, "parent");
        // The record points at the item's own strings, also in a copy.
        TNetworkItem copy = item;
        // For two character pointers EXPECT_EQ compares the addresses, not the text. A copy whose
        // record still pointed into the first item would therefore fail here.
        EXPECT_EQ(copy.resource.lpRemoteName, copy.remoteName.c_str());
        EXPECT_EQ(copy.resource.lpProvider, copy.provider.c_str());
    }
}

TEST(NetworkEnumerator, AnswersNoDomainsBeforeTheNetworksWereRead)
{
    xNetworkEnumerator enumerator;
    std::vector<TNetworkItem> domains;
    enumerator.GetDomains(domains);
    EXPECT_TRUE(domains.empty());
    std::vector<TNetworkItem> networks;
    // A null container asks for the top level, which holds the one Windows network.
    EXPECT_TRUE(enumerator.EnumerateContainer(nullptr, networks));
    ASSERT_EQ(networks.size(), 1u);
    EXPECT_EQ(networks[0].displayName, kWindowsNetworkProvider);
    EXPECT_EQ(GetNetworkEnumerator(), GetNetworkEnumerator());
}

// Takes its own copy to sort, because the enumerator and smbclient need not list in the same
// order.
std::vector<std::string> Sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

TEST(NetworkEnumerator, ListsTheSharesOfALoopbackSambaServerAsSmbclientDoes)
{
    TempDir dir;
    LoopbackSmbd smbd(dir.Path());
    ASSERT_TRUE(smbd.Ready()) << "smbd did not start:\n" << smbd.Output();
    std::ofstream(dir / "share/hello.txt") << "hello";
    std::ofstream(dir / "share/Picture 1.JPG") << "jpeg";
    // The port is part of the server name, since the test server listens on a free port instead of
    // the usual one.
    const std::string server = "\\\\127.0.0.1:" + std::to_string(smbd.Port());

    // smbclient's view: the disk shares of the server ...
    std::string listing;
    ASSERT_EQ(RunProgram({"smbclient", "-L", "//127.0.0.1", "-p", std::to_string(smbd.Port()), "-N", "-g"}, &listing), 0)
        << listing;
    std::vector<std::string> expected;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Disk|", 0) == 0) {
            // With -g each share is a line such as "Disk|test|Test share". The name starts at 5
            // and the next bar is at 9, so 4 characters are taken: "test".
            const std::string name = line.substr(5, line.find('|', 5) - 5);
            if (name != "NETLOGON")
                expected.push_back(name);
        }
    // These are "test" and "Photos of 2004" from the server's configuration; the count keeps the
    // comparison below from passing on two empty lists.
    ASSERT_EQ(expected.size(), 2u) << listing;

    // ... are the enumerator's shares of that server; NETLOGON is dropped.
    xNetworkEnumerator enumerator;
    TNetworkItem container;
    container.resource.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    container.remoteName = server;
    container.displayName = server;
    container.provider = kWindowsNetworkProvider;
    // Called after the strings are set, because the record inside the item points at them.
    container.FixPointers();
    std::vector<TNetworkItem> shares;
    ASSERT_TRUE(enumerator.EnumerateContainer(&container, shares)) << enumerator.LastError();
    std::vector<std::string> names;
    for (const auto& share : shares) {
        names.push_back(share.displayName);
        EXPECT_EQ(share.remoteName, server + "\\" + share.displayName);
        EXPECT_EQ(share.parentName, server);
        EXPECT_EQ(share.resource.dwDisplayType, RESOURCEDISPLAYTYPE_SHARE);
    }
    EXPECT_EQ(Sorted(names), Sorted(expected));
    auto test = std::find_if(shares.begin(), shares.end(), [](const TNetworkItem& s) { return s.displayName == "test"; });
    ASSERT_NE(test, shares.end());
    EXPECT_EQ(test->comment, "Test share");

    // The files of a share, as smbclient -c ls lists them.
    ASSERT_EQ(RunProgram({"smbclient", "//127.0.0.1/test", "-p", std::to_string(smbd.Port()), "-N", "-c", "ls"}, &listing), 0);
    expected.clear();
    std::istringstream files(listing);
    for (std::string line; std::getline(files, line);) {
        // "  name    A    size  date": the name ends before the attribute column.
        static const QRegularExpression row(
            QRegularExpression::anchoredPattern(R"(  (.+?) +[ADHNRS]+ +[0-9]+  [A-Z][a-z][a-z] .*)"));
        // In "  Picture 1.JPG      N        4  Mon ..." the short match grows until the attribute
        // column fits, so the blank inside the name is kept. Lines of another shape, such as the
        // closing line about free blocks, do not match and are skipped.
        QRegularExpressionMatch const match = row.match(QString::fromStdString(line));
        if (!match.hasMatch())
            continue;
        const std::string name = match.captured(1).toStdString();
        if (name != "." && name != "..")
            expected.push_back(name);
    }
    std::vector<desktop::SmbEntry> entries;
    std::string error;
    ASSERT_TRUE(desktop::SmbListContainer("smb://127.0.0.1:" + std::to_string(smbd.Port()) + "/test/", entries, error))
        << error;
    names.clear();
    for (const auto& entry : entries)
        names.push_back(entry.name);
    EXPECT_EQ(Sorted(names), Sorted(expected)) << listing;
    // The fixed list guards against both sides being wrong alike. Sorting goes by byte value, so
    // the capital P comes before the small letters.
    EXPECT_EQ(Sorted(names), (std::vector<std::string>{"Picture 1.JPG", "hello.txt", "sub"}));

    // A server that is not there gives no shares and an error text.
    TNetworkItem missing = container;
    missing.remoteName = "\\\\127.0.0.1:1";
    // The copy has a new remote name, so its record must be pointed at the new string before use.
    missing.FixPointers();
    // Emptied first, so that the check below shows the failed call added nothing.
    shares.clear();
    EXPECT_FALSE(enumerator.EnumerateContainer(&missing, shares));
    EXPECT_TRUE(shares.empty());
    EXPECT_NE(enumerator.LastError().find("WNetOpenEnum failed"), std::string::npos);
}

TEST(NetworkEnumerator, WithoutSambasClientLibraryTheErrorNamesTheLibrary)
{
    // Samba's client is opened on the first listing; a user without it gets
    // the reason instead of a network that is silently empty.
    SetFeatureLibraryFileForTests(desktop::kSmbClientFile, "libsmbclient-not-installed.so.0");
    xNetworkEnumerator enumerator;
    TNetworkItem server;
    server.resource.dwDisplayType = RESOURCEDISPLAYTYPE_SERVER;
    server.remoteName = "\\\\127.0.0.1:1";
    server.displayName = server.remoteName;
    server.provider = kWindowsNetworkProvider;
    server.FixPointers();
    std::vector<TNetworkItem> shares;
    EXPECT_FALSE(enumerator.EnumerateContainer(&server, shares));
    EXPECT_TRUE(shares.empty());
    const std::string message
        = "The network browser needs the library libsmbclient-not-installed.so.0, which cannot be loaded (";
    // Only the text up to the opening bracket is looked for; the reason that follows it is left
    // open.
    EXPECT_NE(enumerator.LastError().find(message), std::string::npos) << enumerator.LastError();

    // Installed: the same listing reaches the network and fails there.
    SetFeatureLibraryFileForTests(desktop::kSmbClientFile, "");
    std::vector<desktop::SmbEntry> entries;
    std::string error;
    EXPECT_FALSE(desktop::SmbListContainer("smb://127.0.0.1:1/", entries, error));
    EXPECT_FALSE(error.empty());
    // The listing has to fail here too, but with another text, which shows that the library was
    // found this time.
    EXPECT_EQ(error.find("needs the library"), std::string::npos) << error;
}

} // namespace
} // namespace vistrel
