// The local copies of remote files: their names in the folder for remote
// files.

#include "explorer/list/AppListView.h"

#include <gtest/gtest.h>

namespace vistrel {
namespace {

TEST(LocalCopyPath, DotsAndSlashesBecomeLettersAndBlanksGo)
{
    const std::pair<const char*, const char*> cases[] = {
        { "ftp://host/dir/a.b.mp3", "/cache/hostsdirsadb.mp3" },
        { "ftp://host/my song.mp3", "/cache/hostsmysong.mp3" },
        { "FTP://127.0.0.1:2121/x.wav", "/cache/127d0d0d1:2121sx.wav" },
        { "ftp://host/noextension", "/cache/hostsnoextension" },
    };
    for (const auto& [remote, local] : cases)
        EXPECT_EQ(CAppListView::GetLocalCopyPath(remote, "/cache/"), local) << remote;
    EXPECT_EQ(CAppListView::GetLocalCopyPath("ftp://host/a.mp3", "/cache"), "/cache/hostsa.mp3");
    EXPECT_EQ(CAppListView::GetLocalCopyPath("/home/anna/a.mp3", "/cache"), "");
}

} // namespace
} // namespace vistrel
