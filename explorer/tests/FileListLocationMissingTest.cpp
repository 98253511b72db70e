// What the file list shows of a folder: a folder that is gone when the
// list is asked to show it ("Path not found" names it and offers Retry,
// which asks again; Cancel leaves the list on the folder it showed; the
// folder shown is kept in the program setting "ImportDirectory2"), and the
// wave files that only hold a video's sound, which the list leaves out.
#include "explorer/FileListLocation.h"

#include "engine/core/ProgramSettings.h"
#include "explorer/FolderListing.h"
#include "explorer/ItemKinds.h"
#include "platform/ByteOrder.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/ScriptedRequesters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace vistrel {
namespace {

TEST(FileListLocationMissing, PathNotFoundOffersRetryAndCancelKeepsTheShownFolder)
{
    testing::TempDir dir;
    const std::filesystem::path shown = dir.Path() / "Holiday";
    const std::filesystem::path gone = dir.Path() / "Gone";
    std::filesystem::create_directories(shown);
    ui::ScriptedRequesters requesters;
    requesters.QueueBoxAnswer(ui::IDRETRY);
    requesters.QueueBoxAnswer(ui::IDCANCEL);
    FileListLocation list({});
    list.ListFolder(xAppPath(shown.string(), Folder));
    ASSERT_EQ(list.CurrentFolder().Path(), shown.string());
    EXPECT_EQ(Settings().ImportDirectory2, shown.string());

    list.ListFolder(xAppPath(gone.string(), Folder));
    EXPECT_EQ(list.CurrentFolder().Path(), shown.string());
    ASSERT_EQ(requesters.Shown().size(), 1u) << "a missing folder said nothing";
    EXPECT_EQ(requesters.Shown()[0].text, "Path not found:\n'" + gone.string() + "'");
    // Retry asks once more, after the present work.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    ASSERT_EQ(requesters.Shown().size(), 2u) << "Retry did not try the folder again";
    EXPECT_EQ(list.CurrentFolder().Path(), shown.string());
    EXPECT_EQ(Settings().ImportDirectory2, shown.string());

    // Once it exists, Retry finds it.
    requesters.QueueBoxAnswer(ui::IDRETRY);
    list.ListFolder(xAppPath(gone.string(), Folder));
    std::filesystem::create_directories(gone);
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(list.CurrentFolder().Path(), gone.string());
    EXPECT_EQ(Settings().ImportDirectory2, gone.string());
}

// An HD project file: a "PRDL" form holding the chunks given.
void WriteProjectForm(const std::filesystem::path& path,
    const std::vector<std::pair<std::string, std::vector<uint8_t>>>& chunks)
{
    std::vector<uint8_t> body = { 'P', 'R', 'D', 'L' };
    for (const auto& [id, data] : chunks) {
        uint8_t size[4];
        StoreLe32(size, uint32_t(data.size()));
        body.insert(body.end(), id.begin(), id.end());
        body.insert(body.end(), size, size + 4);
        body.insert(body.end(), data.begin(), data.end());
        if (data.size() % 2)
            body.push_back(0);
    }
    std::vector<uint8_t> file = { 'R', 'I', 'F', 'F', 0, 0, 0, 0 };
    StoreLe32(file.data() + 4, uint32_t(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

TEST(FileListLocationMissing, AWaveFileHoldingAVideosSoundIsLeftOut)
{
    testing::TempDir dir;
    const std::filesystem::path folder = dir.Path() / "Sounds";
    std::filesystem::create_directories(folder);
    const std::filesystem::path video = folder / "Beach.mp4";
    std::ofstream(video) << "video";
    for (const char* wave : { "Beach.wav", "Orphan.wav", "Song.wav" })
        std::ofstream(folder / wave) << "RIFF";
    std::vector<uint8_t> record(728, 0);
    StoreLe32(record.data() + 188, 0x2000000);
    auto const text = [](const std::string& s) { return std::vector<uint8_t>(s.c_str(), s.c_str() + s.size() + 1); };
    const std::vector<uint8_t> header(824, 0);
    WriteProjectForm(folder / "Beach.hdp", { { "SHDP", header }, { "PROI", record }, { "HOVN", text(video.string()) } });
    // Its video is gone: the wave file is the user's own again.
    WriteProjectForm(folder / "Orphan.hdp",
        { { "SHDP", header }, { "PROI", record }, { "HOVN", text((folder / "Gone.mp4").string()) } });

    FileListLocation list({});
    list.ListFolder(xAppPath(folder.string(), Folder));
    ASSERT_EQ(list.CurrentFolder().Path(), folder.string());
    std::vector<std::string> names;
    for (const auto& row : list.Rows())
        names.push_back(static_cast<const ListedItem&>(*row).Label());
    auto const shown = [&](const char* name) { return std::find(names.begin(), names.end(), name) != names.end(); };
    EXPECT_FALSE(shown("Beach.wav"));
    EXPECT_TRUE(shown("Orphan.wav"));
    EXPECT_TRUE(shown("Song.wav"));
}

} // namespace
} // namespace vistrel
