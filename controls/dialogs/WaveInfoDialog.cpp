/*
 * Gathers the texts known about a media file or a loaded project and shows them as rows of labels
 * in a modal dialog. ShowFileInformation drives it: CollectFileInformation fills a
 * FileInformation, the constructor copies its texts into labels, and then either the installed
 * runner or exec runs the dialog. The runner is shared by the whole process and goes before exec.
 */
#include "controls/dialogs/WaveInfoDialog.h"

#include "controls/dialogs/DialogLook.h"
#include "engine/core/FileIO.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/wave/WaveMetadata.h"
#include "platform/ui/QtRequesters.h"

#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>

namespace vistrel {

namespace {

    // A function-local static is built on the first call, so the runner exists whichever function
    // asks for it first. It stays empty until one is installed.
    WaveInfoRunner& InstalledRunner()
    {
        static WaveInfoRunner runner;
        return runner;
    }

    void DashWhenEmpty(std::string& text)
    {
        if (text.empty())
            text = "---";
    }

} // namespace

// An empty function (or nullptr) takes the runner away again and brings back the modal exec.
void SetWaveInfoRunner(WaveInfoRunner runner) { InstalledRunner() = std::move(runner); }

FileInformation CollectFileInformation(const ProjektInfo* project, const std::string& path)
{
    FileInformation info;
    info.fileName = path;
    if (project) {
        info.comment = project->infoTexts[kInfoComment];
        info.copyright = project->infoTexts[kInfoCopyright];
        info.software = project->infoTexts[kInfoSoftware];
        info.key = project->loopKeyText;
        // The cast drops the fraction, so a loop tempo of 120.7 shows as "120".
        info.tempo = std::to_string(long(project->loopDescription.tempo));
    } else {
        std::string openPath = path;
        if (win::HMMIO file = MioOpen(openPath, win::MMIO_READ, true)) {
            WaveFileInfo wave;
            if (ReadWaveInfo(wave, file, path.c_str())) {
                info.audioFormat = wave.formatText;
                info.copyright = wave.copyright;
                info.software = wave.software;
                info.key = wave.key;
                info.tempo = wave.tempoText;
                info.mediaLength = wave.lengthText;
                // The file's name text is what the dialog shows as comment.
                info.comment = wave.name;
                info.name.clear();
            }
            // The file is closed whether or not its texts could be read; after a failed read they
            // stay empty and become dashes below.
            MioClose(file);
        }
    }
    // Media length and audio format get no dashes: for a loaded project, or an unreadable file,
    // their rows stay blank.
    DashWhenEmpty(info.key);
    DashWhenEmpty(info.tempo);
    DashWhenEmpty(info.copyright);
    DashWhenEmpty(info.software);
    return info;
}

CWaveInfo::CWaveInfo(const FileInformation& info, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("File information"));
    ApplyPlainDialogLook(*this);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 12, 16, 16);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    struct Row {
        const char* caption;
        int id;
        // Refers to the caller's string, which only has to last through the constructor, because
        // each label makes its own QString.
        const std::string& text;
    };
    Row const rows[] = {
        { "File name :", 253, info.fileName },
        { "Media length :", 930, info.mediaLength },
        { "Audio format :", 391, info.audioFormat },
        { "Tempo :", 160, info.tempo },
        { "Key :", 161, info.key },
        { "Comment :", 257, info.comment },
        { "Software :", 256, info.software },
        { "Copyright :", 254, info.copyright },
    };
    int row = 0;
    for (const Row& r : rows) {
        auto* caption = new QLabel(QString::fromUtf8(r.caption), this);
        caption->setAlignment(Qt::AlignRight | Qt::AlignTop);
        auto* value = new QLabel(QString::fromStdString(r.text), this);
        value->setObjectName(QString::number(r.id));
        value->setWordWrap(true);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        grid->addWidget(caption, row, 0);
        // The tempo shares its cell with the unit; the stretch behind them keeps "BPM" next to the
        // number.
        if (r.id == 160) {
            auto* line = new QHBoxLayout;
            line->addWidget(value);
            line->addWidget(new QLabel(QStringLiteral("BPM"), this));
            line->addStretch();
            grid->addLayout(line, row, 1);
        } else {
            grid->addWidget(value, row, 1);
        }
        ++row;
    }
    // Belongs to no grid row and stays hidden, but the text can still be found by its object name.
    auto* name = new QLabel(QString::fromStdString(info.name), this);
    name->setObjectName(QStringLiteral("252"));
    name->hide();
    grid->setColumnStretch(1, 1);
    setMinimumWidth(380);
}

void CWaveInfo::mouseReleaseEvent(QMouseEvent* event)
{
    QDialog::mouseReleaseEvent(event);
    if (event->button() == Qt::RightButton)
        done(QDialog::Accepted);
}

// The texts are collected before it is known whether anything can be shown, so a file that cannot
// be opened is reported even when no dialog follows.
void ShowFileInformation(const ProjektInfo* project, const std::string& path)
{
    CWaveInfo dialog(CollectFileInformation(project, path), nullptr);
    if (const WaveInfoRunner& runner = InstalledRunner())
        runner(dialog);
    else if (ui::CanAskUser())
        dialog.exec();
}

} // namespace vistrel
