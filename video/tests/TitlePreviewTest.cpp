// Title files previewed in the monitor as the file list does: a temporary
// object of the title, its sample locked, handed to the media preview; a
// still title is drawn once and freed, a rolling one plays frame by frame
// at the program's frame rate over its preview length and is freed at the
// end; starting the same title again stops it.

#include "engine/projects/ObjectRecords.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/Tracks.h"
#include "video/Titles.h"
#include "video/monitor/MediaPreview.h"
#include "video/monitor/TitlePreview.h"
#include "video/monitor/VideoMonitor.h"
#include "video/tests/DockedMonitor.h"
#include "video/tests/TitleFixture.h"
#include "video/titles/ShippedTitles.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

namespace vistrel::testing {
namespace {

class TitlePreviewInMonitor : public TitleFixture {
protected:
    void SetUp() override
    {
        TitleFixture::SetUp();
        monitor = ShowDockedMonitor();
    }
    void TearDown() override
    {
        StopTitlePreview();
        monitor.reset();
        TitleFixture::TearDown();
    }

    // The file list's temporary object of a title file.
    PlayListEntry* TemporaryTitle(const char* preset)
    {
        std::string const path = (ShippedTitlesRoot() / preset).string();
        ProjektInfo* project = CreateTitleProject(path, m_show);
        EXPECT_NE(project, nullptr);
        m_titleProjects.push_back(project);
        PlayListEntry* e = CreatePlayListEntry(__FILE__, __LINE__, false);
        e->sourceProjekt = project;
        e->sourceTrack = FirstTrack(project);
        e->start = 0;
        e->end = e->sourceEnd = project->length;
        LockSample(e->sourceTrack);
        EXPECT_EQ(LoadTitleFile(e), 1);
        return e;
    }

    // The preview remembers the title file last started: another title
    // started and stopped first makes the next start a fresh one.
    void StartAndStopAnotherTitle()
    {
        PlayListEntry* other = TemporaryTitle("News ticker.tpt");
        PreviewMediaInMonitor(other->sourceProjekt, 0, other);
        StopTitlePreview();
    }

    bool FrameShowsLetters() const
    {
        QImage const frame = FrameToQImage(monitor->Buffers().frame);
        for (int y = 0; y < frame.height(); y += 2)
            for (int x = 0; x < frame.width(); x += 2)
                if (frame.pixel(x, y) != qRgb(0, 0, 0))
                    return true;
        return false;
    }

    std::unique_ptr<CGraphics> monitor;
};

TEST_F(TitlePreviewInMonitor, AStillTitleIsDrawnOnceAndFreed)
{
    ASSERT_FALSE(ShippedTitlesRoot().empty());
    PlayListEntry* title = TemporaryTitle("_design1.tpt");
    int32_t const users = title->sourceTrack->si_Users;
    SampleInfo* track = title->sourceTrack;
    PreviewMediaInMonitor(title->sourceProjekt, 0, title);
    EXPECT_TRUE(FrameShowsLetters());
    EXPECT_FALSE(TitlePreviewRunning());
    EXPECT_EQ(track->si_Users, users - 1) << "the preview unlocked the title's sample";
}

TEST_F(TitlePreviewInMonitor, ARollingTitlePlaysFrameByFrameAndStopsAtItsEnd)
{
    StartAndStopAnotherTitle();
    PlayListEntry* title = TemporaryTitle("Rolling credits.tpt");
    ASSERT_EQ(title->titleWord, 32);
    PreviewMediaInMonitor(title->sourceProjekt, 0, title);
    ASSERT_TRUE(TitlePreviewRunning());
    // The picture is lower than the monitor: the shortest preview, 4 s.
    EXPECT_EQ(title->end - title->start, 4 * title->sourceProjekt->rate);
    int frames = 0;
    while (AdvanceTitlePreview())
        ++frames;
    EXPECT_EQ(frames, 4 * 25 + 1) << "t = 0 to 4 s at 25 frames per second";
    EXPECT_FALSE(TitlePreviewRunning());
}

TEST_F(TitlePreviewInMonitor, StartingTheSameTitleAgainStopsIt)
{
    StartAndStopAnotherTitle();
    PlayListEntry* first = TemporaryTitle("Rolling credits.tpt");
    PreviewMediaInMonitor(first->sourceProjekt, 0, first);
    ASSERT_TRUE(TitlePreviewRunning());
    AdvanceTitlePreview();
    PlayListEntry* again = TemporaryTitle("Rolling credits.tpt");
    PreviewMediaInMonitor(again->sourceProjekt, 0, again);
    EXPECT_FALSE(TitlePreviewRunning());
    // A third start plays it again.
    PlayListEntry* third = TemporaryTitle("Rolling credits.tpt");
    PreviewMediaInMonitor(third->sourceProjekt, 0, third);
    EXPECT_TRUE(TitlePreviewRunning());
}

} // namespace
} // namespace vistrel::testing
