// The time-code field driven with keys and the mouse as the user does.

#include "controls/field/TimeCodeEdit.h"
#include "platform/testing/TestPaths.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

#include <filesystem>

namespace vistrel {
namespace {

// A field on a window of its own, shown and focused, with `value` in
// `format` at 44.1 kHz.
struct Field {
    // Format, rate and options go in before the value, because SetTimeCodeValue builds the text
    // from the sample position with the settings in force at that moment.
    Field(int32_t format, int32_t value, uint32_t options = 0)
    {
        window.resize(260, 60);
        edit = new CTimeCodeEdit(&window);
        edit->setGeometry(10, 10, 200, 28);
        edit->SetFormat(format);
        edit->SetRate(44100);
        edit->SetOptions(options);
        edit->SetTimeCodeValue(value);
        window.show();
        QApplication::setActiveWindow(&window);
        edit->setFocus(Qt::TabFocusReason);
        // Delivers the pending show and focus events, so that a test starts with a focused field.
        QCoreApplication::processEvents();
    }
    // Puts the caret into the group that begins at character `at`.
    void CaretAt(int at)
    {
        edit->deselect();
        edit->setCursorPosition(at);
    }
    QWidget window;
    // Owned by `window` as its Qt child and destroyed with it, so nothing here deletes it.
    CTimeCodeEdit* edit = nullptr;
};

TEST(TimeCodeEdit, KeysStopAtTheLimitOfTheGroup)
{
    // One frame lasts 44100 / 25 = 1764 samples, so 24 frames begin at 42336; the 10 samples on
    // top stay inside that frame and don't show.
    Field f(kTimeFormatSmpte25, 44100 * 24 / 25 + 10); // 00:00:24 in SMPTE 25
    ASSERT_EQ(f.edit->text(), QStringLiteral("00:00:00:24"));
    // Character 10 lies between the two digits of the frames group, which begins at 9.
    f.CaretAt(10);
    QTest::keyClick(f.edit, Qt::Key_Up);
    EXPECT_EQ(f.edit->text(), QStringLiteral("00:00:00:24")) << "frames of SMPTE 25 end at 24";
    QTest::keyClick(f.edit, Qt::Key_Down);
    EXPECT_EQ(f.edit->text(), QStringLiteral("00:00:00:23"));
    EXPECT_EQ(f.edit->selectedText(), QStringLiteral("23")) << "the group stays selected";
    // A key step changes the text alone; the sample value stays pending until the text is read
    // back.
    EXPECT_EQ(f.edit->Value(), kTimeCodePending);
    f.CaretAt(7);
    QTest::keyClick(f.edit, Qt::Key_PageUp);
    EXPECT_EQ(f.edit->text(), QStringLiteral("00:00:10:23"));
    // The first Page Down takes the seconds from 10 to 0, the second would reach -10 and is held
    // at 0.
    QTest::keyClick(f.edit, Qt::Key_PageDown);
    QTest::keyClick(f.edit, Qt::Key_PageDown);
    EXPECT_EQ(f.edit->text(), QStringLiteral("00:00:00:23")) << "no group goes below 0";
}

TEST(TimeCodeEdit, FeetAndFramesStopAtTheFramesOfAFoot)
{
    struct Case {
        int32_t format;
        int limit;
    };
    // A foot holds 40 frames of 16 mm film or 16 of 35 mm film, and frames count from 0, hence 39
    // and 15.
    for (const Case& c : { Case { kTimeFormatFeet16mm, 39 }, Case { kTimeFormatFeet35mm, 15 } }) {
        Field f(c.format, 0);
        QString const text = f.edit->text();
        int const plus = int(text.indexOf(QLatin1Char('+')));
        ASSERT_GE(plus, 0) << text.toStdString();
        f.CaretAt(plus + 1);
        // Five steps of 10 ask for 50 frames, which is past both limits.
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(f.edit, Qt::Key_PageUp);
        EXPECT_EQ(f.edit->text().mid(plus + 1).toInt(), c.limit) << c.format;
    }
}

TEST(TimeCodeEdit, DraggingAGroupUpStepsItEveryEightPixels)
{
    Field f(kTimeFormatSmpte25, 44100 * 52); // 00:52:00
    ASSERT_EQ(f.edit->text(), QStringLiteral("00:00:52:00"));
    int const y = f.edit->height() / 2;
    // A point over the seconds group ("52").
    int x = 0;
    // Searches for the pixel instead of computing it, so the test doesn't depend on font or
    // margins. Position 7 is inside "52" (characters 6 and 7); if no pixel reaches it, the
    // assertion below fails.
    while (x < f.edit->width() && f.edit->cursorPositionAt(QPoint(x, y)) < 7)
        ++x;
    ASSERT_LT(x, f.edit->width());
    // The focus is already there, so the press starts a drag at once.
    QTest::mousePress(f.edit, Qt::LeftButton, {}, QPoint(x, y));
    // Mouse y grows downwards, so y - 40 is 40 pixels up: 40 / 8 = 5 steps, 52 to 57. The point is
    // above the field's top edge, and the drag goes on there.
    QTest::mouseMove(f.edit, QPoint(x, y - 40));
    EXPECT_EQ(f.edit->text(), QStringLiteral("00:00:57:00"));
    QTest::mouseMove(f.edit, QPoint(x, y - 80));
    EXPECT_EQ(f.edit->text(), QStringLiteral("00:00:59:00")) << "52 + 10 stops at 59";
    QTest::mouseRelease(f.edit, Qt::LeftButton, {}, QPoint(x, y - 80));
    // Leaving the field reads the text back.
    f.edit->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.edit->Value(), 44100 * 59);
    EXPECT_EQ(CTimeCodeEdit::History().front(), 44100 * 59);
    // The save below would fail without the directory; an existing one is left as it is.
    std::filesystem::create_directories(VISTREL_SCREENSHOT_DIR);
    EXPECT_TRUE(f.window.grab().save(QString(VISTREL_SCREENSHOT_DIR) + "/time-code-field.png"));
}

TEST(TimeCodeEdit, AnEmptiedTextKeepsItsValueWithOptionBit2)
{
    for (uint32_t options : { kTimeCodeKeepOnEmpty, 0u }) {
        Field f(kTimeFormatSmpte25, 44100 * 3, options);
        f.edit->selectAll();
        QTest::keyClick(f.edit, Qt::Key_Delete);
        ASSERT_TRUE(f.edit->text().isEmpty());
        f.edit->clearFocus();
        QCoreApplication::processEvents();
        // Nonzero options are the keep case: the 132300 samples of 3 seconds survive the empty
        // text.
        if (options)
            EXPECT_EQ(f.edit->Value(), 44100 * 3);
        else
            EXPECT_EQ(f.edit->Value(), 0) << "an empty text reads as 0";
    }
}

TEST(TimeCodeEdit, TheHistoryKeepsTenDifferentValuesNewestFirst)
{
    // The history is static and shared by all fields, so values left by other tests would spoil
    // the comparison.
    CTimeCodeEdit::ClearHistory();
    CTimeCodeEdit edit;
    edit.SetFormat(kTimeFormatSamples);
    // Thirteen calls bring twelve different values, as 5 comes twice; the list holds ten, so 5 and
    // 6 are missing from the result.
    for (int32_t v : { 5, 6, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16 }) {
        edit.SetTimeCodeValue(v);
        edit.AddToHistory();
    }
    std::vector<int32_t> const expected = { 16, 15, 14, 13, 12, 11, 10, 9, 8, 7 };
    EXPECT_EQ(CTimeCodeEdit::History(), expected);
    CTimeCodeEdit::ClearHistory();
}

} // namespace
} // namespace vistrel
