#include "engine/core/ProgramSettings.h"
#include "video/tests/TitleFixture.h"

#include "engine/testing/FrozenClock.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/services/EditingService.h"
#include "platform/ui/ScriptedRequesters.h"
#include "video/Titles.h"
#include "video/titles/ShippedTitles.h"
#include "platform/testing/FileBytes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace vistrel::testing {
namespace {

// A loaded slideshow needs a document; the document library is not part of
// these tests, so the new document is the bare project.
class BareDocuments : public EditingService {
public:
    void OpenNewDocument() override { GlobalCreatedProjekt = CreateProjekt(GlobalNewProjekt, 0); }
};

class TitleSaveLoadTest : public TitleFixture {
protected:
    void SetUp() override
    {
        TitleFixture::SetUp();
        RegisterEditingService(&m_documents);
        // A loaded slideshow gets no undo copy: copying objects is the
        // editing library's, which these tests go without.
        m_undoOptions = Settings().UndoOptions;
        Settings().UndoOptions = 0;
    }
    void TearDown() override
    {
        Settings().UndoOptions = m_undoOptions;
        // The loaded slideshow first, then the title projects its load made.
        std::vector<ProjektInfo*> made;
        if (m_loaded)
            for (ListNode* t = FirstNode(&m_loaded->tracks); t; t = NextNode(t))
                for (ListNode* n = FirstNode(&AsTrack(t)->playList); n; n = NextNode(n)) {
                    ProjektInfo* source = AsEntry(n)->sourceProjekt;
                    if (source && std::find(m_titleProjects.begin(), m_titleProjects.end(), source) == m_titleProjects.end()
                        && std::find(made.begin(), made.end(), source) == made.end())
                        made.push_back(source);
                }
        if (m_loaded)
            DeleteProjekt(m_loaded);
        for (ProjektInfo* source : made)
            DeleteProjekt(source);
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

    /// Saves a slideshow with one title made from a copy of a shipped
    /// preset, loads it (removing the preset first when `fileGone`) and
    /// checks the title came back.
    void LoadTitleFromPreset(bool fileGone);

    BareDocuments m_documents;
    int32_t m_undoOptions = 0;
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
        // A title project for the same file.
        ASSERT_NE(titles[k]->sourceProjekt, nullptr) << k;
        EXPECT_TRUE(FirstTrack(titles[k]->sourceProjekt)->sampleFlags & kSampleTitle) << k;
        EXPECT_EQ(TitleProjectPath(titles[k]->sourceProjekt), TitleProjectPath(original->sourceProjekt)) << k;
    }
    ASSERT_EQ(SaveProjektFile(m_loaded, path2, 0, 0), 1);
    std::vector<uint8_t> const a = ReadFileBytes(path1);
    EXPECT_GT(a.size(), 1000u);
    EXPECT_EQ(ReadFileBytes(path2), a);
}

void TitleSaveLoadTest::LoadTitleFromPreset(bool fileGone)
{
    std::filesystem::path preset;
    for (const auto& file : std::filesystem::directory_iterator(ShippedTitlesRoot()))
        if (file.path().extension() == ".tpt" && (preset.empty() || file.path() < preset))
            preset = file.path();
    ASSERT_FALSE(preset.empty()) << "a shipped preset";
    std::string const presetPath = (m_dir / "Caption.tpt").string();
    std::filesystem::copy_file(preset, presetPath);
    PlayListEntry* title = AddTitle(presetPath, 0, 88200);
    ASSERT_NE(LoadTitleFile(title), 0);
    SetText(title, "Summer 2026");
    std::string const path = (m_dir / "show.dsq").string();
    ASSERT_EQ(SaveProjektFile(m_show, path, 0, 0), 1);
    std::snprintf(m_show->name, sizeof m_show->name, "%s", "old.dsq");
    if (fileGone)
        std::filesystem::remove(presetPath);

    // No one answers: a question would leave the title out.
    ui::ScriptedRequesters requesters(ui::Unanswered::Closed);
    m_loaded = LoadProjekt(path, 1, false);
    ASSERT_NE(m_loaded, nullptr);
    for (const ui::ShownRequest& shown : requesters.Shown())
        EXPECT_NE(shown.kind, ui::RequestKind::Choice) << shown.text;
    ASSERT_EQ(FirstTrack(m_loaded)->entryCount, 1);
    PlayListEntry* loaded = AsEntry(FirstNode(&FirstTrack(m_loaded)->playList));
    ASSERT_NE(loaded->sourceProjekt, nullptr);
    EXPECT_NE(loaded->sourceProjekt, title->sourceProjekt) << "a new title project";
    EXPECT_TRUE(FirstTrack(loaded->sourceProjekt)->sampleFlags & kSampleTitle);
    EXPECT_EQ(TitleProjectPath(loaded->sourceProjekt), presetPath);
    ASSERT_NE(TitleOf(loaded), nullptr);
    EXPECT_EQ(TitleRecordToBytes(*TitleOf(loaded)), TitleRecordToBytes(*TitleOf(title)));
    EXPECT_EQ(TitleOf(loaded)->text, TitleOf(title)->text);
    EXPECT_EQ(loaded->start, title->start);
    EXPECT_EQ(loaded->end, title->end);
}

// A title made from a preset file: its text and look are kept by the object
// and the file only names it, so loading reads the title back onto a new
// title project for that file without asking where the file is: when
// nothing here imports a ".tpt" file as a source, and when the file is gone.
TEST_F(TitleSaveLoadTest, ATitleFromAPresetFileComesBackWithoutAQuestion) { LoadTitleFromPreset(false); }

TEST_F(TitleSaveLoadTest, ATitleWhosePresetFileIsGoneComesBackWithoutAQuestion) { LoadTitleFromPreset(true); }

} // namespace
} // namespace vistrel::testing
