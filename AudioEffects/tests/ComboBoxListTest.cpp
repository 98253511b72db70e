// The combobox string list, unbound and bound to a real QComboBox.

#include "AudioEffects/ComboBoxList.h"

#include <QComboBox>

#include <gtest/gtest.h>

using namespace vistrel;

namespace {

// Unbound: a list of three accepts 3 (the count itself) and refuses 4 and
// -1, keeping its selection; an empty list has nothing at 0.
TEST(ComboBoxList, UnboundSelectionAndLookup)
{
    CComboBoxList list;
    EXPECT_EQ(list.GetAt(0), nullptr);
    for (const char* s : { "Buzz_50Hz_Bright_1", "Hiss", "Room" })
        list.Add(s);
    EXPECT_STREQ(list.GetAt(0), "Buzz_50Hz_Bright_1");
    EXPECT_STREQ(list.GetAt(2), "Room");
    EXPECT_EQ(list.GetAt(3), nullptr);
    EXPECT_EQ(list.SetSelection(0, 3), 3);
    EXPECT_EQ(list.GetSelection(0), 3);
    for (int32_t refused : { 4, -1 }) {
        EXPECT_EQ(list.SetSelection(0, refused), -1);
        EXPECT_EQ(list.GetSelection(0), 3);
    }
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetAt(0), nullptr);
}

// Bound to a dialog's combobox, the list reads and sets the box's selection;
// a list assigned from it copies the strings and the binding, so both read
// the box.
TEST(ComboBoxList, AssignCopiesTheBinding)
{
    QComboBox box;
    box.addItems({ "a", "b", "c" });
    QComboBoxDialog dialog;
    dialog.Bind(402, &box);
    CComboBoxList bound;
    for (const char* s : { "a", "b", "c" })
        bound.Add(s);
    bound.dialog = &dialog;
    EXPECT_EQ(bound.SetSelection(402, 1), 1);
    EXPECT_EQ(box.currentIndex(), 1);
    EXPECT_EQ(bound.SetSelection(402, 3), -1);
    EXPECT_EQ(box.currentIndex(), -1);
    box.setCurrentIndex(2);

    CComboBoxList copy;
    copy.Add("old");
    copy.Assign(bound);
    EXPECT_EQ(copy.dialog, &dialog);
    EXPECT_EQ(copy.GetCount(), 3);
    EXPECT_STREQ(copy.GetAt(1), "b");
    EXPECT_EQ(copy.GetSelection(402), 2);
    box.setCurrentIndex(0);
    EXPECT_EQ(copy.GetSelection(402), 0);
    EXPECT_EQ(bound.GetSelection(402), 0);
    copy.Assign(copy);
    EXPECT_EQ(copy.GetCount(), 3);
}

} // namespace
