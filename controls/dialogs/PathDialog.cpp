/*
 * Edits the program's working folders, audio buffers, RAM limit and disc TV norm in one dialog.
 * EditSystemSettings copies the settings into the dialog's public members, ShowMembers puts these
 * into the controls at the first show, accept reads the controls back, and EditSystemSettings
 * stores the members after OK. Some controls bypass that path: the browse buttons, the buffer
 * buttons and the TV norm radios write at once, so Cancel does not undo them. OutputIndex picks
 * which buffer settings are read and written, so it has to be set before the members are filled.
 */
#include "controls/dialogs/PathDialog.h"

#include "controls/dialogs/BrowseForFolder.h"
#include "controls/dialogs/DialogControls.h"
#include "controls/dialogs/DialogFields.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/ProgramSettings.h"
#include "engine/services/AudioService.h"
#include "engine/services/PublishingService.h"
#include "imaging/ProcessorFeatures.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace vistrel {

namespace {

    constexpr int32_t kDirectSoundOutput = 0x20; // Flags2
    // Upper limit for typed buffer sizes in accept. The doubling test in ChangeBuffer uses half of
    // it, 0x20000, so the buttons stop at the same limit; change both together.
    constexpr int kLargestBuffer = 0x40000;

    // The buffer edits and their "-" and "+" buttons.
    struct BufferRow {
        int edit, minus, plus;
        const char* label;
    };
    // The position in this table is the `which` of ChangeBuffer: 0 multitrack, 1 preview, 2 buffer
    // count. Reordering the rows without changing that method would make the buttons step the
    // wrong value.
    constexpr BufferRow kBufferRows[] = {
        { 118, 127, 128, "Multitrack audio buffer :" },
        { 115, 125, 126, "Preview audio buffer :" },
        { 122, 136, 137, "Number of buffers :" },
    };

    // Returns a reference, so the same call reads the setting and, on the left of an assignment,
    // stores it. The index is the dialog's OutputIndex.
    int32_t& MultitrackSetting(int index)
    {
        return index ? Settings().StudioBufferDirectSound : Settings().StudioBuffer;
    }
    int32_t& PreviewSetting(int index) { return index ? Settings().TestBuffer2 : Settings().TestBuffer1; }

    QString PathQ(const std::string& text) { return QString::fromStdString(text); }

    // The norm chosen for discs: kept in Flags3 at once and given to the
    // open disc project.
    void ChooseTVNorm(bool ntsc)
    {
        constexpr int32_t kFlags3NTSC = 0x1000, kFlags3PAL = 0x2000;
        // Both bits are cleared before one is set, so the two norms exclude each other while the
        // other bits stay: 0x2005 with `ntsc` true becomes 0x1005.
        Settings().Flags3 = (Settings().Flags3 & ~(kFlags3NTSC | kFlags3PAL)) | (ntsc ? kFlags3NTSC : kFlags3PAL);
        Publishing().SetDiscTVNorm();
    }

} // namespace

// Builds and connects the controls; their values come later from ShowMembers. The other methods
// find the controls by the numeric ids given here, so an id has to match in both places.
CPathDialog::CPathDialog(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("System settings"));
    ApplyPlainDialogLook(*this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(10);

    auto* folders = new QGroupBox(QStringLiteral("Folders"), this);
    auto* folderGrid = new QGridLayout(folders);
    struct FolderRow {
        int label, edit, browse;
        const char* text;
    };
    // Row order only sets the place in the grid, since the browse buttons are connected below by
    // id.
    constexpr FolderRow kFolderRows[] = {
        { 1101, 101, 129, "Import :" },
        { 1104, 104, 130, "Temporary 1 :" },
        { 1109, 109, 138, "Temporary 2 :" },
        { 1108, 108, 132, "Slideshows :" },
    };
    int row = 0;
    for (const FolderRow& f : kFolderRows) {
        folderGrid->addWidget(MakeLabel(*this, f.label, QString::fromUtf8(f.text)), row, 0);
        QLineEdit* edit = MakeEdit(*this, f.edit);
        edit->setMinimumWidth(300);
        folderGrid->addWidget(edit, row, 1);
        QPushButton* browse = MakeButton(*this, f.browse, QStringLiteral("?"));
        browse->setFixedWidth(28);
        folderGrid->addWidget(browse, row, 2);
        ++row;
    }
    layout->addWidget(folders);
    connect(ControlById<QPushButton>(*this, 129), &QPushButton::clicked, this,
        [this] { Browse(101, 1878, Settings().ImportDirectory1); });
    connect(ControlById<QPushButton>(*this, 130), &QPushButton::clicked, this,
        [this] { Browse(104, 1874, Settings().HDDirectory); });
    connect(ControlById<QPushButton>(*this, 138), &QPushButton::clicked, this,
        [this] { Browse(109, 1874, Settings().AltHDDirectory); });
    connect(ControlById<QPushButton>(*this, 132), &QPushButton::clicked, this,
        [this] { Browse(108, 1877, Settings().CaptureDirectory); });

    auto* audio = new QGroupBox(QStringLiteral("Audio"), this);
    auto* audioGrid = new QGridLayout(audio);
    row = 0;
    for (const BufferRow& b : kBufferRows) {
        audioGrid->addWidget(new QLabel(QString::fromUtf8(b.label), this), row, 0);
        QLineEdit* edit = MakeEdit(*this, b.edit, true);
        edit->setAlignment(Qt::AlignRight);
        audioGrid->addWidget(edit, row, 1);
        QPushButton* minus = MakeButton(*this, b.minus, QStringLiteral("-"));
        QPushButton* plus = MakeButton(*this, b.plus, QStringLiteral("+"));
        minus->setFixedWidth(28);
        plus->setFixedWidth(28);
        audioGrid->addWidget(minus, row, 2);
        audioGrid->addWidget(plus, row, 3);
        // The lambdas need a copy, because `row` goes on counting and is gone once the constructor
        // returns.
        int const which = row;
        connect(minus, &QPushButton::clicked, this, [this, which] { ChangeBuffer(which, false); });
        connect(plus, &QPushButton::clicked, this, [this, which] { ChangeBuffer(which, true); });
        ++row;
    }
    audioGrid->addWidget(new QLabel(QStringLiteral("Use RAM for wave files smaller than"), this), row, 0);
    QLineEdit* ram = MakeEdit(*this, 106);
    ram->setAlignment(Qt::AlignRight);
    audioGrid->addWidget(ram, row, 1);
    audioGrid->addWidget(new QLabel(QStringLiteral("kByte"), this), row, 2, 1, 2);
    layout->addWidget(audio);

    // Controls of the settings the program no longer offers, kept hidden.
    for (auto [id, text] : { std::pair { 290, "44 kHz" }, { 291, "22 kHz" }, { 296, "Stereo" }, { 297, "Mono" } })
        MakeRadio(*this, id, QString::fromUtf8(text))->hide();
    MakeCheckBox(*this, 292, QStringLiteral("Synchronization"))->hide();

    // The TV norm of video discs.
    auto* norm = new QGroupBox(QStringLiteral("TV norm for video discs"), this);
    auto* normRow = new QHBoxLayout(norm);
    for (auto [id, text] : { std::pair { 1237, "PAL" }, { 1236, "NTSC" } }) {
        QRadioButton* radio = MakeRadio(*this, id, QString::fromUtf8(text));
        normRow->addWidget(radio);
        // `id = id` makes a plain copy, as a structured binding can't be captured directly before
        // C++20.
        connect(radio, &QRadioButton::clicked, this, [this, id = id] {
            SetChecked(*this, id == 1236 ? 1237 : 1236, false);
            SetChecked(*this, id, true);
            ChooseTVNorm(id == 1236);
        });
    }
    normRow->addStretch(1);
    layout->addWidget(norm);

    QCheckBox* sse = MakeCheckBox(*this, 483, QString::fromUtf8("Pentium ® III / Pentium ® 4 optimization"));
    layout->addWidget(sse);
    connect(sse, &QCheckBox::clicked, this, [](bool checked) { SetFastPathOption(TheProcessorFeatures(), checked); });

    QPushButton* help = MakeButton(*this, 57670, QStringLiteral("&Help"));
    help->setEnabled(false);
    DialogButtonRow const buttons = AddOkCancelRow(*this, *layout, { help });
    connect(buttons.ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(buttons.cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void CPathDialog::ShowMembers()
{
    ControlById<QLineEdit>(*this, 101)->setText(PathQ(ImportFolder));
    ControlById<QLineEdit>(*this, 104)->setText(PathQ(TempFolder1));
    ControlById<QLineEdit>(*this, 109)->setText(PathQ(TempFolder2));
    ControlById<QLineEdit>(*this, 108)->setText(PathQ(SlideshowFolder));
    ControlById<QLineEdit>(*this, 118)->setText(QString::number(MultitrackBuffer));
    ControlById<QLineEdit>(*this, 115)->setText(QString::number(PreviewBuffer));
    ControlById<QLineEdit>(*this, 122)->setText(QString::number(BufferCount));
    ControlById<QLineEdit>(*this, 106)->setText(QString::number(RamLimitKB));
    EnableControl(*this, 292, false);
    const ProcessorFeatures& features = TheProcessorFeatures();
    EnableControl(*this, 483, FastPathOptionAvailable(features));
    SetChecked(*this, 483, FastPathOptionChecked(features));
    // Any norm other than 1 shows as PAL, so one of the two radios is set in either case.
    bool const ntsc = Publishing().DefaultTVNorm() == 1;
    SetChecked(*this, 1236, ntsc);
    SetChecked(*this, 1237, !ntsc);
}

void CPathDialog::showEvent(QShowEvent* event)
{
    // Only the first show fills the controls; filling them again later would overwrite typed text
    // with the members' values.
    if (!m_shown) {
        m_shown = true;
        ShowMembers();
        CentreOnMainWindow(*this);
    }
    QDialog::showEvent(event);
}

void CPathDialog::Browse(int editId, uint32_t titleId, std::string& setting)
{
    // Works on a copy, so the setting keeps its old value when BrowseForFolder returns false. The
    // folder member isn't updated; accept picks the new folder up from the edit.
    std::string folder = setting;
    if (!BrowseForFolder(titleId, folder))
        return;
    setting = folder;
    ControlById<QLineEdit>(*this, editId)->setText(PathQ(folder));
}

void CPathDialog::ChangeBuffer(int which, bool up)
{
    int* member = which == 0 ? &MultitrackBuffer : which == 1 ? &PreviewBuffer : &BufferCount;
    if (which < 2) {
        // Sizes move by doubling and halving: 4096 goes up to 8192 or down to 2048. The largest
        // start for doubling is 0x20000, giving 0x40000, and the smallest for halving is 128,
        // giving 64. Beyond these limits the method returns with member, setting and edit
        // unchanged.
        if (up && *member <= 0x20000)
            *member *= 2;
        else if (!up && *member >= 128)
            *member /= 2;
        else
            return;
        (which == 0 ? MultitrackSetting(OutputIndex) : PreviewSetting(OutputIndex)) = *member;
    } else {
        // The buttons move the count by one within 2 to 9: 8 still goes up to 9, and 3 still goes
        // down to 2. The check in accept also takes 1, which the "-" button doesn't reach.
        if (up && *member <= 8)
            ++*member;
        else if (!up && *member >= 3)
            --*member;
        else
            return;
        Settings().PlayBufferNumber = *member;
    }
    ControlById<QLineEdit>(*this, kBufferRows[which].edit)->setText(QString::number(*member));
}

void CPathDialog::accept()
{
    int multitrack = 0, preview = 0, count = 0;
    QString const caption = windowTitle();
    // The checks stop at the first field that fails, and the return skips QDialog::accept, so the
    // dialog stays open. The results go to locals first, so a bad third field leaves all members
    // as they were.
    if (!CheckIntegerField(ControlById<QLineEdit>(*this, 118), 20, kLargestBuffer, caption, multitrack)
        || !CheckIntegerField(ControlById<QLineEdit>(*this, 115), 20, kLargestBuffer, caption, preview)
        || !CheckIntegerField(ControlById<QLineEdit>(*this, 122), 1, 9, caption, count))
        return;
    MultitrackBuffer = multitrack;
    PreviewBuffer = preview;
    BufferCount = count;
    // toInt gives 0 for text that is not a number, so an empty limit is taken as 0 rather than
    // refused.
    RamLimitKB = ControlById<QLineEdit>(*this, 106)->text().trimmed().toInt();
    ImportFolder = ControlById<QLineEdit>(*this, 101)->text().toStdString();
    TempFolder1 = ControlById<QLineEdit>(*this, 104)->text().toStdString();
    TempFolder2 = ControlById<QLineEdit>(*this, 109)->text().toStdString();
    SlideshowFolder = ControlById<QLineEdit>(*this, 108)->text().toStdString();
    QDialog::accept();
}

void EditSystemSettings()
{
    ProgramSettings& s = Settings();
    CPathDialog dialog(nullptr);
    dialog.OutputIndex = (s.Flags2 & kDirectSoundOutput) ? 1 : 0;
    dialog.ImportFolder = s.ImportDirectory1;
    dialog.TempFolder1 = s.HDDirectory;
    dialog.TempFolder2 = s.AltHDDirectory;
    dialog.SlideshowFolder = s.CaptureDirectory;
    dialog.MultitrackBuffer = MultitrackSetting(dialog.OutputIndex);
    dialog.PreviewBuffer = PreviewSetting(dialog.OutputIndex);
    dialog.BufferCount = s.PlayBufferNumber;
    // Whole kilobytes only: 1536 bytes show as 1, and OK then stores 1024.
    dialog.RamLimitKB = s.MaxWaveLen / 1024;
    Audio().StopPlayback();
    if (RunDialog(dialog) != QDialog::Accepted)
        return;
    s.ImportDirectory1 = dialog.ImportFolder;
    s.HDDirectory = dialog.TempFolder1;
    s.AltHDDirectory = dialog.TempFolder2;
    s.CaptureDirectory = dialog.SlideshowFolder;
    MultitrackSetting(dialog.OutputIndex) = dialog.MultitrackBuffer;
    PreviewSetting(dialog.OutputIndex) = dialog.PreviewBuffer;
    s.PlayBufferNumber = dialog.BufferCount;
    s.MaxWaveLen = int32_t(int64_t(dialog.RamLimitKB) * 1024);
    // Applied last, over the count just stored: 4 becomes 1 with DirectSound, and 1 becomes 2
    // without it. Counts of 2 to 9 without DirectSound stay as entered.
    if (dialog.OutputIndex == 1 && s.PlayBufferNumber > 1)
        s.PlayBufferNumber = 1;
    else if (dialog.OutputIndex == 0 && s.PlayBufferNumber < 2)
        s.PlayBufferNumber = 2;
}

} // namespace vistrel
