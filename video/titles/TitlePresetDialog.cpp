/*
 * Asks for a file and a description and saves a title's look as a preset under them.
 * SaveTitleAsPresetWithDialog first copies the title into a local preset, then runs
 * CTitlePresetDlg, and writes and lists the result only after OK. The dialog keeps its widgets
 * apart from the plain values behind its getters: TakeValues copies the one to the other and
 * accept trims the copies, so the getters hold the final values once the dialog was accepted.
 */
#include "video/titles/TitlePresetDialog.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "platform/ui/Requesters.h"
#include "video/titles/ShippedTitles.h"
#include "video/titles/TitlePresetList.h"
#include "video/titles/TitleRecord.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace vistrel {

namespace {

    std::string Trimmed(const QString& text) { return text.trimmed().toStdString(); }

} // namespace

CTitlePresetDlg::CTitlePresetDlg(QWidget* parent, const std::string& fileName, const std::string& description)
    : QDialog(parent)
{
    setObjectName("889");
    setWindowTitle(tr("Title preset"));
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(tr("File name:"), this), 0, 0);
    m_file = new QLineEdit(QString::fromStdString(fileName), this);
    m_file->setObjectName("951");
    m_file->setMinimumWidth(320);
    grid->addWidget(m_file, 0, 1);
    auto* browse = new QPushButton(tr("..."), this);
    browse->setObjectName("113");
    browse->setAutoDefault(false);
    grid->addWidget(browse, 0, 2);
    grid->addWidget(new QLabel(tr("Description:"), this), 1, 0);
    m_descriptionEdit = new QLineEdit(QString::fromStdString(description), this);
    m_descriptionEdit->setObjectName("807");
    grid->addWidget(m_descriptionEdit, 1, 1, 1, 2);
    m_withoutTextBox = new QCheckBox(tr("Save without text"), this);
    m_withoutTextBox->setObjectName("1003");
    grid->addWidget(m_withoutTextBox, 2, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName("1");
    ok->setDefault(true);
    auto* cancel = new QPushButton(tr("Cancel"), this);
    cancel->setObjectName("2");
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    grid->addLayout(buttons, 3, 0, 1, 3);
    connect(ok, &QPushButton::clicked, this, &CTitlePresetDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CTitlePresetDlg::Browse);
    ApplyPlainDialogLook(*this);
    m_descriptionEdit->setFocus();
}

void CTitlePresetDlg::TakeValues()
{
    m_fileName = m_file->text().toStdString();
    m_description = m_descriptionEdit->text().toStdString();
    m_withoutText = m_withoutTextBox->isChecked();
}

// Closes the dialog only when both values are non-empty after trimming. The trimmed copies stay in
// the members for the getters; the fields keep what was typed.
void CTitlePresetDlg::accept()
{
    TakeValues();
    m_fileName = Trimmed(QString::fromStdString(m_fileName));
    if (m_fileName.empty()) {
        // Browse puts a choice into the field, not into m_fileName, so it counts from the next OK.
        Browse();
        return;
    }
    m_description = Trimmed(QString::fromStdString(m_description));
    if (m_description.empty()) {
        ui::ShowMessageBox("Please insert a description", "", ui::MB_OK);
        // The spaces trim to nothing, so another OK without typing asks again; being selected,
        // they are replaced by the first key typed.
        m_descriptionEdit->setText("     ");
        m_descriptionEdit->selectAll();
        m_descriptionEdit->setFocus();
        return;
    }
    QDialog::accept();
}

void CTitlePresetDlg::Browse()
{
    // The folder and name proposed below come from m_fileName, which is empty until the field has
    // been copied once.
    TakeValues();
    ui::FileDialogRequest request;
    request.title = "Save file as ...";
    request.filter = "Title preset files|*.tpt||";
    request.open = false;
    std::filesystem::path const current(m_fileName);
    request.folder = current.parent_path().string();
    request.fileName = current.filename().string().substr(0, 256);
    if (ui::ShowFileDialog(request) && !request.chosenPaths.empty()) {
        std::string chosen = request.chosenPaths.front();
        // A chosen "look" becomes "look.tpt", while "look.old" keeps its own extension.
        if (std::filesystem::path(chosen).extension().empty())
            chosen += ".tpt";
        m_file->setText(QString::fromStdString(chosen));
    }
    m_descriptionEdit->setFocus();
}

int32_t SaveTitleAsPresetWithDialog(const PlayListEntry* object, CTitlePreset* preset, QWidget* parent)
{
    // An object without a title record fails here, before the dialog is shown.
    CTitlePreset n;
    if (!SaveTitleAsPreset(object, &n))
        return 0;
    std::string const fileName
        = preset && !preset->path.empty() ? preset->path : (std::filesystem::path(TitleFolder()) / "TITLE.TPT").string();
    CTitlePresetDlg dialog(parent, fileName, preset ? preset->description : std::string());
    if (RunDialog(dialog) != QDialog::Accepted)
        return 0;
    n.description = dialog.Description();
    n.path = dialog.FileName();
    // Only the copy loses its text; the title object keeps its own.
    if (dialog.WithoutText())
        n.text.clear();
    // The path must be in place by now, because AddTitlePresetToList writes to the path held in
    // the preset it is given.
    if (preset) {
        *preset = n;
        return AddTitlePresetToList(*preset);
    }
    return AddTitlePresetToList(n);
}

} // namespace vistrel
