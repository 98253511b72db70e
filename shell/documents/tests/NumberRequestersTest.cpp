// The number dialogs as a user meets them: the field opens with its value
// marked, so the digits typed replace it ("150" in the resample dialog
// gives 150, not "100150"), and the pair dialog marks its "to" field.

#include "shell/documents/NumberRequesters.h"
#include "platform/testing/Deadline.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace vistrel {
namespace {

    // Shows `dialog`, types `text` into the field that has the focus and
    // presses Enter; the focused field is given back.
    QLineEdit* TypeAndEnter(QDialog& dialog, const QString& text)
    {
        dialog.show();
        QApplication::setActiveWindow(&dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog, vistrel::testing::kStateDeadlineMs));
        auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        if (!field)
            return nullptr;
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
        QCoreApplication::processEvents();
        return field;
    }

    TEST(NumberRequesters, TypedDigitsReplaceTheMarkedValue)
    {
        NumberDialogRun run;
        run.title = "Resample (%)";
        run.prompt = "Values above 100 increase tempo and pitch. ";
        run.values = { 100.0f };
        std::unique_ptr<QDialog> dialog = CreateNumberDialog(run, nullptr);
        QLineEdit* field = TypeAndEnter(*dialog, QStringLiteral("150"));
        ASSERT_NE(field, nullptr) << "no field has the focus";
        EXPECT_EQ(field->text(), QStringLiteral("150"));
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FLOAT_EQ(run.values[0], 150.0f);
    }

    TEST(NumberRequesters, ThePairDialogMarksItsToField)
    {
        NumberDialogRun run;
        run.title = "Timestretch  (BPM)";
        run.pair = true;
        run.values = { 96.0f, 120.0f };
        std::unique_ptr<QDialog> dialog = CreateNumberDialog(run, nullptr);
        ASSERT_NE(TypeAndEnter(*dialog, QStringLiteral("140")), nullptr);
        EXPECT_EQ(dialog->result(), QDialog::Accepted);
        EXPECT_FLOAT_EQ(run.values[0], 96.0f) << "from stays";
        EXPECT_FLOAT_EQ(run.values[1], 140.0f) << "to is what was typed";
    }

} // namespace
} // namespace vistrel
