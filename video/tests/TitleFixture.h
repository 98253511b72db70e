#pragma once
// Title objects on a slideshow for the title tests: a title project made by
// the program's own CreateTitleProject, an object on the slideshow's first
// track that plays it, and the video service registered so that the engine
// frees title records as the program does.

#include "engine/core/ProgramSettings.h"
#include "engine/projects/Projects.h"
#include "engine/projects/ObjectRecords.h"
#include "engine/services/PicturesService.h"
#include "engine/services/VideoService.h"
#include "imaging/ImagingServices.h"
#include "video/FrameRenderer.h"
#include "video/tests/RenderFixture.h"
#include "video/titles/RichText.h"
#include "video/titles/TitleProjects.h"
#include "video/titles/TitleRecord.h"
#include "video/titles/TitleText.h"

#include <QTextCursor>
#include <QTextDocument>

namespace vistrel::testing {

class TitleFixture : public RenderFixture {
protected:
    void SetUp() override
    {
        RenderFixture::SetUp();
        // Undo copies of objects are the editing library's, which the video
        // tests do not link: edits of titles take no undo step here, whatever
        // an earlier test left in the settings.
        Settings().UndoOptions = 0;
        RegisterVideoServices();
        RegisterImagingServices(); // frees a title project's picture with the project
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Titles.DSQ";
        info.tracks = 2;
        m_show = CreateProjekt(&info, 0);
        ASSERT_NE(m_show, nullptr);
    }

    void TearDown() override
    {
        // The slideshow first: its objects hold the title projects' tracks.
        DeleteProjekt(m_show);
        for (ProjektInfo* p : m_titleProjects)
            DeleteProjekt(p);
        RenderFixture::TearDown();
        RegisterVideoService(nullptr);
        RegisterPicturesService(nullptr);
    }

    /// A title object of the first track of a slideshow (a real one, with
    /// undo) whose source is a new title project for `path` (may be empty).
    PlayListEntry* AddTitle(
        const std::string& path = std::string(), int32_t start = 0, int32_t end = 44100, int trackIndex = 0)
    {
        ProjektInfo* project = CreateTitleProject(path, m_show);
        EXPECT_NE(project, nullptr);
        m_titleProjects.push_back(project);
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        e->start = start;
        e->end = end;
        auto* track = AsTrack(FirstNode(&m_show->tracks));
        for (int k = 0; k < trackIndex; ++k)
            track = AsTrack(NextNode(&track->node));
        AddTail(&track->playList, &e->node, &track->entryCount);
        e->sourceProjekt = project;
        e->sourceTrack = FirstTrack(project);
        ++e->sourceTrack->si_Users;
        e->sourceStart = 0;
        e->sourceEnd = end - start;
        return e;
    }

    /// Gives the title `text` (lines separated by '\n') as its rich text.
    static void SetText(PlayListEntry* title, const std::string& text)
    {
        QTextDocument document;
        InitTitleDocument(document);
        SetPlainTitleText(document, text);
        StoreTitleText(title, document);
    }

    ProjektInfo* m_show = nullptr;
    std::vector<ProjektInfo*> m_titleProjects;

private:
    // Gives the settings' undo switch back when the test ends, however its
    // tear-down went.
    struct UndoSwitchKept {
        int32_t saved = Settings().UndoOptions;
        ~UndoSwitchKept() { Settings().UndoOptions = saved; }
    } m_undoSwitch;
};

} // namespace vistrel::testing
