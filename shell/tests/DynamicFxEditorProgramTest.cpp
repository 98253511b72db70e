// The Dynamic Effects Editor in the whole program, offscreen: a photo and
// ten seconds of music on the timeline; a click on the photo and Effects >
// "Object rubber curves" (33755) open the editor on the picture (the video
// classes, starting on "Size/Position"); a click on the music turns it to
// the sound object ("Audio" alone, its seven curves). The main window's
// keys work in the editor, Space plays. There a volume curve is chosen
// and drawn in drawing mode with a two-second gesture, which covers the
// whole object; a click without a move, and one with a single move, leave
// the curve as it was; a double press puts the value back to neutral; the
// slider asks for a curve when none is chosen; a click that leaves curve
// drawing in the arranger puts the editor back into standard mode;
// deleting the object closes the editor.

#include "AudioEffects/ui/DynamicFXDlg.h"
#include "AudioEffects/ui/DynamicFxEditor.h"
#include "AudioEffects/ui/RFXControls.h"
#include "audio/MixerWindow.h"
#include "controls/tests/SkinTestSupport.h"
#include "editing/CurveMouse.h"
#include "editing/EffectParameters.h"
#include "editing/ObjectDrag.h"
#include "editing/PictureClippingCommands.h"
#include "editing/StoryboardLayout.h"
#include "engine/core/EngineState.h"
#include "engine/core/Lists.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/projects/RubberCurves.h"
#include "engine/projects/RubberListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/samples/Tracks.h"
#include "engine/services/AudioService.h"
#include "platform/Clock.h"
#include "platform/sound/SoundClock.h"
#include "platform/sound/SoundDevices.h"
#include "platform/testing/TestMain.h"
#include "platform/testing/TestPaths.h"
#include "platform/ui/ScriptedRequesters.h"
#include "shell/arranger/ArrangerView.h"
#include "shell/arranger/TimelineScroll.h"
#include "shell/mainframe/MainFrm.h"
#include "shell/mainframe/MainMenus.h"
#include "shell/tests/MainRoadSupport.h"
#include "shell/tests/NothingToSave.h"
#include "shell/tests/ProgramCommandIds.h"
#include "shell/tests/ProgramInProcess.h"
#include "shell/tests/ProjectObjects.h"
#include "shell/tests/StoryboardSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace vistrel;
using vistrel::testing::ProgramHome;
using vistrel::testing::Settle;
namespace fs = std::filesystem;

// The main window's command of the curve mouse mode.
constexpr uint32_t kCurveMouseMode = 484;
using vistrel::testing::kEffectsButton;
constexpr int32_t kVolumeKey = 0;
constexpr int32_t kZoomKey = 8;

using vistrel::testing::NothingToSave;
using vistrel::testing::FindObject;

// A click on the object in the lower part of its body, clear of its
// volume line and buttons, as a hand picks it.
void ClickObject(QWidget* view, ProjektInfo* project, SampleInfo* track, PlayListEntry* object)
{
    win::RECT r {};
    ASSERT_TRUE(StoryboardLayout().ObjectRect(project, track, object, r));
    QPoint const at((r.left + r.right) / 2, r.top + (r.bottom - r.top) * 4 / 5);
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, at);
    Settle(120);
}

void MouseHoldingLeft(QWidget* widget, QEvent::Type type, QPoint at)
{
    Qt::MouseButton const button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons const held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

QStringList Texts(const QListWidget& list)
{
    QStringList texts;
    for (int n = 0; n < list.count(); ++n)
        texts << list.item(n)->text();
    return texts;
}

QString Selected(const QListWidget& list)
{
    QList<QListWidgetItem*> const items = list.selectedItems();
    return items.size() == 1 ? items.front()->text() : QString();
}

void ClickLabel(CRFXCurveList& list, const QString& text)
{
    QList<QListWidgetItem*> const found = list.findItems(text, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << text.toStdString();
    QRect const item = list.visualItemRect(found.front());
    QPoint const at(item.right() - 4, item.center().y());
    ASSERT_FALSE(list.CheckBoxRect(found.front()).contains(at));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

std::vector<std::pair<int32_t, int32_t>> CurvePoints(PlayListEntry* object, int32_t key)
{
    std::vector<std::pair<int32_t, int32_t>> points;
    if (RubberCurve* curve = FindRubberCurve(object, key, false))
        for (ListNode* n = FirstNode(&curve->points); n; n = NextNode(n)) {
            auto const* p = reinterpret_cast<const RubberListEntry*>(n);
            points.emplace_back(p->position, p->value);
        }
    return points;
}

} // namespace

TEST(DynamicFxEditorProgram, OpensOnThePictureFollowsToTheMusicAndDrawsAGestureOverTheWholeObject)
{
    ProgramHome home;
    fs::path const folder = home.Path() / "Holiday";
    fs::create_directories(folder);
    fs::create_directories(VISTREL_SCREENSHOT_DIR);
    std::string const beach = (folder / "beach.jpg").string();
    std::string const music = (folder / "Waves.wav").string();
    ASSERT_EQ(vistrel::testing::RunProgram({ "convert", "-size", "320x240", "gradient:#2F7FE0-#F4D35E", beach }), 0);
    ASSERT_EQ(vistrel::testing::RunProgram({ "sox", "-n", "-r", "44100", "-c", "2", "-b", "16", music, "synth", "10",
                  "sine", "220", "vol", "0.5" }),
        0);
    sound::SetSoundDevicesForTests({ sound::NullSoundDeviceEntry() });
    sound::SetManualSoundClock(true);
    ui::ScriptedRequesters requesters;
    int64_t gestureMs = 0;
    SetDynamicFxGestureClockForTests([&] {
        int64_t const now = gestureMs;
        gestureMs += 100;
        return now;
    });
    SetClockMillisecondsForTests(1'800'000'000'000);
    int const code = vistrel::testing::RunProgramInProcess({}, [&](CMainFrame& frame) {
        NothingToSave const nothingToSave;
        ProjektInfo* project = GetActiveProjekt();
        ASSERT_NE(project, nullptr);
        auto* view = dynamic_cast<shell::CRud4View*>(static_cast<QWidget*>(project->view));
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { beach }));
        ASSERT_TRUE(vistrel::testing::DropFiles(*view, { music }));
        SampleInfo* photos = nullptr;
        SampleInfo* sounds = nullptr;
        PlayListEntry* picture = FindObject(project, "beach", &photos);
        PlayListEntry* sound = FindObject(project, "Waves", &sounds);
        ASSERT_NE(picture, nullptr);
        ASSERT_NE(sound, nullptr);
        ASSERT_EQ(sound->sourceEnd - sound->sourceStart, 10 * 44100) << "ten seconds of music";

        view->setFocus();
        QTest::keyClick(view, Qt::Key_Tab);
        Settle(120);
        ZoomToWholeProjekt(project, true);
        Settle(120);

        // The picture picked, Effects > "Object rubber curves".
        ClickObject(view, project, photos, picture);
        ASSERT_EQ(FindFocusObject(project), picture);
        ASSERT_TRUE(picture->flags & kEntrySelected);
        {
            vistrel::testing::PopupChooser chooser({ "Object rubber curves" });
            RouteMainCommand(frame, kEffectsButton, 0);
            QCoreApplication::processEvents();
            EXPECT_TRUE(chooser.Chosen()) << chooser.Seen().join("\n").toStdString();
        }
        Settle(120);
        CDynamicFXDlg* editor = OpenedDynamicFxEditor();
        ASSERT_NE(editor, nullptr) << "\"Object rubber curves\" opened no editor";
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(editor->windowTitle(), "Dynamic Effects Editor");
        EXPECT_EQ(editor->Object(), picture);
        EXPECT_TRUE(picture->flags & kEntryDynamicFxShown);
        CRFXTreeCtrl* tree = editor->Tree();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        QTreeWidgetItem* video = tree->topLevelItem(0);
        EXPECT_EQ(video->text(0), "Video");
        ASSERT_EQ(video->childCount(), 4);
        EXPECT_EQ(QStringList({ video->child(0)->text(0), video->child(1)->text(0), video->child(2)->text(0),
                      video->child(3)->text(0) }),
            QStringList({ "Size/Position", "Color Control", "2D Effects", "Blend" }));
        ASSERT_NE(tree->currentItem(), nullptr);
        EXPECT_EQ(tree->currentItem()->text(0), "Size/Position");
        CRFXListCtrl* available = editor->AvailableList();
        CRFXActiveListCtrl* active = editor->ActiveList();
        EXPECT_EQ(Texts(*available), QStringList({ "X-pos.", "Y-pos.", "Zoom", "Width", "Height", "Rotation" }));
        EXPECT_EQ(active->count(), 0);

        // A click on the label "Zoom" switches its curve on and makes it the
        // curve the arranger edits.
        ClickLabel(*available, "Zoom");
        Settle(120);
        EXPECT_TRUE(IsRubberCurveOn(picture, kZoomKey));
        EXPECT_EQ(picture->activeCurve, kZoomKey);
        EXPECT_EQ(Texts(*active), QStringList({ "Zoom" }));
        EXPECT_EQ(Selected(*available), "Zoom");
        EXPECT_EQ(Selected(*active), "Zoom");
        ASSERT_EQ(available->findItems("Zoom", Qt::MatchExactly).size(), 1);
        EXPECT_EQ(available->findItems("Zoom", Qt::MatchExactly).front()->checkState(), Qt::Checked);
        EXPECT_TRUE(editor->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/DynamicFxEditorPicture.png"));

        // Picking the music turns the editor to it.
        ClickObject(view, project, sounds, sound);
        ASSERT_EQ(FindFocusObject(project), sound);
        editor = OpenedDynamicFxEditor();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Object(), sound);
        EXPECT_FALSE(picture->flags & kEntryDynamicFxShown) << "the picture is no longer shown";
        EXPECT_TRUE(sound->flags & kEntryDynamicFxShown);
        tree = editor->Tree();
        ASSERT_EQ(tree->topLevelItemCount(), 1);
        EXPECT_EQ(tree->topLevelItem(0)->text(0), "Audio");
        EXPECT_EQ(tree->topLevelItem(0)->childCount(), 0);
        available = editor->AvailableList();
        active = editor->ActiveList();
        EXPECT_EQ(Texts(*available),
            QStringList({ "Volume", "Distortion", "AUX 1", "AUX 2", "Smooth Filter", "Sharp Filter", "Panorama" }));

        // Keys in the editor: the main window's M opens and closes the
        // mixer, Space plays and stops.
        available->setFocus();
        QTest::keyClick(available, Qt::Key_M);
        Settle(120);
        EXPECT_TRUE(MixerWindowExists()) << "M in the editor opened no mixer";
        QTest::keyClick(available, Qt::Key_M);
        Settle(120);
        EXPECT_FALSE(MixerWindowExists()) << "M again left the mixer open";
        QTest::keyClick(available, Qt::Key_Space);
        EXPECT_TRUE(Audio().IsPlaying()) << "Space in the editor started no playback";
        QTest::keyClick(available, Qt::Key_Space);
        EXPECT_FALSE(Audio().IsPlaying()) << "Space again left playback running";
        EXPECT_EQ(OpenedDynamicFxEditor(), editor) << "the keys left the editor open";

        // Pressing the slider with no curve chosen asks for one; the thumb stays.
        CRFXSliderCtrl* slider = editor->Slider();
        ASSERT_EQ(sound->activeCurve, -1);
        int const before = slider->value();
        MouseHoldingLeft(slider, QEvent::MouseButtonPress, QPoint(slider->width() / 2, slider->height() - 2));
        MouseHoldingLeft(slider, QEvent::MouseButtonRelease, QPoint(slider->width() / 2, slider->height() - 2));
        ASSERT_EQ(requesters.Shown().size(), 1u);
        EXPECT_EQ(requesters.Shown().front().text, "None of the active dynamic effects is selected.");
        EXPECT_EQ(slider->value(), before);

        // "Volume" chosen, drawing mode: a gesture of two seconds from the
        // top to the bottom of the slider.
        ClickLabel(*available, "Volume");
        Settle(120);
        ASSERT_EQ(sound->activeCurve, kVolumeKey);
        editor->findChild<QRadioButton*>(QString::number(kDynamicFxDrawingMode))->click();
        ASSERT_EQ(editor->DrawingFlag(), 1);
        int const x = slider->width() / 2;
        int const top = 0, bottom = slider->height() - 1;
        gestureMs = 0;
        MouseHoldingLeft(slider, QEvent::MouseButtonPress, QPoint(x, top));
        for (int i = 0; i <= 20; ++i)
            MouseHoldingLeft(slider, QEvent::MouseMove, QPoint(x, top + (bottom - top) * i / 20));
        MouseHoldingLeft(slider, QEvent::MouseButtonRelease, QPoint(x, bottom));
        Settle(120);
        std::vector<std::pair<int32_t, int32_t>> const drawn = CurvePoints(sound, kVolumeKey);
        ASSERT_EQ(drawn.size(), 21u);
        int32_t const length = sound->sourceEnd - sound->sourceStart;
        for (size_t i = 0; i < drawn.size(); ++i) {
            // Stretched by 5: sample i, drawn at i tenths of a second, lies
            // at i halves of a second of the object.
            EXPECT_NEAR(drawn[i].first, sound->sourceStart + int64_t(length) * int64_t(i) / 20, 1) << i;
            if (i > 0) {
                EXPECT_LE(drawn[i].second, drawn[i - 1].second) << i;
            }
        }
        EXPECT_EQ(drawn.front().first, sound->sourceStart);
        EXPECT_NEAR(drawn.back().first, sound->sourceEnd, 1);
        EXPECT_EQ(drawn.front().second, 32767) << "the top of the slider is the curve's top";
        EXPECT_EQ(drawn.back().second, -32768);

        // A click without a move, and one with a single move, leave the
        // curve as it was.
        MouseHoldingLeft(slider, QEvent::MouseButtonPress, QPoint(x, bottom / 2));
        MouseHoldingLeft(slider, QEvent::MouseButtonRelease, QPoint(x, bottom / 2));
        EXPECT_EQ(CurvePoints(sound, kVolumeKey), drawn) << "a click without a move";
        MouseHoldingLeft(slider, QEvent::MouseButtonPress, QPoint(x, bottom / 2));
        MouseHoldingLeft(slider, QEvent::MouseMove, QPoint(x, bottom / 3));
        MouseHoldingLeft(slider, QEvent::MouseButtonRelease, QPoint(x, bottom / 3));
        EXPECT_EQ(CurvePoints(sound, kVolumeKey), drawn) << "a gesture of one sample";

        // Standard mode, the start marker inside the object: a double press
        // within 400 ms puts the point there to the volume's neutral value.
        editor->findChild<QRadioButton*>(QString::number(kDynamicFxStandardMode))->click();
        ASSERT_EQ(editor->DrawingFlag(), 0);
        SetClockMillisecondsForTests(1'800'000'010'000);
        MouseHoldingLeft(slider, QEvent::MouseButtonPress, QPoint(x, bottom - 2));
        MouseHoldingLeft(slider, QEvent::MouseButtonRelease, QPoint(x, bottom - 2));
        SetClockMillisecondsForTests(1'800'000'010'300);
        MouseHoldingLeft(slider, QEvent::MouseButtonPress, QPoint(x, bottom - 2));
        MouseHoldingLeft(slider, QEvent::MouseButtonRelease, QPoint(x, bottom - 2));
        EXPECT_EQ(slider->value(), 0) << "the thumb at the top";
        int selected = 0;
        if (RubberCurve* curve = FindRubberCurve(sound, kVolumeKey, false))
            for (ListNode* n = FirstNode(&curve->points); n; n = NextNode(n)) {
                auto const* p = reinterpret_cast<const RubberListEntry*>(n);
                if (p->state & kRubberPointSelected) {
                    ++selected;
                    EXPECT_EQ(p->value, 32767);
                }
            }
        EXPECT_EQ(selected, 1) << "one point selected at the start marker";
        EXPECT_TRUE(editor->grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/DynamicFxEditorSound.png"));

        // With no curve chosen the object shows none: a click on it in the
        // curve mouse mode leaves curve drawing, and the editor its drawing
        // mode.
        QTest::mouseClick(active->viewport(), Qt::LeftButton, Qt::NoModifier,
            QPoint(4, active->viewport()->height() - 4));
        ASSERT_EQ(sound->activeCurve, -1);
        editor->findChild<QRadioButton*>(QString::number(kDynamicFxDrawingMode))->click();
        ASSERT_TRUE(RouteMainCommand(frame, kCurveMouseMode, 0));
        ASSERT_EQ(MouseMode(), kMouseModeCurves);
        ClickObject(view, project, sounds, sound);
        EXPECT_NE(MouseMode(), kMouseModeCurves);
        EXPECT_EQ(OpenedDynamicFxEditor(), editor);
        EXPECT_EQ(editor->DrawingFlag(), 0) << "the editor stayed in drawing mode";
        EXPECT_TRUE(editor->findChild<QRadioButton*>(QString::number(kDynamicFxStandardMode))->isChecked());

        // Deleting the object closes its editor.
        ClickObject(view, project, sounds, sound);
        view->setFocus();
        QTest::keyClick(view, Qt::Key_Delete);
        Settle(120);
        EXPECT_EQ(FindObject(project, "Waves", &sounds), nullptr) << "Delete left the music";
        EXPECT_EQ(OpenedDynamicFxEditor(), nullptr) << "the editor outlived its object";
    });
    EXPECT_EQ(code, 0);
    SetClockMillisecondsForTests(std::nullopt);
    SetDynamicFxGestureClockForTests({});
    sound::SetManualSoundClock(false);
    sound::SetSoundDevicesForTests({});
    EXPECT_EQ(requesters.Shown().size(), 1u);
}
