/*
 * Shows dialogs, grabs them into images and compares pixels and state to check the skinned frame,
 * its close button, the interface colours, check and radio boxes, and when caption pictures are
 * painted anew. The fixture loads the frame pictures and registers them for the whole process,
 * then unregisters them, so the tests outside it run without pictures. Mouse and window messages
 * are sent directly to the widgets and handled before the call returns, so a result can be checked
 * on the next line.
 */
#include "controls/BeautyDialog.h"
#include "platform/testing/TestPaths.h"

#include "controls/DialogFrameSkin.h"
#include "controls/DialogSkin.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/SkinFiles.h"
#include "controls/tests/SkinTestSupport.h"
#include "platform/ui/ScriptedRequesters.h"
#include "platform/ui/SystemMetrics.h"

#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace vistrel {
namespace {

// Registers its own skin member by pointer, so the registration must end before the fixture is
// destroyed; TearDown runs early enough for that. The program folder has to be filled before the
// skin is loaded from it.
class SkinnedDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        SkinFolder(); // fills the fresh program folder from the shipped skin
        ASSERT_TRUE(LoadDialogFrameSkin(skin));
        SetDialogFrameSkin(&skin);
    }
    void TearDown() override { SetDialogFrameSkin(nullptr); }

    // Positions are in the widget's own coordinates, which include the painted frame. As Qt
    // expects, a move names no causing button, and the buttons argument is the state after the
    // event: left while pressed or dragging, none on release.
    static void Mouse(QWidget& w, QEvent::Type type, QPoint local, Qt::MouseButtons buttons)
    {
        QMouseEvent event(type, QPointF(local), QPointF(w.mapToGlobal(local)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&w, &event);
    }

    // The widgets get the dialog as parent, so it deletes them, and the layout places them.
    static void Populate(QDialog& dialog)
    {
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(16, 12, 16, 12);
        layout->setSpacing(8);
        layout->addWidget(new QLabel("Brightness", &dialog));
        auto* slider = new QSlider(Qt::Horizontal, &dialog);
        slider->setValue(60);
        layout->addWidget(slider);
        layout->addWidget(new QLabel("Contrast", &dialog));
        auto* second = new QSlider(Qt::Horizontal, &dialog);
        second->setValue(35);
        layout->addWidget(second);
        layout->addStretch();
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(new QPushButton("OK", &dialog));
        buttons->addWidget(new QPushButton("Cancel", &dialog));
        layout->addLayout(buttons);
    }

    // Pending layout and paint events are handled before the grab, and the fixed format lets
    // images be compared without regard to alpha.
    static QImage Shot(QWidget& w)
    {
        QCoreApplication::processEvents();
        return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    // Cuts out a piece as large as the picture and compares it exactly, so a single differing
    // pixel or a shift by one gives false.
    static bool Shows(const QImage& shot, const SkinPicture& picture, QPoint at)
    {
        QImage face = picture.ToImage();
        return shot.copy(QRect(at, face.size())) == face;
    }

    // Declared before the skin, so the folder exists first and is removed last.
    testing::ProgramHome home;
    DialogFrameSkin skin;
};

TEST_F(SkinnedDialog, ShowsCaptionAndCloseWhereTheyBelongAndCloseNeedsARelease)
{
    CMyBeautyDialog dialog(200, nullptr);
    dialog.setWindowTitle("Picture effects");
    Populate(dialog);
    dialog.setFixedSize(360, 220);
    dialog.show();
    const int f = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
    const int w = dialog.width();
    // The close picture sits flush against the inner side of the right border, with its top
    // directly under the upper one.
    const QPoint closeAt(w - f - skin.close->GetWidth(), f);

    QImage shot = Shot(dialog);
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    shot.save(QString(VISTREL_SCREENSHOT_DIR) + "/skinned-dialog.png");
    EXPECT_TRUE(Shows(shot, *skin.close, closeAt));
    // The caption is the title picture's colour, the title text dark on it.
    QColor captionColour = skin.title->ToImage().pixelColor(skin.title->GetWidth() / 2, f + 4);
    // The expected colour is read from the skin picture, so it follows the skin. The point lies 60
    // pixels right of the centre, away from the title, which is looked for at the left below.
    EXPECT_EQ(shot.pixelColor(w / 2 + 60, f + 3), captionColour);
    // Counts dark pixels in an area 95 wide and 24 high; the low limit of 20 leaves room for
    // different fonts.
    int dark = 0;
    for (int x = f + 5; x < f + 100; ++x)
        for (int y = f; y < f + 24; ++y)
            dark += qGray(shot.pixel(x, y)) < 60;
    EXPECT_GT(dark, 20) << "the title is drawn";
    // The client area has the skin's panel colour.
    EXPECT_EQ(shot.pixelColor(f + 4, dialog.height() - f - 4), gdi::ToQColor(kDialogPanelColor));

    // Press on close, move off, release: the dialog stays.
    const QPoint onClose = closeAt + QPoint(12, 10);
    Mouse(dialog, QEvent::MouseButtonPress, onClose, Qt::LeftButton);
    EXPECT_TRUE(dialog.ClosePressed());
    EXPECT_TRUE(Shows(Shot(dialog), *skin.closePressed, closeAt));
    // Leaving with the button held lets go of the close button at once, in state and in picture,
    // without waiting for the release.
    Mouse(dialog, QEvent::MouseMove, QPoint(w / 2, 120), Qt::LeftButton);
    EXPECT_FALSE(dialog.ClosePressed());
    EXPECT_TRUE(Shows(Shot(dialog), *skin.close, closeAt));
    // Coming back does not arm it again: the release lands on the close button and the dialog
    // still stays open. Closing needs a press and a release with no move away between them.
    Mouse(dialog, QEvent::MouseMove, onClose, Qt::LeftButton);
    Mouse(dialog, QEvent::MouseButtonRelease, onClose, Qt::NoButton);
    EXPECT_TRUE(dialog.isVisible());

    // Press and release on it: closed.
    Mouse(dialog, QEvent::MouseButtonPress, onClose, Qt::LeftButton);
    Mouse(dialog, QEvent::MouseButtonRelease, onClose, Qt::NoButton);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(SkinnedDialog, TemplatesWithoutCloseButtonIgnoreClicksThere)
{
    CBeautyDialog dialog(848, nullptr);
    dialog.setWindowTitle("Recording");
    dialog.setFixedSize(300, 160);
    dialog.show();
    const int f = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
    const QPoint closeAt(dialog.width() - f - skin.close->GetWidth(), f);
    QImage shot = Shot(dialog);
    EXPECT_FALSE(Shows(shot, *skin.close, closeAt));
    // The same offset closes the dialog in the test above; here the click must have no effect, as
    // no close button is drawn.
    Mouse(dialog, QEvent::MouseButtonPress, closeAt + QPoint(12, 10), Qt::LeftButton);
    Mouse(dialog, QEvent::MouseButtonRelease, closeAt + QPoint(12, 10), Qt::NoButton);
    EXPECT_FALSE(dialog.ClosePressed());
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(SkinnedDialog, ColouredDialogsSetAndRestoreTheInterfaceColours)
{
    // The colours are shared by the whole process, so this also fails if an earlier dialog did not
    // put them back.
    ASSERT_EQ(DialogBackColor(), 0xC0C0C0u);
    {
        CMyBeautyDialog outer(200, nullptr);
        EXPECT_EQ(DialogBackColor(), kDialogPanelColor);
        EXPECT_EQ(ViewBackgroundColor(), kDialogViewColor);
        {
            // Its destructor must restore the colours it found, which are those of the outer
            // dialog, and not the grey defaults; only the end of the outer one brings 0xC0C0C0
            // back.
            CMyBeautyDialog inner(201, nullptr);
        }
        EXPECT_EQ(DialogBackColor(), kDialogPanelColor);
    }
    EXPECT_EQ(DialogBackColor(), 0xC0C0C0u);
    EXPECT_EQ(ViewBackgroundColor(), 0xC0C0C0u);
}

// Pixels of `shot` inside `area` at least `contrast` grey levels brighter
// than the panel.
int StandOut(const QImage& shot, QRect area, int contrast)
{
    const int panel = qGray(gdi::ToQColor(kDialogPanelColor).rgb());
    int count = 0;
    // QRect's bottom and right are the last row and column inside the area, hence the inclusive
    // loops. Pixels darker than the panel give a negative difference and are not counted.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            count += qGray(shot.pixel(x, y)) - panel >= contrast;
    return count;
}

// A skinned dialog with controls placed in client coordinates.
class PlacedDialog : public CMyBeautyDialog {
public:
    PlacedDialog()
        : CMyBeautyDialog(200, nullptr)
    {
        resize(200, 100);
        new QCheckBox("Loop", this); // made before the controls are placed
        findChild<QCheckBox*>()->setGeometry(8, 8, 120, 20);
        auto* radio = new QRadioButton("Once", this);
        radio->setGeometry(8, 36, 120, 20);
        auto* ticked = new QCheckBox("Smooth", this);
        ticked->setGeometry(8, 64, 120, 20);
        ticked->setChecked(true);
        // Comes last because it moves the controls that exist by then from client to dialog
        // coordinates: the first box goes from 8, 8 to 8 plus the border across, and 8 plus border
        // and caption down.
        PlaceControlsInClient();
    }
};

TEST(DialogSkin, UntickedBoxesShowOnThePanelOfEveryDialogAndTickedOnesInTheAccent)
{
    const int f = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
    const int c = ui::GetSystemMetrics(ui::SM_CYCAPTION);
    PlacedDialog skinned;
    QDialog plain;
    plain.resize(200, 100);
    ApplyPlainDialogLook(plain);
    // The cast gives both list entries the same pointer type, which the braced list needs.
    for (QDialog* dialog : { static_cast<QDialog*>(&skinned), &plain }) {
        // A control made after the look was given gets it too.
        auto* late = new QRadioButton("Later", dialog);
        late->move(140, 40);
        dialog->show();
        QCoreApplication::processEvents();
        QImage shot = dialog->grab().toImage().convertToFormat(QImage::Format_RGB32);
        for (QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
            // A square as high as the button at its left end, 20 by 20 for the placed controls,
            // which is where the box or circle is drawn. mapTo turns the button's corner into
            // dialog coordinates, matching the grabbed image.
            QRect indicator(button->mapTo(dialog, QPoint(0, 0)), QSize(button->height(), button->height()));
            SCOPED_TRACE(button->text().toStdString());
            EXPECT_GT(StandOut(shot, indicator, 80), 8) << "the box shows on the panel";
            int accent = 0;
            for (int y = indicator.top(); y <= indicator.bottom(); ++y)
                for (int x = indicator.left(); x <= indicator.right(); ++x)
                    accent += shot.pixelColor(x, y) == QColor(0x4A, 0x9E, 0xFF);
            // Holds in both directions: more than 4 accent pixels for the ticked box, and at most
            // 4 for an unticked one.
            EXPECT_EQ(accent > 4, button->isChecked());
        }
    }
    // The controls sit below the caption, inside the border.
    EXPECT_EQ(skinned.findChild<QCheckBox*>()->pos(), QPoint(f + 8, f + c + 8));
    // The lowest control ends at 64 + 20 = 84 in client coordinates; the dialog must have grown to
    // hold that, 8 pixels below it, the caption and both borders.
    EXPECT_GE(skinned.height(), f + c + 84 + 8 + f);
}

TEST(DialogSkin, WithoutFramePicturesTheCaptionIsPlainWithALightTitle)
{
    // The plain look appears only while no skin is registered, so this test depends on the fixture
    // having cleared its pointer.
    ASSERT_EQ(GetDialogFrameSkin(), nullptr);
    const int f = ui::GetSystemMetrics(ui::SM_CXDLGFRAME);
    const int c = ui::GetSystemMetrics(ui::SM_CYCAPTION);
    CMyBeautyDialog dialog(200, nullptr);
    dialog.setWindowTitle("Title editor");
    dialog.resize(240, 120);
    dialog.show();
    QCoreApplication::processEvents();
    QImage shot = dialog.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Taken near the right end of the caption, clear of the title text on the left.
    EXPECT_EQ(shot.pixelColor(dialog.width() - 30, f + 2), gdi::ToQColor(kDialogCaptionColor));
    EXPECT_EQ(shot.pixelColor(0, dialog.height() / 2), gdi::ToQColor(kDialogLineColor));
    EXPECT_GT(StandOut(shot, QRect(f + 5, f, 100, c), 120), 20) << "the title is drawn light";
}

// A window that counts the caption pictures it is asked for.
class CountingWindow : public ui::MessageWindow<QWidget> {
public:
    int requests = 0;
    int resets = 0;
    ui::LRESULT WindowProc(win::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override
    {
        // The number is the one given to Install below. An lParam of 0 tells the window to drop
        // what it prepared, and other values ask for a picture; the window only counts and draws
        // nothing.
        if (message == 2530) {
            if (lParam == 0)
                ++resets;
            else
                ++requests;
            return 0;
        }
        return MessageTarget::WindowProc(message, wParam, lParam);
    }
};

TEST(CaptionPainter, PaintsEachStateOnceUntilSizeTitleOrSettingsChange)
{
    CountingWindow window;
    window.resize(200, 100);
    CDlgCaptionPainter painter;
    painter.Install(&window, 2530, false);
    // Four activation messages but only two requests: each state is painted once, and the second
    // pass reuses both pictures.
    for (int i = 0; i < 2; ++i) {
        window.sendMessage(ui::WM_NCACTIVATE, 1);
        window.sendMessage(ui::WM_NCACTIVATE, 0);
    }
    EXPECT_EQ(window.requests, 2);
    // The picture spans the caption between the two side frames, so their widths come off the
    // window's 200.
    EXPECT_EQ(painter.Picture(1).width(), 200 - 2 * ui::GetSystemMetrics(ui::SM_CXFRAME));

    window.resize(240, 100);
    // The new width makes the stored pictures stale, but only the state now shown is painted
    // again, so the count goes up by one, to 3.
    window.sendMessage(ui::WM_NCPAINT, 1);
    EXPECT_EQ(window.requests, 3);

    std::string title = "New title";
    // The message carries the bare character pointer, so the string must live until the call
    // returns.
    window.sendMessage(ui::WM_SETTEXT, 0, ui::LPARAM(title.c_str()));
    EXPECT_EQ(window.windowTitle(), "New title");
    EXPECT_EQ(window.requests, 4);

    // The settings change only triggers the reset; the new picture is asked for at the next paint,
    // which takes the count from 4 to 5.
    window.sendMessage(ui::WM_SYSCOLORCHANGE);
    EXPECT_EQ(window.resets, 1);
    window.sendMessage(ui::WM_NCPAINT, 1);
    EXPECT_EQ(window.requests, 5);

    // A disabled window shows its inactive caption.
    window.sendMessage(ui::WM_NCACTIVATE, 1);
    window.setEnabled(false);
    // The message asks for the active caption, yet the flag must be 0. The activation sent before
    // disabling makes sure that this 0 is not left over from the loop above.
    window.sendMessage(ui::WM_NCACTIVATE, 1);
    EXPECT_EQ(painter.ActiveFlag(), 0);
    // Detaches the painter while the window and the painter both still exist.
    painter.Subclass(nullptr);
}

}  // namespace
}  // namespace vistrel
