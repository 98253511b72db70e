// The mixer's effect slots as a user meets them in the mixer window: a
// right click on an empty slot opens the plug-in slot menu, the choice puts
// a real LV2 plug-in (swh's amplifier) or the built-in reverb into the slot,
// the slot button shows its label and on state, and the played master (the
// file sound device) follows the amplifier as lv2apply computes it. And a
// sound's reverb slot switched on and off again through its audio object;
// an aux bus's plug-in of a file without the master's switch words.

#include "AudioEffects/AudioEffectsService.h"
#include "AudioEffects/AudioObject.h"
#include "AudioEffects/EffectPairs.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInSlotMenu.h"
#include "AudioEffects/plugins/tests/Lv2TestFolder.h"
#include "audio/MixSettings.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "audio/MixerWindow.h"
#include "audio/PlugInSlots.h"
#include "audio/tests/PlaybackFixture.h"
#include "controls/dialogs/DialogRun.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlTree.h"
#include "editing/DropFiles.h"
#include "editing/EditingServices.h"
#include "editing/PlaceSources.h"
#include "editing/PlugInSlotMenuFlag.h"
#include "editing/Rud4Doc.h"
#include "engine/projects/ObjectQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projectfile/LoadSave.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/services/AudioService.h"
#include "engine/services/EditingService.h"
#include "engine/testing/FrozenClock.h"
#include "platform/ProgramFolder.h"
#include "platform/testing/Deadline.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>

namespace vistrel::testing {

namespace {

    constexpr const char* kHalfGain = "-6.0206";

    /// What the user saw in a menu: the entries' texts and command ids.
    struct SeenEntry {
        std::string text;
        uint32_t command = 0;
        bool separator = false;
        bool subMenu = false;
    };

    /// Waits (by a timer, until the deadline of a state) for the slot
    /// menu to show, notes its entries (and those of its sub-menus), lets
    /// `whileOpen` run, then takes the entry of `command` as the keys do:
    /// in the menu, or by opening the sub-menu that holds it (Right) and
    /// taking it there (0: closes the menu). A modal dialog that opens after
    /// the choice (the reverb's settings) is cancelled.
    class MenuPicker {
    public:
        MenuPicker(uint32_t command, std::function<void()> whileOpen = {})
        {
            SetDialogRunner([this](QDialog& dialog) {
                shownDialogs.push_back(dialog.windowTitle().toStdString());
                return int(QDialog::Rejected);
            });
            timer.setInterval(5);
            QObject::connect(&timer, &QTimer::timeout, [this, command, whileOpen] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                if (!menu || menu == opened) {
                    if (showing.hasExpired()) {
                        timer.stop();
                        ADD_FAILURE() << "no menu showed";
                    }
                    return;
                }
                QAction* take = nullptr;
                QAction* holder = nullptr;
                if (!opened) {
                    shown = true;
                    seen.clear();
                    for (QAction* a : menu->actions()) {
                        seen.push_back({ a->text().toStdString(), SlotMenuCommandOf(a), a->isSeparator(),
                            a->menu() != nullptr });
                        if (QMenu* sub = a->menu()) {
                            std::vector<SeenEntry>& entries = subMenus[a->text().toStdString()];
                            for (QAction* b : sub->actions()) {
                                entries.push_back({ b->text().toStdString(), SlotMenuCommandOf(b), b->isSeparator(),
                                    b->menu() != nullptr });
                                if (command != 0 && !holder && SlotMenuCommandOf(b) == command)
                                    holder = a;
                            }
                        }
                        if (command != 0 && !take && SlotMenuCommandOf(a) == command)
                            take = a;
                    }
                    if (!screenshot.empty()) {
                        std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
                        menu->grab().save(
                            QString::fromStdString(std::string(VISTREL_SCREENSHOT_DIR) + "/" + screenshot));
                    }
                    if (whileOpen)
                        whileOpen();
                } else {
                    for (QAction* b : menu->actions())
                        if (command != 0 && SlotMenuCommandOf(b) == command)
                            take = b;
                }
                if (!take && holder) {
                    // Into the sub-menu: the next tick finds it open.
                    opened = menu;
                    menu->setActiveAction(holder);
                    QKeyEvent right(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
                    QApplication::sendEvent(menu, &right);
                    return;
                }
                timer.stop();
                if (!take) {
                    menu->close();
                    return;
                }
                menu->setActiveAction(take);
                QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
                QApplication::sendEvent(menu, &enter);
            });
            timer.start();
        }

        ~MenuPicker() { SetDialogRunner({}); }

        std::string screenshot; ///< a file name: the shown menu is saved there
        QTimer timer;
        std::vector<std::string> shownDialogs;
        std::vector<SeenEntry> seen;
        std::map<std::string, std::vector<SeenEntry>> subMenus; ///< by title
        bool shown = false;
        QDeadlineTimer showing { vistrel::testing::kStateDeadlineMs };
        QMenu* opened = nullptr; ///< the menu whose sub-menu was opened
    };

} // namespace

class MixerEffectSlotsTest : public PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        RegisterEditingServices();
        RegisterPlaybackService();
        InstallAudioEffectsService(true);
        savedOptions = RunTimeOptionWord();
        Settings().MaxWaveLen = 100000000;
        Settings().HDDirectory = PathOf("") + "/";
        RunTimeOptionWord() = kRunTimeFollowSourceRate;
        InitPlugInHost();
        played = PathOf("played.wav");
        sound::SetSoundDevicesForTests({ sound::FileSoundDeviceEntry(played) });
        std::filesystem::create_directories(ProgramFolder() / "Bitmaps");
        InitMixerWindows([] { return nullptr; });
        NewProjektInfo info;
        InitNewProjektInfo(&info);
        info.name = "Show.DSQ";
        info.tracks = 2;
        info.rate = 44100;
        show = CreateProjekt(&info, 0);
        ASSERT_NE(show, nullptr);
        CreateMixerRoot(show);
        StoreMixerProjekt(show);
        ToggleMixerWindow(show);
        ASSERT_NE(TheMixerWindow(), nullptr);
    }

    void TearDown() override
    {
        CloseMixerWindow(show);
        ExitMixerWindows();
        StopPlayback();
        Deliver();
        DeleteMixerRoot(show);
        EndPlaybackAndFreeShow(show);
        InstallAudioEffectsService(false);
        RegisterAudioService(nullptr);
        RegisterEditingService(nullptr);
        RunTimeOptionWord() = savedOptions;
        PlaybackFixtureTearDown();
    }

    void PlaybackFixtureTearDown() { PlaybackTest::TearDown(); }

    PlayListEntry* DropTone(int32_t frames)
    {
        wave = PathOf("tone.wav");
        EXPECT_EQ(RunProgram({ "sox", "-r", "44100", "-c", "2", "-n", "-b", "16", wave, "synth",
                      std::to_string(frames) + "s", "sine", "440", "sine", "1250", "vol", "0.6" }),
            0);
        PlayListEntry* e = InsertFileAtPosition(wave, wave.c_str(), 1, 0, show, kInsertAll, true, 0, 1);
        EXPECT_NE(e, nullptr);
        return e;
    }

    std::vector<int16_t> PlayOnce(int32_t frames)
    {
        show->markedRange.start = 0;
        show->markedRange.end = frames;
        show->playbackWord |= kPlayFlagOnce;
        show->arrangerMode = 1;
        EXPECT_EQ(StartProjektPlayback(show, 0), 1);
        RunToEnd();
        EXPECT_EQ(ThePlaybackState().playing, 0);
        CloseAllPlaybackUnits();
        Deliver();
        return SoxRaw(played);
    }

    SctrlControl* Master(int32_t id, int32_t sub = 0)
    {
        return SctrlFind(&MixerTreeOf(show)->master, id, -1, sub);
    }

    /// A right click on the control, as the user gives it in the window.
    void RightClick(SctrlControl* c)
    {
        ASSERT_NE(c, nullptr);
        MixerWindow* window = TheMixerWindow();
        double const zx = c->root->zoomX > 0 ? c->root->zoomX : 1.0;
        double const zy = c->root->zoomY > 0 ? c->root->zoomY : 1.0;
        QPoint const at(int((c->left + c->right) / 2 * zx), int((c->top + c->bottom) / 2 * zy));
        QTest::mouseClick(window, Qt::RightButton, Qt::NoModifier, at);
    }

    void LeftClick(SctrlControl* c)
    {
        ASSERT_NE(c, nullptr);
        MixerWindow* window = TheMixerWindow();
        double const zx = c->root->zoomX > 0 ? c->root->zoomX : 1.0;
        double const zy = c->root->zoomY > 0 ? c->root->zoomY : 1.0;
        QPoint const at(int((c->left + c->right) / 2 * zx), int((c->top + c->bottom) / 2 * zy));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
    }

    static uint32_t AmplifierCommand()
    {
        int number = 0;
        EXPECT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(kAmpUri), number), 0);
        return 34600u + uint32_t(number);
    }

    static void SetAmplifierGain(FilterGraph* graph, float gain)
    {
        ASSERT_NE(graph, nullptr);
        ASSERT_EQ(graph->nodes.size(), 1u);
        PInNode* node = graph->nodes[0].get();
        const std::vector<PlugInControlPort>& controls = node->Instance()->Controls();
        for (size_t i = 0; i < controls.size(); ++i)
            if (controls[i].symbol == "gain")
                node->SetControlValue(i, gain);
    }

    static std::string Caption(SctrlControl* c) { return c ? std::string(c->caption) : std::string(); }
    static int ButtonState(SctrlControl* c) { return SctrlAsButton(c)->buttonState; }

    Lv2TestFolder folder;
    ui::ScriptedRequesters requesters;
    ProjektInfo* show = nullptr;
    std::string wave;
    std::string played;
    int32_t savedOptions = 0;
};

TEST_F(MixerEffectSlotsTest, InsertSlotAMenuPutsAPlugInInTheSlot)
{
    // A new slideshow's aux bus 1 holds the built-in reverb, switched off;
    // the small menu button beside the slot opens the slot menu.
    SctrlControl* slotA = Master(316, 0);
    int transitionsTaken = 0;
    uint32_t const amp = AmplifierCommand();
    MenuPicker picker(amp, [&] {
        // While the menu is open the shared ids are the mixer's: the
        // document's transition command does not see them ("No Effect" on
        // the empty slot changes nothing).
        transitionsTaken += RoutePlugInSlotMenuCommand(kSlotMenuNoEffect) ? 0 : 1;
    });
    picker.screenshot = "mixer-slot-menu.png";
    EXPECT_EQ(MasterMix(*show).graphRefs[21], nullptr);
    LeftClick(Master(323, 0));
    ASSERT_TRUE(picker.shown);
    EXPECT_EQ(transitionsTaken, 0);
    EXPECT_EQ(PlugInSlotMenuFlag, 1);

    ASSERT_GE(picker.seen.size(), 4u);
    EXPECT_EQ(picker.seen[0].text, "No Effect");
    EXPECT_EQ(picker.seen[0].command, kSlotMenuNoEffect);
    EXPECT_EQ(picker.seen[1].text, "Reverb");
    EXPECT_EQ(picker.seen[1].command, kSlotMenuReverb);
    EXPECT_TRUE(picker.seen[2].separator);
    // The plug-ins stand in sub-menus named after their classes as lv2info
    // gives them, those of no class in "Other", each plug-in once; the menu
    // is shorter than the list.
    std::vector<std::string> const names = RegisteredPlugInNames();
    std::map<uint32_t, int> listed;
    size_t subMenus = 0;
    for (size_t i = 3; i < picker.seen.size(); ++i) {
        const SeenEntry& entry = picker.seen[i];
        if (entry.subMenu) {
            ++subMenus;
            for (const SeenEntry& inside : picker.subMenus[entry.text]) {
                uint32_t const n = inside.command - kSlotMenuNoEffect;
                ASSERT_GE(n, 1u);
                ASSERT_LE(n, names.size());
                EXPECT_EQ(inside.text, names[n - 1]) << "plug-in n is 34601 + n";
                ++listed[inside.command];
                std::string const className = Lv2TestFolder::Info(RegisteredPlugInAt(int(n))->uri).className;
                if (entry.text == kSlotMenuOther)
                    EXPECT_EQ(className, "Plugin") << inside.text << " has a class of its own";
                else
                    EXPECT_TRUE(className == entry.text || className == entry.text + " Plugin")
                        << inside.text << " is of the class " << className << ", not " << entry.text;
            }
        } else {
            uint32_t const n = entry.command - kSlotMenuNoEffect;
            ASSERT_GE(n, 1u);
            ASSERT_LE(n, names.size());
            EXPECT_EQ(entry.text, names[n - 1]);
            EXPECT_EQ(Lv2TestFolder::Info(RegisteredPlugInAt(int(n))->uri).className, "Plugin")
                << entry.text << " has a class of its own";
            ++listed[entry.command];
        }
    }
    EXPECT_GT(subMenus, 3u);
    EXPECT_LT(picker.seen.size(), names.size()) << "shorter than the list of plug-ins";
    EXPECT_EQ(listed.size(), names.size()) << "every plug-in is offered";
    for (const auto& [command, times] : listed)
        EXPECT_EQ(times, 1) << command;

    auto* graph = static_cast<FilterGraph*>(MasterMix(*show).graphRefs[21]);
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->nodes.size(), 1u);
    EXPECT_EQ(graph->nodes[0]->uri, kAmpUri);
    EXPECT_EQ(graph->nodes[0]->slotId, 0);
    EXPECT_EQ(graph->kind, kGraphInsertA);
    EXPECT_NE(graph->nodes[0]->propertyWindow, nullptr) << "the chosen plug-in shows its window";
    EXPECT_EQ(IsPlugInSlotOn(show, 0, graph, kSlotKindInsertA), 1);
    char label[10] = {};
    ASSERT_EQ(GetPlugInSlotLabel(show, 0, label, sizeof label, graph, kSlotKindInsertA), 1);
    EXPECT_EQ(Caption(slotA), std::string(label));
    EXPECT_EQ(ButtonState(slotA), 1);
    TheMixerWindow()->repaint();
    TheMixerWindow()->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/mixer-slot-a-plugin.png");

    // The plug-in already in the slot, chosen again: only its window. A
    // plug-in in use stands first, before the sub-menus.
    PInNode* node = graph->nodes[0].get();
    MenuPicker again(amp);
    LeftClick(Master(323, 0));
    ASSERT_TRUE(again.shown);
    ASSERT_GE(again.seen.size(), 5u);
    EXPECT_EQ(again.seen[3].command, amp);
    EXPECT_FALSE(again.seen[3].subMenu);
    EXPECT_TRUE(again.seen[4].separator);
    ASSERT_EQ(graph->nodes.size(), 1u);
    EXPECT_EQ(graph->nodes[0].get(), node);

    // "No Effect" empties the slot and the graph goes.
    MenuPicker none(kSlotMenuNoEffect);
    LeftClick(Master(323, 0));
    ASSERT_TRUE(none.shown);
    EXPECT_EQ(MasterMix(*show).graphRefs[21], nullptr);
    EXPECT_EQ(Caption(slotA), "No Effect");
    for (const auto& shown : requesters.Shown())
        ADD_FAILURE() << "told: " << shown.text;
}

TEST_F(MixerEffectSlotsTest, TheMasterSlotsPlugInPlaysAsLv2applyComputes)
{
    int32_t const frames = 30000;
    ASSERT_NE(DropTone(frames), nullptr);
    std::vector<int16_t> const dry = PlayOnce(frames);

    MenuPicker picker(AmplifierCommand());
    RightClick(Master(311, 0));
    ASSERT_TRUE(picker.shown);
    auto* graph = static_cast<FilterGraph*>(MasterMix(*show).graphRefs[20]);
    ASSERT_NE(graph, nullptr);
    SetAmplifierGain(graph, -6.0206f);
    EXPECT_NE(MasterMix(*show).flags & kMasterGraphOn, 0u);
    EXPECT_EQ(ButtonState(Master(311, 0)), 1);
    std::vector<int16_t> const wet = PlayOnce(frames);

    // lv2apply's amplifier on each channel of what played dry.
    std::string const dryRaw = PathOf("dry.raw");
    std::ofstream(dryRaw, std::ios::binary)
        .write(reinterpret_cast<const char*>(dry.data()), std::streamsize(dry.size() * 2));
    std::vector<std::vector<float>> expected;
    for (int channel : { 1, 2 }) {
        std::string const part = PathOf("part" + std::to_string(channel) + ".wav");
        std::string const out = PathOf("amp" + std::to_string(channel) + ".raw");
        std::string const outWav = PathOf("amp" + std::to_string(channel) + ".wav");
        ASSERT_EQ(RunProgram({ "sox", "-D", "-t", "raw", "-e", "signed", "-b", "16", "-c", "2", "-r", "44100", dryRaw,
                      "-e", "floating-point", "-b", "32", part, "remix", std::to_string(channel) }),
            0);
        ASSERT_EQ(RunProgram({ "timeout", "120", "lv2apply", "-i", part, "-o", outWav, "-c", "gain", kHalfGain,
                      kAmpUri }),
            0);
        ASSERT_EQ(RunProgram({ "sox", "-D", outWav, "-t", "raw", "-e", "floating-point", "-b", "32", out }), 0);
        std::ifstream in(out, std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
        std::vector<float> values(bytes.size() / 4);
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
        expected.push_back(values);
    }
    ASSERT_GE(wet.size(), size_t(2 * frames));
    int worst = 0;
    // The first buffer starts the graph and passes as it is.
    for (int32_t t = 8192; t < frames; ++t)
        for (int c = 0; c < 2; ++c)
            worst = std::max(worst,
                int(std::abs(wet[size_t(2 * t + c)] - std::nearbyint(expected[size_t(c)][size_t(t)] * 32768.0f))));
    EXPECT_LE(worst, 1);
    EXPECT_NE(wet, dry);

    // A click switches the plug-in off: the master plays dry again.
    LeftClick(Master(311, 0));
    EXPECT_EQ(ButtonState(Master(311, 0)), 0);
    EXPECT_EQ(IsPlugInSlotOn(show, 0, graph, kSlotKindMaster), 0);
    std::vector<int16_t> const off = PlayOnce(frames);
    EXPECT_TRUE(std::equal(dry.begin() + 2 * 8192, dry.end(), off.begin() + 2 * 8192));
}

TEST_F(MixerEffectSlotsTest, TheReverbChosenForSlotAIsSwitchedByItsButtonAndLeavesSlotB)
{
    SctrlControl* slotA = Master(316, 0);
    MenuPicker picker(kSlotMenuReverb);
    LeftClick(Master(323, 0));
    ASSERT_TRUE(picker.shown);
    EXPECT_EQ(picker.shownDialogs.size(), 1u) << "the reverb's settings were shown";
    uint32_t const flags = MasterMix(*show).flags;
    EXPECT_NE(flags & kInsertAHoldsReverb, 0u);
    EXPECT_EQ(flags & kInsertBHoldsReverb, 0u);
    EXPECT_EQ(Caption(slotA), "Reverb");
    EXPECT_EQ(ButtonState(slotA), 1);
    EXPECT_EQ(IsPlugInSlotOn(show, 0, nullptr, kSlotKindInsertA), 1);

    LeftClick(slotA);
    EXPECT_EQ(ButtonState(slotA), 0);
    EXPECT_EQ(Caption(slotA), "Reverb");
    EXPECT_EQ(IsPlugInSlotOn(show, 0, nullptr, kSlotKindInsertA), 0);
    LeftClick(slotA);
    EXPECT_EQ(IsPlugInSlotOn(show, 0, nullptr, kSlotKindInsertA), 1);

    // The reverb chosen for slot B leaves slot A.
    MenuPicker inB(kSlotMenuReverb);
    LeftClick(Master(323, 1));
    ASSERT_TRUE(inB.shown);
    EXPECT_EQ(MasterMix(*show).flags & kInsertAHoldsReverb, 0u);
    EXPECT_NE(MasterMix(*show).flags & kInsertBHoldsReverb, 0u);
    EXPECT_EQ(Caption(Master(316, 1)), "Reverb");
    EXPECT_EQ(Caption(slotA), "No Effect");
}

// A track sends to aux bus 1; the reverb chosen for its slot and switched
// on by the slot button changes what plays, switched off again the
// slideshow plays as before byte for byte.
TEST_F(MixerEffectSlotsTest, TheAuxReverbSwitchedOnChangesTheMixAndOffGivesTheDryMixBack)
{
    int32_t const frames = 30000;
    PlayListEntry* e = DropTone(frames);
    ASSERT_NE(e, nullptr);
    UpdateMixerFromProjekt(show);
    std::vector<int16_t> const dry = PlayOnce(frames);

    SampleInfo* track = FindTrackOfEntry(e);
    MixerStrip* strip = MixerStripOf(show, track);
    ASSERT_NE(strip, nullptr);
    SctrlSetValue(SctrlFind(&strip->group, 202, -1, 0), 0.5, kSctrlNotifyChange);
    EXPECT_EQ(TrackMix(*track).auxSendLevel[0], 16384);

    SctrlControl* slotA = Master(316, 0);
    MenuPicker picker(kSlotMenuReverb);
    LeftClick(Master(323, 0));
    ASSERT_TRUE(picker.shown);
    EXPECT_EQ(ButtonState(slotA), 1);
    std::vector<int16_t> const wet = PlayOnce(frames);
    ASSERT_EQ(wet.size(), dry.size());
    EXPECT_NE(wet, dry);

    LeftClick(slotA);
    EXPECT_EQ(ButtonState(slotA), 0);
    EXPECT_EQ(Caption(slotA), "Reverb");
    std::vector<int16_t> const off = PlayOnce(frames);
    EXPECT_EQ(off, dry);
}

// The reverb slot of a sound's audio object switched on changes what plays;
// switched off again, the slideshow plays as before byte for byte.
TEST_F(MixerEffectSlotsTest, AnObjectsReverbSlotOnChangesThePlayedMixAndOffGivesTheDryMixBack)
{
    int32_t const frames = 30000;
    PlayListEntry* e = DropTone(frames);
    ASSERT_NE(e, nullptr);
    CreateObjectFxPair(e, nullptr, -1);
    std::vector<int16_t> const dry = PlayOnce(frames);

    std::unique_ptr<CAudioObject> object(CreateAudioObject(kAudioObjectEntry, e));
    object->UpdateStandardSlots(kSlotReverb, false);
    ASSERT_NE(object->GetSlotEffect(kSlotReverb), nullptr);
    EXPECT_FALSE(object->IsSlotActive(kSlotReverb));
    object->SetSlotParameterValue(kSlotReverb, 2, 0.5f, 1);
    object->SetSlotOn(kSlotReverb, true);
    EXPECT_TRUE(object->IsSlotActive(kSlotReverb));
    std::vector<int16_t> const wet = PlayOnce(frames);
    EXPECT_NE(wet, dry);

    object->SetSlotOn(kSlotReverb, false);
    std::vector<int16_t> const off = PlayOnce(frames);
    EXPECT_EQ(off, dry);
}

// A backup of an object with a plug-in graph keeps the graph and gives the
// object a copy of it to try changes on; accepting drops the kept graph,
// restoring puts it back.
TEST_F(MixerEffectSlotsTest, BackupsMoveTheObjectsPlugInGraph)
{
    PlayListEntry* e = DropTone(20000);
    ASSERT_NE(e, nullptr);
    CreateObjectFxPair(e, nullptr, -1);
    auto** slot = reinterpret_cast<FilterGraph**>(&e->plugInGraph);
    FilterGraph* original = CreatePlugInGraph(slot, e->sourceProjekt, kGraphRealtime, kGraphObject);
    ASSERT_NE(original, nullptr);
    int number = 0;
    ASSERT_EQ(FindRegisteredPlugIn(PlugInClsidOfUri(kAmpUri), number), 0);
    ASSERT_EQ(InsertPlugIn(original, -1, number - 2), 0);
    SetAmplifierGain(original, -6.0206f);

    std::unique_ptr<CAudioObject> object(CreateAudioObject(kAudioObjectEntry, e));
    ASSERT_EQ(object->TakeBackup(), 1);
    auto* tried = static_cast<FilterGraph*>(e->plugInGraph);
    ASSERT_NE(tried, nullptr);
    EXPECT_NE(tried, original);
    ASSERT_EQ(tried->nodes.size(), 1u);
    EXPECT_EQ(tried->nodes[0]->uri, kAmpUri);
    ASSERT_EQ(object->RestoreBackup(), 1);
    EXPECT_EQ(e->plugInGraph, original) << "the kept graph is back";
    {
        std::lock_guard host(PlugInHostLock());
        EXPECT_FALSE(IsLiveGraph(tried));
        EXPECT_TRUE(IsLiveGraph(original));
    }

    ASSERT_EQ(object->TakeBackup(), 1);
    FilterGraph* second = static_cast<FilterGraph*>(e->plugInGraph);
    ASSERT_EQ(object->AcceptBackup(), 1);
    EXPECT_EQ(e->plugInGraph, second) << "the tried graph stays";
    std::lock_guard host(PlugInHostLock());
    EXPECT_FALSE(IsLiveGraph(original));
}

// A slideshow saved by a version that kept no master switches in its file
// (the project record's master words zero): the amplifier chosen for aux
// bus 1 from its slot menu and a track's send to it play after the load as
// they did before the save, and the slot shows the plug-in, not the reverb
// the bus holds in a new slideshow.
TEST_F(MixerEffectSlotsTest, AnAuxPlugInOfAFileWithoutTheMasterSwitchesPlaysAsBeforeTheSave)
{
    FrozenClock clock;
    int32_t const frames = 30000;
    PlayListEntry* e = DropTone(frames);
    ASSERT_NE(e, nullptr);
    std::vector<int16_t> const dry = PlayOnce(frames);
    SampleInfo* track = FindTrackOfEntry(e);
    MixerStrip* strip = MixerStripOf(show, track);
    ASSERT_NE(strip, nullptr);
    SctrlSetValue(SctrlFind(&strip->group, 202, -1, 0), 0.5, kSctrlNotifyChange);
    MenuPicker picker(AmplifierCommand());
    LeftClick(Master(323, 0));
    ASSERT_TRUE(picker.shown);
    SetAmplifierGain(static_cast<FilterGraph*>(MasterMix(*show).graphRefs[21]), 4.0f);
    std::vector<int16_t> const heard = PlayOnce(frames);
    ASSERT_NE(heard, dry) << "the aux bus is not heard";

    std::string const saved = PathOf("balanced.dsq"), older = PathOf("older.dsq");
    ASSERT_EQ(SaveProjektFile(show, saved, 0, 0), 1);
    // The project record's master switch words (offset 500, 36 bytes) zero.
    ASSERT_EQ(RunProgram({ "python3", "-c", R"(
import struct, sys
data = bytearray(open(sys.argv[1], 'rb').read())
at = 12
while data[at:at + 4] != b'PROI':
    at += 8 + struct.unpack('<I', data[at + 4:at + 8])[0]
    at += at & 1
data[at + 8 + 500:at + 8 + 536] = bytes(36)
open(sys.argv[2], 'wb').write(data)
)", saved, older }),
        0);
    ProjektInfo* loaded = LoadProjekt(older, 0, false);
    ASSERT_NE(loaded, nullptr);
    struct CloseLoaded {
        ProjektInfo* project;
        ~CloseLoaded()
        {
            StopPlayback();
            project->changeCounter = 0;
            CloseProjekt(project);
        }
    } const closeLoaded { loaded };
    EXPECT_EQ(loaded->changeCounter, 0) << "the load changed the slideshow";
    char label[10] = {};
    ASSERT_EQ(GetPlugInSlotLabel(loaded, 0, label, sizeof label,
                  static_cast<FilterGraph*>(MasterMix(*loaded).graphRefs[21]), kSlotKindInsertA),
        1);
    EXPECT_NE(std::string(label), "Reverb");
    ProjektInfo* original = show;
    show = loaded;
    std::vector<int16_t> const again = PlayOnce(frames);
    show = original;
    EXPECT_EQ(again, heard) << "the aux bus plays after the load as before the save";
}

} // namespace vistrel::testing
