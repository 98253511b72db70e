#include "video/tests/TitleFixture.h"

#include "engine/testing/FrozenClock.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/services/EditingService.h"
#include "video/Titles.h"

#include <fstream>

namespace vistrel::testing {
namespace {

// A loaded slideshow needs a document; the document library is not part of
// these tests, so the new document is the bare project.
class BareDocuments : public EditingService {
public:
    void OpenNewDocument() override { GlobalCreatedProjekt = CreateProjekt(GlobalNewProjekt, 0); }
};

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

class TitleSaveLoadTest : public TitleFixture {
protected:
    void SetUp() override
    {
        TitleFixture::SetUp();
        RegisterEditingService(&m_documents);
    }
    void TearDown() override
    {
        if (m_loaded)
            DeleteProjekt(m_loaded);
        RegisterEditingService(nullptr);
        TitleFixture::TearDown();
    }

    PlayListEntry* TitleFromFile(const std::string& name, const std::string& rtf, int32_t start)
    {
        std::string const path = (m_dir / name).string();
        std::ofstream(path, std::ios::binary) << rtf;
        PlayListEntry* title = AddTitle(path, start, start + 88200);
        title->sourceProjekt->hasFileName = 1;
        EXPECT_NE(LoadTitleFile(title), 0);
        return title;
    }

    BareDocuments m_documents;
    ProjektInfo* m_loaded = nullptr;
};

TEST_F(TitleSaveLoadTest, TwoTitlesSaveLoadAndSaveToTheSameBytes)
{
    PlayListEntry* first = TitleFromFile("first.rtf",
        "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}{\\colortbl ;\\red255\\green0\\blue0;}"
        "\\pard\\qc\\f0\\fs48\\b\\cf1 Summer\\par}",
        0);
    PlayListEntry* second = TitleFromFile("second.rtf", "{\\rtf1\\ansi \\i Winter}", 88200);
    TitleOf(second)->flags |= kTitleShadowOn;
    TitleOf(second)->shadowDx = 3;
    TitleOf(second)->shadowDy = 2;
    // Both saves carry the same time.
    vistrel::testing::FrozenClock clock;
    std::string const path1 = (m_dir / "one.dsq").string();
    std::string const path2 = (m_dir / "two.dsq").string();
    ASSERT_EQ(SaveProjektFile(m_show, path1, 0, 0), 1);
    std::snprintf(m_show->name, sizeof m_show->name, "%s", "old.dsq");
    m_loaded = LoadProjekt(path1, 1, false);
    ASSERT_NE(m_loaded, nullptr);

    std::vector<PlayListEntry*> titles;
    for (ListNode* n = FirstNode(&FirstTrack(m_loaded)->playList); n; n = NextNode(n))
        titles.push_back(AsEntry(n));
    ASSERT_EQ(titles.size(), 2u);
    for (size_t k = 0; k < 2; ++k) {
        PlayListEntry* original = k == 0 ? first : second;
        ASSERT_NE(TitleOf(titles[k]), nullptr) << k;
        EXPECT_EQ(TitleRecordToBytes(*TitleOf(titles[k])), TitleRecordToBytes(*TitleOf(original))) << k;
        EXPECT_EQ(TitleOf(titles[k])->text, TitleOf(original)->text) << k;
        EXPECT_EQ(titles[k]->sourceProjekt, original->sourceProjekt) << k;
    }
    ASSERT_EQ(SaveProjektFile(m_loaded, path2, 0, 0), 1);
    std::vector<uint8_t> const a = ReadBytes(path1);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(ReadBytes(path2), a);
}

} // namespace
} // namespace vistrel::testing
