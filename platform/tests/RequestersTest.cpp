/*
 * Tests message boxes, choices, file dialogs and colour dialogs at three levels: the plain rules
 * for buttons and filters, a scripted backend that answers from queued answers, and the Qt backend
 * with real dialogs. The Show functions go to the backend installed at the moment; a
 * ScriptedRequesters installs itself while it lives and then gives the place back. With none
 * installed, the offscreen default refuses and writes the text to stderr. The Qt tests call their
 * backend directly and must queue the action on a dialog before opening it, because the call
 * returns only after the dialog has closed.
 */
#include "platform/ui/Requesters.h"
#include "platform/testing/TestMain.h"
#include "platform/ui/QtRequesters.h"
#include "platform/ui/RequesterRules.h"
#include "platform/ui/ScriptedRequesters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QColorDialog>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace ui;

namespace {

// Runs `act` on the first visible dialog of type T as soon as the event loop
// of the modal dialog about to be opened runs. The dialog must be closed by
// `act`.
template <class T> void WhenShown(std::function<void(T*)> act)
{
    // The action is copied, because WhenShown has returned by the time the timer fires. What the
    // action itself refers to must still be alive then, which holds for the caller's locals while
    // the caller waits in the modal dialog.
    QTimer::singleShot(0, [act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Top-level widgets of other types, and hidden dialogs, may exist beside the one
            // wanted, hence both checks.
            if (auto* dialog = qobject_cast<T*>(w); dialog && dialog->isVisible()) {
                act(dialog);
                return;
            }
        }
        ADD_FAILURE() << "no dialog was shown";
    });
}

} // namespace

// ---- Box rules ----

struct BoxCase {
    const char* name;
    win::UINT type;
    std::vector<int> buttons;
    // A button id, not a position.
    int defaultId;
    // The answer when the box is dismissed without a button; 0 where the type has none, as with
    // Yes and No but no Cancel.
    int escapeId;
};

void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.name; }

// MB_DEFBUTTON2 and MB_DEFBUTTON3 choose by position: the second of Yes, No and Cancel gives IDNO.
// A position past the last button falls back to the first, so OK and Cancel with MB_DEFBUTTON3
// give IDOK. A type number without a button set becomes a plain OK box.
const BoxCase kBoxCases[] = {
    { "Ok", MB_OK | MB_ICONSTOP, { IDOK }, IDOK, IDOK },
    { "OkCancel", MB_OKCANCEL, { IDOK, IDCANCEL }, IDOK, IDCANCEL },
    { "OkCancelDefaultSecond", MB_OKCANCEL | MB_DEFBUTTON2, { IDOK, IDCANCEL }, IDCANCEL, IDCANCEL },
    { "OkCancelDefaultPastEnd", MB_OKCANCEL | MB_DEFBUTTON3, { IDOK, IDCANCEL }, IDOK, IDCANCEL },
    { "YesNo", MB_YESNO | MB_ICONQUESTION, { IDYES, IDNO }, IDYES, 0 },
    { "YesNoCancelDefaultSecond", MB_YESNOCANCEL | MB_DEFBUTTON2, { IDYES, IDNO, IDCANCEL }, IDNO, IDCANCEL },
    { "RetryCancel", MB_RETRYCANCEL | MB_ICONWARNING, { IDRETRY, IDCANCEL }, IDRETRY, IDCANCEL },
    { "AbortRetryIgnoreDefaultThird", MB_ABORTRETRYIGNORE | MB_DEFBUTTON3, { IDABORT, IDRETRY, IDIGNORE },
        IDIGNORE, 0 },
    { "UnknownTypeIsOk", 0xE, { IDOK }, IDOK, IDOK },
};

class BoxRules : public ::testing::TestWithParam<BoxCase> { };

// Some rows carry icon and default bits as well, so each rule has to separate the button type from
// the other bits.
TEST_P(BoxRules, ButtonsDefaultAndEscapeFollowTheType)
{
    const BoxCase& c = GetParam();
    EXPECT_EQ(BoxButtonIds(c.type), c.buttons);
    EXPECT_EQ(BoxDefaultId(c.type), c.defaultId);
    EXPECT_EQ(BoxEscapeId(c.type), c.escapeId);
}

INSTANTIATE_TEST_SUITE_P(Requesters, BoxRules, ::testing::ValuesIn(kBoxCases),
    [](const auto& info) { return std::string(info.param.name); });

// ---- File filter conversion ----

struct FilterCase {
    const char* name;
    // Descriptions and patterns take turns, separated by single bars; a double bar ends the list,
    // and so does the end of the string.
    const char* filter;
    std::vector<std::string> qtFilters;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

// Blanks around patterns are dropped and the semicolons become blanks, so "*.jpg; *.jpeg ;*.bmp"
// turns into "(*.jpg *.jpeg *.bmp)". "*.*" becomes "*", because Qt would take the dot literally
// and leave out names without one. Patterns already shown in a description are not repeated, and a
// description with no patterns after it yields no entry.
const FilterCase kFilterCases[] = {
    { "Empty", "", {} },
    { "OneType", "Wave files|*.wav||", { "Wave files (*.wav)" } },
    { "SeveralPatternsWithBlanks", "Pictures|*.jpg; *.jpeg ;*.bmp||", { "Pictures (*.jpg *.jpeg *.bmp)" } },
    { "SeveralTypes", "Projects|*.dsq|All files|*.*||", { "Projects (*.dsq)", "All files (*)" } },
    { "DescriptionShowsItsPatterns", "Wave (*.wav)|*.wav|Audio (*.mp3;*.ogg)|*.mp3;*.ogg||",
        { "Wave (*.wav)", "Audio (*.mp3 *.ogg)" } },
    { "NoFinalBars", "Text|*.txt", { "Text (*.txt)" } },
    { "EndsAtDoubleBar", "Text|*.txt||Ignored|*.x||", { "Text (*.txt)" } },
    { "DescriptionWithoutPatterns", "Text|*.txt|Dangling", { "Text (*.txt)" } },
    { "EmptyPatternEnds", "Text|*.txt|Nothing||", { "Text (*.txt)" } },
};

class FilterConversion : public ::testing::TestWithParam<FilterCase> { };

TEST_P(FilterConversion, WindowsFilterBecomesQtNameFilters)
{
    const FilterCase& c = GetParam();
    std::vector<std::string> got;
    for (const FileFilterEntry& entry : ParseFileFilter(c.filter))
        got.push_back(QtNameFilter(entry));
    EXPECT_EQ(got, c.qtFilters);
}

INSTANTIATE_TEST_SUITE_P(Requesters, FilterConversion, ::testing::ValuesIn(kFilterCases),
    [](const auto& info) { return std::string(info.param.name); });

// Filter indices count from 1, as in the Windows file dialog. With three filters, 1 to 3 are valid
// and 0, 4 and -1 become 1; an empty list gives 0, as there is no filter to point at.
TEST(FilterConversion, FilterIndexOutsideTheListStartsWithTheFirst)
{
    EXPECT_EQ(ClampFilterIndex(0, 3), 1);
    EXPECT_EQ(ClampFilterIndex(3, 3), 3);
    EXPECT_EQ(ClampFilterIndex(4, 3), 1);
    EXPECT_EQ(ClampFilterIndex(-1, 3), 1);
    EXPECT_EQ(ClampFilterIndex(2, 0), 0);
}

// ---- Scripted backend ----

TEST(ScriptedRequesters, AnswersInOrderAndRecordsEveryRequest)
{
    ScriptedRequesters scripted;
    // The answers are queued in another order than they are asked for: the second box comes last,
    // after the choice and the file dialog. Order counts among the answers of one kind.
    scripted.QueueBoxAnswer(IDNO);
    scripted.QueueBoxAnswer(IDCANCEL);
    scripted.QueueChoiceAnswer(2);
    scripted.QueueFileDialogAnswer({ true, { "/tmp/a.wav" }, 2 });

    EXPECT_EQ(ShowMessageBox("Save changes?", "Vistrel", MB_YESNOCANCEL | MB_ICONQUESTION, 1800), IDNO);
    EXPECT_EQ(ShowChoice("Replace?", "", { "Yes", "No", "All" }, 1), 2);
    FileDialogRequest request;
    request.title = "Load slideshow...";
    request.filter = "Wave|*.wav|All|*.*||";
    request.filterIndex = 1;
    // Left over from an earlier use; the answer has to replace it, not add to it.
    request.chosenPaths = { "stale" };
    EXPECT_TRUE(ShowFileDialog(request));
    EXPECT_EQ(request.chosenPaths, std::vector<std::string>({ "/tmp/a.wav" }));
    EXPECT_EQ(request.filterIndex, 2);
    EXPECT_EQ(ShowMessageBox("Second", "", MB_OKCANCEL), IDCANCEL);
    EXPECT_EQ(scripted.PendingAnswers(), 0u);

    // Requests of all kinds are kept in one list in the order they were made, so the second box is
    // entry 3.
    const std::vector<ShownRequest>& shown = scripted.Shown();
    ASSERT_EQ(shown.size(), 4u);
    EXPECT_EQ(shown[0].kind, RequestKind::MessageBox);
    EXPECT_EQ(shown[0].text, "Save changes?");
    EXPECT_EQ(shown[0].caption, "Vistrel");
    EXPECT_EQ(shown[0].type, MB_YESNOCANCEL | MB_ICONQUESTION);
    EXPECT_EQ(shown[0].helpId, 1800);
    EXPECT_EQ(shown[0].answer, IDNO);
    EXPECT_EQ(shown[1].kind, RequestKind::Choice);
    EXPECT_EQ(shown[1].buttons, std::vector<std::string>({ "Yes", "No", "All" }));
    EXPECT_EQ(shown[1].defaultButton, 1);
    EXPECT_EQ(shown[2].kind, RequestKind::FileDialog);
    EXPECT_EQ(shown[2].text, "Load slideshow...");
    EXPECT_EQ(shown[2].fileDialog.filter, "Wave|*.wav|All|*.*||");
    EXPECT_EQ(shown[2].fileDialog.filterIndex, 1) << "the request is recorded as asked, before the answer";
    EXPECT_TRUE(shown[2].fileDialog.chosenPaths.empty());
    EXPECT_EQ(shown[3].text, "Second");
}

// The first choice uses up the queued 1. The next finds nothing and gives -1, as if the user had
// closed it, instead of its default button 0.
TEST(ScriptedRequesters, WithNoUserToAnswerAQuestionIsClosedOnceItsAnswersRunOut)
{
    ScriptedRequesters scripted(Unanswered::Closed);
    scripted.QueueChoiceAnswer(1);
    EXPECT_EQ(ShowChoice("Q", "", { "Retry", "Abort", "Directory" }, 0), 1);
    EXPECT_EQ(ShowChoice("Q", "", { "Retry", "Abort", "Directory" }, 0), -1);
    EXPECT_EQ(scripted.Shown().back().answer, -1);
    EXPECT_EQ(ShowMessageBox("Box", "", MB_YESNO | MB_DEFBUTTON2), IDNO) << "boxes keep their default";
}

TEST(ScriptedRequesters, WithoutAnswersEveryRequestTakesItsDefault)
{
    ScriptedRequesters scripted;
    // The table of box rules serves again: an unanswered box must give the default id listed
    // there, fallback rows included.
    for (const BoxCase& c : kBoxCases)
        EXPECT_EQ(ShowMessageBox(c.name, "", c.type), c.defaultId) << c.name;
    EXPECT_EQ(ShowChoice("Q", "", { "A", "B", "C" }, 2), 2);
    // With no default named, the first button is taken; with no buttons at all there is nothing to
    // take and the result is -1.
    EXPECT_EQ(ShowChoice("Q", "", { "A", "B" }), 0);
    EXPECT_EQ(ShowChoice("Q", "", {}, 0), -1);
    FileDialogRequest request;
    request.filterIndex = 3;
    request.chosenPaths = { "stale" };
    // A request that is not confirmed loses its stale paths but keeps its filter index.
    EXPECT_FALSE(ShowFileDialog(request));
    EXPECT_TRUE(request.chosenPaths.empty());
    EXPECT_EQ(request.filterIndex, 3);
    // The four on top of the boxes are three choices and one file dialog.
    EXPECT_EQ(scripted.Shown().size(), std::size(kBoxCases) + 4);
}

// Confirming takes both the flag and at least one path. The first answer has a path but is
// cancelled, the second is confirmed without one, and neither may pass its filter index 2 on to
// the request.
TEST(ScriptedRequesters, CancelledOrEmptyFileAnswerIsNotConfirmed)
{
    ScriptedRequesters scripted;
    scripted.QueueFileDialogAnswer({ false, { "/tmp/a.wav" }, 2 });
    scripted.QueueFileDialogAnswer({ true, {}, 2 });
    FileDialogRequest request;
    request.filterIndex = 1;
    EXPECT_FALSE(ShowFileDialog(request));
    EXPECT_FALSE(ShowFileDialog(request));
    EXPECT_TRUE(request.chosenPaths.empty());
    EXPECT_EQ(request.filterIndex, 1);
}

// Each backend remembers the one it displaced and puts it back when destroyed, so they have to go
// in the reverse order of their creation, as nested scopes ensure.
TEST(ScriptedRequesters, NestedBackendsRestoreTheOuterOne)
{
    // The checks on the outermost state hold only if no earlier test left a backend installed.
    ASSERT_EQ(InstalledRequesterBackend(), nullptr);
    {
        ScriptedRequesters outer;
        {
            ScriptedRequesters inner;
            EXPECT_EQ(&CurrentRequesterBackend(), &inner);
            ShowMessageBox("to inner", "", MB_OK);
            EXPECT_EQ(inner.Shown().size(), 1u);
        }
        EXPECT_EQ(&CurrentRequesterBackend(), &outer);
        EXPECT_TRUE(outer.Shown().empty());
    }
    EXPECT_EQ(InstalledRequesterBackend(), nullptr);
}

// ---- Default backend ----

TEST(Requesters, OffscreenDefaultRefusesAtOnceAndWritesTheText)
{
    // The default backend answers only while none is installed, so this has to hold for the rest
    // to test it.
    ASSERT_EQ(InstalledRequesterBackend(), nullptr);
    EXPECT_FALSE(CanAskUser());
    ::testing::internal::CaptureStderr();
    // 0 is no button id, so a caller can tell a refused box from an answered one. A choice needs
    // -1 for that, because 0 is its first button.
    EXPECT_EQ(ShowMessageBox("Cannot open file\n x.wav\n", "Vistrel", MB_OK), 0);
    EXPECT_EQ(ShowChoice("Keep the take?", "", { "Keep", "Drop" }), -1);
    FileDialogRequest request;
    request.title = "Import project";
    request.chosenPaths = { "stale" };
    EXPECT_FALSE(ShowFileDialog(request));
    // A refused dialog must leave the caller's colour as it was, here 7.
    win::COLORREF colour = 7;
    EXPECT_FALSE(ShowColorDialog(colour));
    EXPECT_EQ(colour, 7u);
    std::string const err = ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(request.chosenPaths.empty());
    // Looks for parts of the output, so the wording and layout around them may change.
    EXPECT_NE(err.find("Cannot open file\n x.wav"), std::string::npos) << err;
    EXPECT_NE(err.find("Keep the take?"), std::string::npos) << err;
    EXPECT_NE(err.find("Import project"), std::string::npos) << err;
    EXPECT_NE(err.find("colour dialog"), std::string::npos) << err;
}

// ---- Internal errors that no one looked at ----

// What the test programs' reporter would hear, caught here instead.
std::vector<std::string> s_unseen;
// Puts its own reporter in place for one scope and restores the former one afterwards. The list is
// shared between tests and therefore emptied first. Without this, errors provoked on purpose would
// reach the test programs' own reporter.
struct CatchUnseen {
    CatchUnseen()
    {
        s_unseen.clear();
        previous = SetUnseenErrorReporter([](const std::string& text) { s_unseen.push_back(text); });
    }
    ~CatchUnseen() { SetUnseenErrorReporter(previous); }
    UnseenErrorReporter previous = nullptr;
};

// With no backend installed no one can answer the box, so the error is reported during the call
// itself; nothing has to be destroyed first, unlike with scripted requesters.
TEST(UnseenErrors, AnInternalErrorNoOneCouldAnswerIsReported)
{
    CatchUnseen unseen;
    ::testing::internal::CaptureStderr();
    ShowMessageBox("Cannot open file\n x.wav\n", "Vistrel", MB_OK);
    EXPECT_TRUE(s_unseen.empty()) << "an ordinary message is no internal error";
    ShowMessageBox("Sorry, Internal Error!\n List Error\nFile: x.cpp\nLine: 1\n", "Vistrel", MB_OK | MB_ICONSTOP);
    ::testing::internal::GetCapturedStderr();
    ASSERT_EQ(s_unseen.size(), 1u);
    // rfind with position 0 can match only at the start, so this tests the beginning and leaves
    // the file and line after it free.
    EXPECT_EQ(s_unseen[0].rfind("Sorry, Internal Error!\n List Error", 0), 0u);
}

// Calling Shown() counts as reading all that was recorded up to then. Internal errors still unread
// are reported when the requesters are destroyed, so each half has a scope of its own that ends
// before s_unseen is checked.
TEST(UnseenErrors, ScriptedRequestersReportAnInternalErrorTheirTestNeverRead)
{
    CatchUnseen unseen;
    {
        ScriptedRequesters requesters;
        ShowMessageBox("Sorry, Internal Error!\n read\n", "", MB_OK);
        // This reading settles the first error; without it two would be reported below.
        EXPECT_EQ(requesters.Shown().size(), 1u);
        ShowMessageBox("Sorry, Internal Error!\n not read\n", "", MB_OK);
        ShowMessageBox("Saved.", "", MB_OK);
    }
    ASSERT_EQ(s_unseen.size(), 1u) << "only the one after the last reading";
    EXPECT_EQ(s_unseen[0], "Sorry, Internal Error!\n not read\n");
    s_unseen.clear();
    {
        ScriptedRequesters requesters;
        ShowMessageBox("Sorry, Internal Error!\n read at the end\n", "", MB_OK);
        EXPECT_EQ(requesters.Shown()[0].text, "Sorry, Internal Error!\n read at the end\n");
    }
    EXPECT_TRUE(s_unseen.empty());
}

// ---- Qt backend, driven offscreen ----

TEST(QtRequesters, MessageBoxShowsTheTypesButtonsAndAnswersTheClickedOne)
{
    QtRequesters qt;
    // Filled in by the action while the box is up, since the test has no hold on the box once the
    // call returns.
    QMessageBox::StandardButtons shownButtons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString title;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        shownButtons = box->standardButtons();
        defaultButton = box->standardButton(box->defaultButton());
        icon = box->icon();
        title = box->windowTitle();
        // Clicking the default proves the way back from Qt button to Windows id: MB_DEFBUTTON2
        // makes No the default of Yes, No and Cancel, so the call has to give IDNO.
        box->defaultButton()->click();
    });
    EXPECT_EQ(qt.MessageBox("Save?", "Caption", MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, 0), IDNO);
    EXPECT_EQ(shownButtons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(defaultButton, QMessageBox::No);
    EXPECT_EQ(icon, QMessageBox::Question);
    EXPECT_EQ(title, "Caption");

    WhenShown<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Abort)->click(); });
    EXPECT_EQ(qt.MessageBox("Failed", "", MB_ABORTRETRYIGNORE | MB_ICONSTOP, 0), IDABORT);
}

// The look is a callback that receives the dialog. Here it notes the class name and sets a
// property, and the action, which runs only on a visible dialog, reads the property back. Finding
// it set proves that the look came before the showing.
TEST(QtRequesters, EveryDialogTakesTheProgramsLookBeforeItShows)
{
    QtRequesters qt;
    QStringList looked;
    qt.SetDialogLook([&](QWidget& dialog) {
        looked << dialog.metaObject()->className();
        dialog.setProperty("looked", true);
    });
    bool lookedWhenShown = false;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        lookedWhenShown = box->property("looked").toBool();
        box->defaultButton()->click();
    });
    qt.MessageBox("Save?", "Caption", MB_YESNO, 0);
    EXPECT_TRUE(lookedWhenShown);
    // Which button is clicked does not matter here; the box only has to close.
    WhenShown<QMessageBox>([](QMessageBox* box) { box->buttons().front()->click(); });
    qt.Choice("Project exists", "", { "Replace", "Cancel" }, 1);
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        lookedWhenShown = dialog->property("looked").toBool();
        dialog->reject();
    });
    // Still true from the message box; without the reset, a file dialog whose action never ran
    // would pass unnoticed.
    lookedWhenShown = false;
    FileDialogRequest request;
    request.open = true;
    EXPECT_FALSE(qt.FileDialog(request));
    EXPECT_TRUE(lookedWhenShown);
    // A choice is shown as a QMessageBox too, hence two of them. One entry for each dialog also
    // proves that the look is applied just once.
    EXPECT_EQ(looked, QStringList({ "QMessageBox", "QMessageBox", "QFileDialog" }));
}

TEST(QtRequesters, ChoiceKeepsCaptionsInOrderAndAnswersTheIndex)
{
    QtRequesters qt;
    QStringList captions;
    QString defaultCaption;
    WhenShown<QMessageBox>([&](QMessageBox* box) {
        for (QAbstractButton* b : box->buttons())
            captions << b->text();
        defaultCaption = box->defaultButton()->text();
        for (QAbstractButton* b : box->buttons()) {
            // Picked by its caption, and neither the first button nor the default, so the answer 1
            // has to come from the place of the clicked caption in the request.
            if (b->text() == "Merge")
                b->click();
        }
    });
    EXPECT_EQ(qt.Choice("Project exists", "", { "Replace", "Merge", "Cancel" }, 2), 1);
    EXPECT_EQ(captions, QStringList({ "Replace", "Merge", "Cancel" }));
    EXPECT_EQ(defaultCaption, "Cancel");
}

TEST(QtRequesters, FileDialogUsesFilterIndexAndReportsTheChosenType)
{
    vistrel::testing::TempDir dir;
    // The file chosen below has to exist, because the request carries OFN_FILEMUSTEXIST.
    std::ofstream(dir / "song.wav") << "x";
    std::ofstream(dir / "notes.txt") << "x";
    QtRequesters qt;
    QStringList nameFilters;
    QString startFilter;
    QString acceptLabel;
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
        nameFilters = dialog->nameFilters();
        startFilter = dialog->selectedNameFilter();
        acceptLabel = dialog->labelText(QFileDialog::Accept);
        // Moves from the second filter, which the request starts with, to the third, so the index
        // handed back must change from 2 to 3.
        dialog->selectNameFilter("All files (*)");
        dialog->selectFile(QFile::decodeName((dir / "notes.txt").c_str()));
        // QFileDialog declares accept protected, while QDialog has it public; the call is virtual,
        // so the file dialog's version runs.
        static_cast<QDialog*>(dialog)->accept(); // runs the file dialog's own checks
    });
    FileDialogRequest request;
    request.title = "Load media file ...";
    request.folder = dir.Path().string();
    request.filter = "Wave|*.wav|Text|*.txt|All files|*.*||";
    request.filterIndex = 2;
    request.flags = OFN_FILEMUSTEXIST;
    ASSERT_TRUE(qt.FileDialog(request));
    EXPECT_EQ(nameFilters, QStringList({ "Wave (*.wav)", "Text (*.txt)", "All files (*)" }));
    EXPECT_EQ(startFilter, "Text (*.txt)");
    EXPECT_EQ(acceptLabel, "OK");
    EXPECT_EQ(request.chosenPaths, std::vector<std::string>({ (dir / "notes.txt").string() }));
    EXPECT_EQ(request.filterIndex, 3);
}

// The suggested name take.wav must not turn up among the chosen paths when the dialog is rejected.
TEST(QtRequesters, CancelledFileDialogLeavesTheFilterIndex)
{
    QtRequesters qt;
    WhenShown<QFileDialog>([](QFileDialog* dialog) { dialog->reject(); });
    FileDialogRequest request;
    request.open = false;
    request.filter = "Wave|*.wav||";
    request.filterIndex = 1;
    request.fileName = "take.wav";
    EXPECT_FALSE(qt.FileDialog(request));
    EXPECT_TRUE(request.chosenPaths.empty());
    EXPECT_EQ(request.filterIndex, 1);
}

TEST(ScriptedRequesters, ColourDialogsAnswerInOrderAndAreCancelledWithoutAnswers)
{
    ScriptedRequesters scripted;
    scripted.QueueColorDialogAnswer({ true, win::RGB(10, 20, 30) });
    // Carries a colour although it is cancelled, to show that the flag decides and the colour is
    // then ignored.
    scripted.QueueColorDialogAnswer({ false, win::RGB(1, 2, 3) });
    win::COLORREF colour = 0x123456;
    EXPECT_TRUE(ShowColorDialog(colour));
    EXPECT_EQ(colour, win::RGB(10, 20, 30));
    EXPECT_FALSE(ShowColorDialog(colour));
    EXPECT_FALSE(ShowColorDialog(colour)) << "no answer left";
    EXPECT_EQ(colour, win::RGB(10, 20, 30)) << "a cancelled dialog leaves the colour";
    ASSERT_EQ(scripted.Shown().size(), 3u);
    EXPECT_EQ(scripted.Shown()[0].kind, RequestKind::ColorDialog);
    // Recorded as asked, before the answer changed it. The answer field holds 1 for a confirmed
    // dialog and 0 for a cancelled one.
    EXPECT_EQ(scripted.Shown()[0].colour, 0x123456u);
    EXPECT_EQ(scripted.Shown()[0].answer, 1);
    EXPECT_EQ(scripted.Shown()[1].answer, 0);
    EXPECT_EQ(scripted.PendingAnswers(), 0u);
}

TEST(QtRequesters, ColourDialogOpensOnTheColourAndGivesTheChosenOne)
{
    QtRequesters qt;
    QColor opened;
    WhenShown<QColorDialog>([&](QColorDialog* dialog) {
        opened = dialog->currentColor();
        dialog->setCurrentColor(QColor(200, 100, 50));
        dialog->accept();
    });
    win::COLORREF colour = win::RGB(1, 2, 3);
    ASSERT_TRUE(qt.ColorDialog(colour));
    // A COLORREF keeps red in its lowest byte, so win::RGB(1, 2, 3) is 0x030201. Three different
    // parts make a swap of red and blue show up here and in the colour handed back.
    EXPECT_EQ(opened, QColor(1, 2, 3));
    EXPECT_EQ(colour, win::RGB(200, 100, 50));

    WhenShown<QColorDialog>([](QColorDialog* dialog) {
        // Changed before the rejection, so a backend that copied the dialog's colour regardless
        // would fail the last check.
        dialog->setCurrentColor(Qt::white);
        dialog->reject();
    });
    EXPECT_FALSE(qt.ColorDialog(colour));
    EXPECT_EQ(colour, win::RGB(200, 100, 50));
}

