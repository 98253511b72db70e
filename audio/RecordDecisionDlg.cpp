/*
 * Asks the user for a capture source and turns the answer into a command for the main window. A
 * click stores the choice and accepts the dialog, accepting writes the choice to the ini file, and
 * ChooseCaptureSource then maps it to a command number and sends it. Cancelling goes through
 * reject, so it writes nothing and sends nothing.
 */
#include "audio/RecordDecisionDlg.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/Messages.h"
#include "engine/services/ShellService.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <string>

namespace vistrel {

namespace {
    QString Id(int id) { return QString::number(id); }
    constexpr const char* kNoVideoCapture = "No video capture device on this system";
}

// An unknown choice gives 0, which ChooseCaptureSource reads as "send nothing".
int32_t CaptureCommandOf(int32_t choice)
{
    switch (choice) {
    case kCaptureVideo:
        return 33697;
    case kCaptureDv:
        return 33575;
    case kCaptureOtherVideo:
        return 33533;
    case kCaptureAudio:
        return 33315;
    default:
        return 0;
    }
}

CRecordDecisionDlg::CRecordDecisionDlg(QWidget* parent)
    : CMyBeautyDialog(kRecordDecisionTemplate, parent)
{
    setWindowTitle(QStringLiteral("Choose a capture device"));
    ApplySkinnedDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);
    layout->addWidget(new QLabel(QStringLiteral("Click to choose your capture source:"), this));

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    // Each row fills one grid column with caption, button and text, so the order of the rows is
    // the order in the window.
    const struct {
        int button;
        const char* buttonText;
        int caption;
        const char* captionText;
        int text;
        long message;
        int32_t choice;
    } sources[3] = {
        { kDecisionDv, "DV / 1394", kDecisionDvCaption, "DV Capture", kDecisionDvText, 2280, kCaptureDv },
        { kDecisionVideo, "Video Capture", kDecisionVideoCaption, "Video Capture", kDecisionVideoText, 2281,
            kCaptureVideo },
        { kDecisionAudio, "Audio Capture", kDecisionAudioCaption, "Audio Capture", kDecisionAudioText, 2283,
            kCaptureAudio },
    };
    QFont captionFont(QStringLiteral("Arial"));
    captionFont.setPixelSize(16);
    for (int i = 0; i < 3; ++i) {
        auto* caption = new QLabel(QString::fromUtf8(sources[i].captionText), this);
        caption->setObjectName(Id(sources[i].caption));
        caption->setFont(captionFont);
        caption->setAlignment(Qt::AlignCenter);
        grid->addWidget(caption, 0, i);
        auto* button = new QPushButton(QString::fromUtf8(sources[i].buttonText), this);
        button->setObjectName(Id(sources[i].button));
        button->setMinimumSize(150, 110);
        // Qt may make an auto-default button the dialog's default, and Enter would then pick a
        // capture source unasked.
        button->setAutoDefault(false);
        grid->addWidget(button, 1, i);
        auto* text = new QLabel(QString::fromStdString(TableText(sources[i].message)), this);
        text->setObjectName(Id(sources[i].text));
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        text->setMinimumHeight(60);
        grid->addWidget(text, 2, i);
        if (sources[i].choice != kCaptureAudio) {
            // No video or DV capture layer exists here.
            button->setEnabled(false);
            button->setToolTip(QString::fromUtf8(kNoVideoCapture));
            text->setEnabled(false);
        }
        // The choice is captured by value because the table is local to the constructor and is
        // gone when the click comes.
        connect(button, &QPushButton::clicked, this, [this, choice = sources[i].choice] { Choose(choice); });
    }
    layout->addLayout(grid);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(Id(2));
    cancel->setMinimumWidth(88);
    row->addWidget(cancel);
    layout->addLayout(row);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Finds a control by its number, which the constructor stored as the object name in decimal. The
// result is null when no child has that name.
QWidget* CRecordDecisionDlg::Control(int id) const { return findChild<QWidget*>(Id(id)); }

// The choice must be stored before accept(), which writes m_choice to the ini file.
void CRecordDecisionDlg::Choose(int32_t choice)
{
    m_choice = choice;
    accept();
}

void CRecordDecisionDlg::accept()
{
    std::string const ini = ProgramIniPath().string();
    // The number itself is written as text, so audio is stored as "8".
    win::WritePrivateProfileString("AudioVideo Record", "RecMode", std::to_string(m_choice).c_str(), ini.c_str());
    CMyBeautyDialog::accept();
}

void ChooseCaptureSource(ProjektInfo* project)
{
    int32_t command = 0;
    {
        // The inner block destroys the dialog before the command goes out, so its window is gone
        // when the capture command runs.
        CRecordDecisionDlg dialog(nullptr);
        if (RunDialog(dialog) == QDialog::Accepted)
            command = CaptureCommandOf(dialog.Choice());
    }
    // Still 0 after a cancel.
    if (command)
        Shell().SendViewCommand(project, command);
}

} // namespace vistrel
