/*
 * Asks for a file name with Qt's own file dialog, extended by a description row, and returns the
 * answer through the caller's strings. RunFileDialogEx fills the dialog, sets its flags and calls
 * Prepare to add the row, then lets a runner, the user or the requester backend answer. Each
 * change of the name field looks up the description stored in the named file, and closing the
 * dialog copies the edit's text into descriptionText. After an accepted answer RunFileDialogEx
 * hands that text back and keeps the file type index for the next dialog.
 */
#include "controls/dialogs/FileDialogEx.h"

#include "controls/dialogs/DialogLook.h"
#include "engine/core/Messages.h"
#include "engine/core/Paths.h"
#include "engine/wave/WaveMetadata.h"
#include "platform/Text.h"
#include "platform/ui/RequesterRules.h"
#include "platform/ui/QtRequesters.h"
#include "platform/ui/Requesters.h"
#include "resources/StringTable.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

#include <vector>

namespace vistrel {

namespace {

    constexpr int kDescriptionLabelId = 1281;
    constexpr int kDescriptionEditId = 1282;
    constexpr long kDescriptionLabelText = 106;
    constexpr long kEmptyDescriptionQuestion = 58;
    constexpr long kYesButton = 2054;
    constexpr long kNoButton = 2446;

    // Shared by all dialogs run through RunFileDialogEx, whatever their filters, so the index may
    // exceed the number of types in the next one; SetFilterIndex passes it through
    // ClampFilterIndex before using it.
    int s_lastFilterIndex = 0;

    /// The read-only check box stays hidden (the dialog never has one).
    constexpr uint32_t kHideReadOnly = 0x4;

    CRudFileDialogEx::Runner& FileInstalledRunner()
    {
        // Built on first use, so a runner can be installed even during static initialisation. An
        // empty function means that none is installed, which is what RunFileDialogEx tests.
        static CRudFileDialogEx::Runner runner;
        return runner;
    }

    std::string TrimRight(std::string text)
    {
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
            text.pop_back();
        return text;
    }

    // The fields of a "Description|patterns|...||" filter, in order.
    std::vector<std::string> FilterFields(const std::string& filter)
    {
        std::vector<std::string> fields;
        size_t start = 0;
        while (start < filter.size()) {
            size_t const bar = filter.find('|', start);
            std::string field = filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
            // An empty field ends the list, which is how the closing "||" is recognised:
            // "Wave|*.wav|All|*.*||" gives four fields, descriptions at 0 and 2, patterns at 1 and
            // 3.
            if (field.empty())
                break;
            fields.push_back(std::move(field));
            if (bar == std::string::npos)
                break;
            start = bar + 1;
        }
        return fields;
    }

    // The title id alone decides between opening and saving in AskFileName, so the id of a new
    // open title has to be added here or its dialog becomes a save dialog.
    bool IsAskFileNameOpenTitle(long id)
    {
        switch (id) {
        case 0: case 47: case 197: case 304: case 1852: case 1853: case 1854: case 1855: case 1866: case 1868:
        case 1870: case 1935:
            return true;
        default:
            return false;
        }
    }

    std::string Text(long id) { return id >= 0 ? res::LoadString(uint32_t(id)).value_or("") : std::string(); }

} // namespace

CRudFileDialogEx::CRudFileDialogEx(
    bool open, const std::string& fileName, uint32_t flags, const std::string& filter, QWidget* parent)
    : QFileDialog(parent)
    , m_open(open)
    , m_filter(filter)
{
    // The name field, the type box and the grid that Prepare extends are widgets of Qt's own
    // dialog; a native dialog would not offer them, and the row could not be added.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    setLabelText(QFileDialog::Accept, QStringLiteral("OK"));
    QStringList filters;
    for (const ui::FileFilterEntry& entry : ui::ParseFileFilter(filter))
        filters << QString::fromStdString(ui::QtNameFilter(entry));
    if (!filters.isEmpty())
        setNameFilters(filters);
    m_initialName = fileName;
    SetFlags(flags);
    ApplyPlainDialogLook(*this);
}

void CRudFileDialogEx::SetRunner(Runner runner) { FileInstalledRunner() = std::move(runner); }

void CRudFileDialogEx::SetFlags(uint32_t flags)
{
    m_flags = flags;
    // Multiple selection is tested first because ExistingFiles also demands existing files. A save
    // dialog ignores both flags, since it must accept a name that does not exist yet.
    if (m_open && (flags & ui::OFN_ALLOWMULTISELECT))
        setFileMode(QFileDialog::ExistingFiles);
    else if (m_open && (flags & ui::OFN_FILEMUSTEXIST))
        setFileMode(QFileDialog::ExistingFile);
    else
        setFileMode(QFileDialog::AnyFile);
    setOption(QFileDialog::DontConfirmOverwrite, m_open || !(flags & ui::OFN_OVERWRITEPROMPT));
}

int CRudFileDialogEx::FilterIndex() const
{
    qsizetype const index = nameFilters().indexOf(selectedNameFilter());
    return index < 0 ? 0 : int(index) + 1;
}

void CRudFileDialogEx::SetFilterIndex(int index)
{
    QStringList const filters = nameFilters();
    if (!filters.isEmpty())
        selectNameFilter(filters[ui::ClampFilterIndex(index, int(filters.size())) - 1]);
}

// RunFileDialogEx calls this before Prepare connects textChanged, so the proposed name does not
// start a lookup that could replace the caller's description.
void CRudFileDialogEx::SelectInitialName()
{
    // Into the name field only: a selection made with selectFile would stay
    // the dialog's answer even after the user typed another name.
    if (!m_initialName.empty())
        if (QLineEdit* nameEdit = FileNameEdit())
            nameEdit->setText(QString::fromStdString(m_initialName));
}

bool CRudFileDialogEx::HasExtraControls() const { return m_open || (m_flags & kFileDialogDescription); }

QLineEdit* CRudFileDialogEx::FileNameEdit() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

// Takes effect once, and m_prepared is set even when no row is built. The flags, labelText and
// descriptionText must therefore be in place before the first call; later changes to them do not
// reach the row.
void CRudFileDialogEx::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (!HasExtraControls())
        return;
    auto* grid = qobject_cast<QGridLayout*>(layout());
    QLineEdit* nameEdit = FileNameEdit();
    if (!grid || !nameEdit)
        return;
    // rowCount is the first row below the existing ones; the edit then spans from column 1 to the
    // last column.
    int const row = grid->rowCount();
    m_label = new QLabel(QString::fromStdString(labelText), this);
    m_label->setObjectName(QString::number(kDescriptionLabelId));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QString::number(kDescriptionEditId));
    m_edit->setFont(nameEdit->font());
    if (!m_open)
        m_edit->setText(QString::fromStdString(descriptionText));
    grid->addWidget(m_label, row, 0);
    grid->addWidget(m_edit, row, 1, 1, grid->columnCount() - 1);
    // In the tab order right after the file-type box.
    if (auto* types = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        setTabOrder(types, m_edit);
    connect(nameEdit, &QLineEdit::textChanged, this, [this] { OnHostFileNameChange(); });
}

std::string CRudFileDialogEx::GetPathName() const
{
    QLineEdit* nameEdit = FileNameEdit();
    if (!nameEdit)
        return std::string();
    std::string const typed = nameEdit->text().trimmed().toStdString();
    if (typed.empty())
        return std::string();
    if (typed[0] == '/')
        return typed;
    std::string folder = directory().absolutePath().toStdString();
    // Adds the separator only where it is lacking: "/music" and "a.wav" give "/music/a.wav", the
    // root "/" gives "/a.wav".
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder + typed;
}

void CRudFileDialogEx::GetFilterExtension(std::string& buffer) const
{
    std::vector<std::string> const fields = FilterFields(m_filter);
    int const n = FilterIndex() <= 1 ? 1 : FilterIndex();
    // Descriptions and patterns alternate, so type n has its pattern at (n - 1) * 2 + 1: type 2
    // reads field 3. An index of 0 was raised to 1 above.
    size_t const patternField = size_t(n - 1) * 2 + 1;
    if (patternField >= fields.size())
        return;
    std::string_view pattern = fields[patternField];
    if (pattern.starts_with('*'))
        pattern.remove_prefix(1);
    if (pattern.starts_with('.'))
        pattern.remove_prefix(1);
    if (pattern.empty())
        return;
    // Only the first of several patterns counts: "*.wav;*.aif" has become "wav;*.aif" by here, is
    // cut to "wav" and gives ".wav".
    pattern = pattern.substr(0, pattern.find(';'));
    if (pattern.starts_with('*'))
        buffer = "." + m_defaultExtension;
    else
        buffer = "." + std::string(pattern);
}

void CRudFileDialogEx::OnHostFileNameChange()
{
    if (!m_edit || !FileNameEdit())
        return;
    std::string path = GetPathName();
    if (path.empty())
        return;
    std::string const name = GetFileNameOfPath(path);
    // The dot is sought in the name alone, so one in a folder does not count: with the type
    // "*.wav", "/a.b/take" is looked up as "/a.b/take.wav".
    if (name.find('.') == std::string::npos) {
        std::string extension;
        GetFilterExtension(extension);
        path += extension;
    }
    std::string const text = DecodeFileText(ReadTextChunk(path, win::MakeFourCC("ISBJ")));
    // Without a stored description the edit keeps its text, so what the user has typed survives
    // the choice of a new name. A description that is found replaces it.
    if (text.empty())
        return;
    m_edit->setText(QString::fromStdString(text));
    m_edit->setCursorPosition(0);
}

// Runs on cancel as well as on OK, because done handles both; RunFileDialogEx returns before
// copying the text out when the dialog was cancelled. Without the row descriptionText keeps the
// value it was given.
void CRudFileDialogEx::OnHostDestroy()
{
    if (!m_edit)
        return;
    descriptionText = TrimRight(m_edit->text().toStdString());
}

bool CRudFileDialogEx::OnFileNameOK()
{
    if (m_open || !(m_flags & kFileDialogDescription) || !m_edit)
        return true;
    if (!TrimRight(m_edit->text().toStdString()).empty())
        return true;
    // Any answer other than 1 keeps the dialog open, so the user can still enter a description.
    return TwoRequesterId(kEmptyDescriptionQuestion, kYesButton, kNoButton) == 1;
}

void CRudFileDialogEx::accept()
{
    // Only a typed name is asked about; opening a folder is no choice yet.
    std::string const path = GetPathName();
    if (!path.empty() && !QDir(QString::fromStdString(path)).exists() && !OnFileNameOK())
        return;
    // Qt's own checks, including the overwrite question of a save dialog, come after the question
    // about the description.
    QFileDialog::accept();
}

void CRudFileDialogEx::done(int result)
{
    // Must come before the base call, which ends exec and emits the finished signals; whoever
    // reacts to these then finds descriptionText up to date.
    OnHostDestroy();
    QFileDialog::done(result);
}

int LastDescriptionFilterIndex() { return s_lastFilterIndex; }

bool RunFileDialogEx(std::string& out, long titleId, std::string* folder, std::string* fileName, const char* filter,
    bool open, uint32_t extraFlags, std::string* description)
{
    out.clear();
    std::string const filterText = filter ? filter : "";
    std::string const title = Text(titleId);
    CRudFileDialogEx dialog(open, fileName ? *fileName : std::string(), kHideReadOnly, filterText, nullptr);
    // The size test keeps the root "/" from becoming an empty folder name.
    if (folder && !folder->empty() && folder->back() == '/' && folder->size() > 1)
        folder->pop_back();
    if (folder && !folder->empty())
        dialog.setDirectory(QString::fromStdString(*folder));
    dialog.SelectInitialName();
    dialog.setWindowTitle(QString::fromStdString(title));
    dialog.SetFilterIndex(s_lastFilterIndex);
    uint32_t flags = kHideReadOnly | extraFlags;
    // An open dialog gets the row even when the caller passes no description; the text is then
    // shown but not handed back.
    if (open || description) {
        flags |= kFileDialogDescription;
        dialog.labelText = Text(kDescriptionLabelText);
        if (description)
            dialog.descriptionText = *description;
    }
    dialog.SetFlags(flags);
    dialog.Prepare();

    std::string chosen;
    int filterIndex = 0;
    if (const CRudFileDialogEx::Runner& runner = FileInstalledRunner()) {
        if (runner(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().front().toStdString();
        filterIndex = dialog.FilterIndex();
    } else if (ui::CanAskUser()) {
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return false;
        chosen = dialog.selectedFiles().front().toStdString();
        filterIndex = dialog.FilterIndex();
    } else {
        ui::FileDialogRequest request;
        request.title = title;
        request.folder = folder ? *folder : std::string();
        request.fileName = fileName ? *fileName : std::string();
        request.filter = filterText;
        request.open = open;
        request.flags = flags;
        request.filterIndex = s_lastFilterIndex;
        if (!ui::ShowFileDialog(request) || request.chosenPaths.empty())
            return false;
        chosen = request.chosenPaths.front();
        filterIndex = request.filterIndex;
        // No description was shown, so none was typed.
        dialog.descriptionText = description ? *description : std::string();
    }
    s_lastFilterIndex = filterIndex;
    out = chosen;
    if (fileName)
        *fileName = GetFileNameOfPath(chosen);
    if (folder)
        *folder = GetFolderOfPath(chosen);
    if (description)
        *description = dialog.descriptionText;
    return true;
}

bool AskFileName(std::string& out, long titleId, std::string& folder, std::string& fileName, long filterId,
    uint32_t extraFlags, std::string* description)
{
    std::string const filter = Text(filterId);
    return RunFileDialogEx(
        out, titleId, &folder, &fileName, filter.c_str(), IsAskFileNameOpenTitle(titleId), extraFlags, description);
}

} // namespace vistrel
