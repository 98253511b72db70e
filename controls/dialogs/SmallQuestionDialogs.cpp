/*
 * Shows the about box, the tempo entry, a warning and a two-way question that can remember its
 * answer. Each dialog builds its controls in its constructor, and all but the about box use
 * OkCancel to connect their buttons. The Show functions create the dialog without a parent, centre
 * it on the main window and then run it. Only ShowDecisionDlg keeps something between runs: an
 * answer in the program's ini file, read before any dialog is built.
 */
#include "controls/dialogs/SmallQuestionDialogs.h"

#include "controls/StaticUrl.h"
#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QCheckBox>
#include <QDoubleValidator>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {
    constexpr const char* kDecisionSection = "DecisionDialog";

    QString QuestionQ(const std::string& text) { return QString::fromStdString(text); }

    // Connecting to QDialog::accept still calls an override such as CTakt::accept, because the
    // call through the member pointer is virtual. The row is returned so that a caller can change
    // the captions.
    DialogButtonRow OkCancel(QDialog& dialog, QVBoxLayout& layout)
    {
        DialogButtonRow const row = AddOkCancelRow(dialog, layout);
        QObject::connect(row.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(row.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
        return row;
    }
}

// ---------------------------------------------------------------------------

CAboutBox::CAboutBox(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About Vistrel"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 18, 18, 12);
    layout->setSpacing(8);
    auto* name = new QLabel(QStringLiteral("Vistrel"), this);
    QFont big = name->font();
    // Scaled from the inherited size, so a 10 point font becomes 18 points.
    big.setPointSizeF(big.pointSizeF() * 1.8);
    big.setBold(true);
    name->setFont(big);
    layout->addWidget(name);
    layout->addWidget(new QLabel(QStringLiteral("Version 0.1"), this));
    layout->addWidget(new QLabel(QStringLiteral("Photographs and sound into slideshows."), this));
    struct Link {
        int id;
        const char* address;
        const char* label;
    };
    constexpr Link kLinks[] = {
        { 938, "https://orvel.example/", "orvel.example" },
        { 939, "https://orvel.example/support", "orvel.example/support" },
        { 940, "https://orvel.example/contact", "orvel.example/contact" },
    };
    // The links are blue on a light panel, as links are read.
    auto* panel = new QFrame(this);
    panel->setFrameShape(QFrame::StyledPanel);
    // A child widget does not fill its background by itself, so the light palette set below needs
    // this to be painted.
    panel->setAutoFillBackground(true);
    QPalette light = panel->palette();
    light.setColor(QPalette::Window, QColor(245, 245, 245));
    panel->setPalette(light);
    auto* links = new QVBoxLayout(panel);
    links->setContentsMargins(10, 6, 10, 6);
    layout->addWidget(panel);
    for (const Link& l : kLinks) {
        auto* link = new CStaticUrl(panel);
        link->setObjectName(QString::number(l.id));
        link->SetUrl(QString::fromUtf8(l.address));
        link->SetLabel(QString::fromUtf8(l.label));
        link->setMinimumHeight(16);
        links->addWidget(link);
    }
    auto* legal = new QLabel(QStringLiteral("Copyright © the Vistrel developers. All rights reserved."), this);
    legal->setWordWrap(true);
    layout->addWidget(legal);
    auto* row = new QHBoxLayout;
    row->addStretch();
    QPushButton* ok = MakeButton(*this, 1, QStringLiteral("OK"));
    ok->setDefault(true);
    ok->setMinimumWidth(88);
    row->addWidget(ok);
    layout->addLayout(row);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(340);
}

void ShowAboutBox()
{
    CAboutBox box(nullptr);
    CentreOnMainWindow(box);
    RunDialog(box);
}

// ---------------------------------------------------------------------------

CTakt::CTakt(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("BPM settings"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("Tempo:"), this));
    QLineEdit* edit = MakeEdit(*this, 103);
    edit->setValidator(new QDoubleValidator(0.0, 1e6, 6, edit));
    line->addWidget(edit);
    line->addWidget(new QLabel(QStringLiteral("BPM"), this));
    layout->addLayout(line);
    OkCancel(*this, *layout);
}

// Fills the edit when the dialog is shown and not in the constructor, so a caller can set Tempo in
// between. The format gives six significant digits without trailing zeros: 120 shows as "120" and
// 128.5 as "128.5".
void CTakt::showEvent(QShowEvent* event)
{
    ControlById<QLineEdit>(*this, 103)->setText(QString::number(double(Tempo), 'g', 6));
    QDialog::showEvent(event);
}

// Tempo changes only on OK, and before the dialog closes, so it is ready when the run returns. An
// empty field converts to 0.
void CTakt::accept()
{
    Tempo = ControlById<QLineEdit>(*this, 103)->text().toFloat();
    QDialog::accept();
}

// ---------------------------------------------------------------------------

CWarning::CWarning(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Warning"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* text = new QLabel(QStringLiteral("The sample rate of the slideshow's audio files will be halved. "
                                           "Their sound loses its high frequencies, and this cannot be undone.\n\n"
                                           "Do you want to continue?"),
        this);
    text->setWordWrap(true);
    text->setMinimumWidth(320);
    layout->addWidget(text);
    OkCancel(*this, *layout);
}

int ShowWarning()
{
    CWarning warning(nullptr);
    CentreOnMainWindow(warning);
    // Hands on RunDialog's code unchanged; QDialog::Accepted is the answer to continue.
    return RunDialog(warning);
}

// ---------------------------------------------------------------------------

CDecisionDlg::CDecisionDlg(const std::string& title, const std::string& text, const std::string& okText,
    const std::string& cancelText, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QuestionQ(title));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    QLabel* question = MakeLabel(*this, 936, QuestionQ(text));
    question->setWordWrap(true);
    question->setMinimumWidth(320);
    layout->addWidget(question);
    layout->addWidget(MakeCheckBox(*this, 937, QStringLiteral("Don't show this dialog again")));
    DialogButtonRow const row = OkCancel(*this, *layout);
    // Replaces the captions the row was created with; the connections stay.
    row.ok->setText(QuestionQ(okText));
    row.cancel->setText(QuestionQ(cancelText));
}

// accept and reject both end in this virtual call, which makes it the one place to read the check
// box. Remember is set before the base class finishes the dialog, so ShowDecisionDlg can test it
// after the run.
void CDecisionDlg::done(int result)
{
    // The box counts on either button and on the close box.
    Remember = IsChecked(*this, 937);
    QDialog::done(result);
}

int ShowDecisionDlg(const std::string& title, const std::string& text, const std::string& okText,
    const std::string& cancelText)
{
    std::string const ini = ProgramIniPath().string();
    // The title is the key, so two questions with the same title share one stored answer. 0 is the
    // default for a missing key and means that the user must be asked.
    int const remembered = int(win::GetPrivateProfileInt(kDecisionSection, title.c_str(), 0, ini.c_str()));
    if (remembered == 1)
        return 1;
    // Any other stored number counts as the cancel answer; 2 is written for it below, as 0 already
    // stands for no stored answer.
    if (remembered != 0)
        return 0;
    CDecisionDlg dialog(title, text, okText, cancelText, nullptr);
    CentreOnMainWindow(dialog);
    int const answer = RunDialog(dialog) == QDialog::Accepted ? 1 : 0;
    // A remembered Cancel stores "2", and the next call with this title returns 0 without a
    // dialog. An unticked box writes nothing, so the question comes again.
    if (dialog.Remember)
        win::WritePrivateProfileString(kDecisionSection, title.c_str(), answer ? "1" : "2", ini.c_str());
    return answer;
}

} // namespace vistrel
