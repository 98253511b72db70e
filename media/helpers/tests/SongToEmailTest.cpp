// The e-mail bandwidth dialog: what it presets for a slideshow with and
// without pictures, the connection buttons that keep one chosen, the codes
// it answers, the document's e-mail command that asks it, and a screenshot.

#include "media/helpers/SongToEmail.h"
#include "platform/testing/TestPaths.h"

#include "controls/dialogs/DialogRun.h"
#include "editing/PlaceSources.h"
#include "engine/core/Lists.h"
#include "engine/core/EngineState.h"
#include "engine/services/MediaService.h"
#include "engine/testing/FakeSlideshow.h"
#include "media/registry/RegistryMediaService.h"
#include "controls/tests/DialogRunnerScope.h"

#include <QAbstractButton>
#include <QCoreApplication>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace vistrel {
namespace {

    using vistrel::testing::DialogRunnerScope;

    // Both casts are unchecked: the dialog must be a CSongToEmail and the id must name one of its
    // buttons, including 1 for OK and 2 for Cancel.
    QAbstractButton* Button(QDialog& dialog, int id)
    {
        return static_cast<QAbstractButton*>(static_cast<CSongToEmail&>(dialog).Control(id));
    }

    // Runs the engine around each test and owns the sources that the slideshow's objects refer to.
    // A test first calls AddObject, which also creates the slideshow, and then Choose, which uses
    // the slideshow without checking that it exists.
    class EmailBandwidth : public ::testing::Test {
    protected:
        void SetUp() override { ASSERT_EQ(InitEngine(), 1); }
        void TearDown() override
        {
            // The objects go first: freeing them lets go of their sources.
            slideshow.reset();
            for (auto& [source, track] : sources) {
                EXPECT_EQ(track->si_Users, 0) << "every object let go of its source";
                // Size and tag repeat those of the allocation in AddObject. The blocks are given
                // back before ExitEngine, while the engine is still running.
                MyGlobalFreeMem(track, int32_t(sizeof(SampleInfo)), kMemSampleInfo);
                MyGlobalFreeMem(source, int32_t(sizeof(ProjektInfo)), kMemProjektInfo);
            }
            ExitEngine();
        }

        // An object on track 0 whose source track has `flags`, placed as the
        // program places a source (the object holds on to its source track
        // until it goes).
        void AddObject(int32_t flags)
        {
            // Created on the first call, so that several objects of one test share a slideshow.
            if (!slideshow)
                slideshow = std::make_unique<testing::FakeSlideshow>(1);
            auto* source = static_cast<ProjektInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(ProjektInfo)), kMemProjektInfo));
            auto* track = static_cast<SampleInfo*>(MyGlobalAllocMemPtr(int32_t(sizeof(SampleInfo)), kMemSampleInfo));
            NewList(&source->tracks, &source->trackCount);
            AddTail(&source->tracks, &track->node, &source->trackCount);
            source->kind = kProjektWave;
            source->rate = slideshow->Project()->rate;
            source->markedRange.end = 44100;
            track->sampleFlags = flags;
            // Recorded before the object is placed, so TearDown frees the blocks even if an
            // assertion below ends this function early.
            sources.push_back({ source, track });
            ProjektInfo* const active = Engine()->activeSourceProjekt;
            // InsertSourceObject is not handed the source; it takes it from this engine-wide
            // field. The former value is put back before the assertions, because a failing
            // ASSERT_NE returns at once.
            Engine()->activeSourceProjekt = source;
            PlayListEntry* e = InsertSourceObject(slideshow->Project(), 0, 0, 0xffffff, 0, 0, "Source", nullptr, 0);
            Engine()->activeSourceProjekt = active;
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->sourceTrack, track);
            EXPECT_EQ(track->si_Users, 1);
        }

        // Runs ChooseEmailBandwidth with `drive` acting on the shown dialog.
        int32_t Choose(const std::function<void(QDialog&)>& drive)
        {
            // The callback takes the place of the modal loop. Once `drive` has clicked, a closed
            // dialog answers with the result that accept or reject stored, and one still open
            // counts as rejected. The runner has to live until ChooseEmailBandwidth returns.
            DialogRunnerScope runner([&](QDialog& shown) {
                shown.show();
                QCoreApplication::processEvents();
                drive(shown);
                return shown.isVisible() ? int(QDialog::Rejected) : shown.result();
            });
            return ChooseEmailBandwidth(slideshow->Project());
        }

        std::unique_ptr<testing::FakeSlideshow> slideshow;
        // Raw blocks owned by the fixture; the objects only count as users of the tracks.
        std::vector<std::pair<ProjektInfo*, SampleInfo*>> sources;
    };

    TEST_F(EmailBandwidth, SoundOnlySlideshowPresetsOnlyAudioFixedAndModem56GivesFour)
    {
        // A wave source alone gives FindFirstVisualEntry nothing to find, which is what presets
        // "Only audio".
        AddObject(kSampleInFile | kSampleWaveHeader);
        // Each start value is the opposite of the one expected, so the test also fails if the
        // callback does not run.
        bool audioOnly = false, audioEnabled = true, modem56 = false, okEnabled = false;
        int32_t const code = Choose([&](QDialog& d) {
            // The states are copied out here because the dialog is a local of ChooseEmailBandwidth
            // and is gone when the checks below run.
            audioOnly = Button(d, kEmailAudioOnly)->isChecked();
            audioEnabled = Button(d, kEmailAudioOnly)->isEnabled();
            modem56 = Button(d, kEmailModem56)->isChecked();
            okEnabled = static_cast<CSongToEmail&>(d).Control(1)->isEnabled();
            Button(d, 1)->click();
        });
        EXPECT_TRUE(audioOnly);
        EXPECT_FALSE(audioEnabled);
        EXPECT_TRUE(modem56);
        EXPECT_TRUE(okEnabled);
        EXPECT_EQ(code, kEmailModem56Audio);
        // Checked as a number too, so that a changed value of the constant is noticed.
        EXPECT_EQ(code, 4);
    }

    TEST_F(EmailBandwidth, PicturesLeaveOnlyAudioFreeAndDslGivesThirtyTwo)
    {
        AddObject(kSampleInFile | kSampleWaveHeader);
        // The second object is the visual one; a single picture among the sounds is enough to
        // leave the box free and unchecked.
        AddObject(kSamplePicture);
        bool audioOnly = true, audioEnabled = false;
        int32_t const code = Choose([&](QDialog& d) {
            audioOnly = Button(d, kEmailAudioOnly)->isChecked();
            audioEnabled = Button(d, kEmailAudioOnly)->isEnabled();
            // Modem 56 was preset, so this click must also clear it. OK then yields the code for
            // DSL with pictures, 32.
            Button(d, kEmailDsl)->click();
            Button(d, 1)->click();
        });
        EXPECT_FALSE(audioOnly);
        EXPECT_TRUE(audioEnabled);
        EXPECT_EQ(code, 32);
    }

    TEST_F(EmailBandwidth, OneConnectionStaysChosenAndOkFollowsIt)
    {
        AddObject(kSamplePicture);
        Choose([&](QDialog& d) {
            auto* ok = static_cast<CSongToEmail&>(d).Control(1);
            // The dialog opens with modem 56 chosen, so this first click already has to move the
            // choice.
            Button(d, kEmailDsl)->click();
            EXPECT_TRUE(Button(d, kEmailDsl)->isChecked());
            EXPECT_FALSE(Button(d, kEmailModem56)->isChecked());
            EXPECT_FALSE(Button(d, kEmailModem28)->isChecked());
            // A click on the one chosen keeps it chosen.
            Button(d, kEmailDsl)->click();
            // The second click toggles the button off before the handler runs, and
            // OnConnectionClicked sets it again.
            EXPECT_TRUE(Button(d, kEmailDsl)->isChecked());
            EXPECT_TRUE(ok->isEnabled());
            Button(d, kEmailModem28)->click();
            EXPECT_TRUE(Button(d, kEmailModem28)->isChecked());
            EXPECT_FALSE(Button(d, kEmailDsl)->isChecked());
            // Closes the dialog; the code is of no interest here and is dropped.
            d.reject();
        });
    }

    TEST_F(EmailBandwidth, CancelAnswersZero)
    {
        AddObject(kSamplePicture);
        // Zero comes from the rejected result alone, as modem 56 is still chosen at that moment.
        EXPECT_EQ(Choose([](QDialog& d) { Button(d, 2)->click(); }), 0);
    }

    // A suite of its own, because GoogleTest does not allow TEST and TEST_F under one suite name.
    // The function under test needs neither engine nor dialog.
    TEST(EmailBandwidthCode, TableOfChoices)
    {
        struct Row {
            bool audioOnly, dsl, modem56, modem28;
            int32_t code;
        };
        const Row rows[] = {
            { true, true, false, false, 16 }, { true, false, true, false, 4 }, { true, false, false, true, 1 },
            { true, false, false, false, 0 }, { false, true, false, false, 32 }, { false, false, true, false, 8 },
            { false, false, false, true, 2 }, { false, false, false, false, 0 },
            // DSL wins over the modems when several are set.
            { false, true, true, true, 32 },
        };
        // On failure the four flags are printed in the order of the row, so the last row would
        // show as 0111.
        for (const Row& r : rows)
            EXPECT_EQ(EmailBandwidthCode(r.audioOnly, r.dsl, r.modem56, r.modem28), r.code)
                << r.audioOnly << r.dsl << r.modem56 << r.modem28;
    }

    TEST_F(EmailBandwidth, TheMediaServiceAsksThroughTheDialog)
    {
        AddObject(kSamplePicture);
        // Media() must answer with the registry service for this call; it is unregistered again
        // before the fixture shuts the engine down.
        RegisterRegistryMediaService();
        int shown = 0;
        DialogRunnerScope runner([&](QDialog& d) {
            ++shown;
            EXPECT_NE(dynamic_cast<CSongToEmail*>(&d), nullptr);
            // Accepted is returned without calling accept(), so the members keep their presets:
            // modem 56 with pictures, which is code 8.
            return int(QDialog::Accepted);
        });
        EXPECT_EQ(Media().ChooseEmailBandwidth(slideshow->Project()), 8);
        UnregisterRegistryMediaService();
        // Shows that the service really ran the dialog, exactly once, and did not just answer 8.
        EXPECT_EQ(shown, 1);
    }

    TEST_F(EmailBandwidth, Screenshot)
    {
        AddObject(kSamplePicture);
        CSongToEmail dialog;
        // Sets the preset by hand, because the dialog is shown directly here and not through
        // ChooseEmailBandwidth.
        dialog.m_modem56 = true;
        dialog.InitDialog();
        dialog.show();
        dialog.adjustSize();
        // Lets the pending show and layout events run, so that the grab gets the final size.
        QCoreApplication::processEvents();
        // Saving does not create folders; the call does nothing when the folder is already there.
        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
        EXPECT_TRUE(dialog.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/song-to-email.png"));
    }

} // namespace
} // namespace vistrel
