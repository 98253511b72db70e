/*
 * Shows one folder at a time and lets the user move by the list, by the combo of parent folders or
 * by typing a path. DoModal first calls Prepare, which builds the controls from the texts and
 * options set until then. Moves go through SetCurrentFolder, which refreshes list, combo and edit
 * from m_currentFolder. The edit hands its keys back to the dialog: a typed closing slash can
 * navigate, and Enter runs OnEnter. OnSelectFolder judges the text, collects the selected folders
 * and closes through done.
 */
#include "controls/dialogs/DirDialog.h"

#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/FolderHelpers.h"
#include "platform/ui/Requesters.h"
#include "platform/ui/QtRequesters.h"
#include "platform/ui/RequesterRules.h"

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <fnmatch.h>

namespace vistrel {

namespace {

    // Item data role that marks folders in the list, so OnItemActivated need not ask the disk what
    // an entry is.
    constexpr int kIsFolderRole = Qt::UserRole + 1;

    CDirDialog::Runner& DirInstalledRunner()
    {
        static CDirDialog::Runner runner;
        return runner;
    }

    QString DirQ(const std::string& text) { return QString::fromStdString(text); }

    std::string WithClosingSeparator(std::string folder)
    {
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder;
    }

    // Brings a folder into the form m_currentFolder keeps, with exactly one closing slash, so that
    // an entry name can be appended directly. "/a/b/../c//" becomes "/a/c/", while "/" and empty
    // text give "/". Only the text is worked on; symbolic links are not followed.
    std::string NormalFolder(const std::string& folder)
    {
        std::string normal = std::filesystem::path(folder).lexically_normal().string();
        while (normal.size() > 1 && normal.back() == '/')
            normal.pop_back();
        return WithClosingSeparator(normal);
    }

    // The text as a message names it: a closing separator dropped, except on
    // the short texts that are judged as typed.
    std::string ShownText(const std::string& text)
    {
        // "/ab/" has four characters and becomes "/ab"; "/a/" has three and stays.
        return text.size() > 3 && text.back() == '/' ? text.substr(0, text.size() - 1) : text;
    }

    // Shell patterns compared without regard to case; an empty pattern list matches nothing.
    bool MatchesAny(const std::string& name, const std::vector<std::string>& patterns)
    {
        return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& pattern) {
            return ::fnmatch(pattern.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
        });
    }

} // namespace

// ---------------------------------------------------------------------------

CDirEdit::CDirEdit(CDirDialog& owner, QWidget* parent)
    : QLineEdit(parent)
    , m_owner(owner)
{
    setObjectName(QStringLiteral("1281"));
}

bool CDirEdit::event(QEvent* event)
{
    // The edit wants every key, Tab included.
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // QWidget::event would turn Tab into a focus change before keyPressEvent is reached, so
        // the key is passed on by hand; returning true ends its handling.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void CDirEdit::keyPressEvent(QKeyEvent* event)
{
    int const key = event->key();
    if (event->matches(QKeySequence::Copy)) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Tab with Shift goes backwards just as Backtab does.
        m_owner.FocusNeighbour(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        event->accept();
        return;
    // Escape and Enter are accepted and kept from the base class, because QDialog has its own
    // answers to them: it rejects on Escape and clicks the default button on Enter.
    case Qt::Key_Escape:
        event->accept();
        m_owner.reject();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->accept();
        m_owner.OnEnter();
        return;
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        // A deletion can still navigate, when the shorter text ends in a slash, but must not
        // complete: completion could put the deleted characters straight back.
        QLineEdit::keyPressEvent(event);
        AfterCharacter(false);
        return;
    default:
        break;
    }
    QString const typed = event->text();
    // Arrow keys carry no text and Ctrl combinations at most a control character, so neither
    // starts navigation or completion.
    bool const character = !typed.isEmpty() && typed.at(0).isPrint();
    QLineEdit::keyPressEvent(event);
    if (character)
        AfterCharacter(true);
}

// Follows up an edit in two steps: text with a closing slash that names an existing folder is
// opened, then text still being typed is completed. "//" is left alone until more is typed.
void CDirEdit::AfterCharacter(bool complete)
{
    std::string const current = text().toStdString();
    if (current == "/")
        m_owner.NavigateTo(current);
    else if (current == "//")
        return;
    else if (!current.empty() && current.back() == '/'
        && FolderExists(ResolveFolderText(current, m_owner.CurrentFolder())))
        m_owner.NavigateTo(current);

    // Read again because NavigateTo may have rewritten the edit. Completion adds a tail, so it
    // needs the caret at the end and no selection.
    std::string const now = text().toStdString();
    if (!complete || hasSelectedText() || cursorPosition() != int(text().size()))
        return;
    // The added tail is selected so that the next key typed replaces it. If "/ho" were completed
    // to "/home", from would be 3 and two characters selected. Lengths come from the QString,
    // since selections count its units and not UTF-8 bytes.
    if (std::optional<FolderCompletion> completion = CompleteFolderText(now, m_owner.CurrentFolder())) {
        QString const full = DirQ(completion->text);
        int const from = int(DirQ(now).size());
        setText(full);
        setSelection(from, int(full.size()) - from);
    }
}

// ---------------------------------------------------------------------------

CDirDialog::CDirDialog(std::string startFolder, const char* filters, uint32_t options, QWidget* parent)
    : QDialog(parent)
    , m_startFolder(std::move(startFolder))
{
    SetOptions(options);
    SetFilter(filters);
    ApplyPlainDialogLook(*this);
}

CDirDialog::~CDirDialog() = default;

void CDirDialog::SetRunner(Runner runner) { DirInstalledRunner() = std::move(runner); }

// Does its work once; later calls return at once. The window title, label and button texts
// therefore have to be set before the first call.
void CDirDialog::Prepare()
{
    if (m_prepared)
        return;
    m_prepared = true;
    if (m_options & kDirCreateStart)
        CreateFolderPath(m_startFolder);
    m_startFolder = DirStartFolder(m_startFolder);
    if ((m_options & kDirExtraRow) && extraLabelText.empty())
        extraLabelText = "EXTRA:";
    setWindowTitle(DirQ(title));
    // The controls must exist before SetCurrentFolder, which writes to the combo and the edit
    // without null checks.
    BuildControls();
    PlaceRows();
    std::string const initial = m_startFolder.empty() ? QDir::currentPath().toStdString() : m_startFolder;
    SetCurrentFolder(initial);
    if (m_options & kDirShowFolderEdit)
        m_folderEdit->setFocus();
    else
        m_ok->setFocus();
}

// Takes the answer from the installed runner, else from exec() when a user can answer, else from
// ui::ShowFileDialog. Every result other than Accepted is reported as IDCANCEL.
int CDirDialog::DoModal()
{
    Prepare();
    int result = QDialog::Rejected;
    if (const Runner& runner = DirInstalledRunner()) {
        result = runner(*this);
    } else if (ui::CanAskUser()) {
        result = exec();
    } else {
        ui::FileDialogRequest request;
        request.title = title;
        request.folder = m_startFolder;
        request.filter = m_filter;
        request.open = true;
        request.multiSelect = (m_options & kDirMultiSelect) != 0;
        if (ui::ShowFileDialog(request) && !request.chosenPaths.empty()) {
            // The first path is stored like a list selection, so GetFolderPath returns it with no
            // special case.
            m_selectedFolders = { request.chosenPaths.front() };
            result = QDialog::Accepted;
        }
    }
    return result == QDialog::Accepted ? ui::IDOK : ui::IDCANCEL;
}

// The first selected folder wins over the open one. With "/usr/" open and "lib" selected the
// result is "/usr/lib"; with nothing selected it is "/usr/". Callers have to expect both forms,
// with and without the closing slash.
std::string CDirDialog::GetFolderPath() const
{
    return m_selectedFolders.empty() ? m_currentFolder : m_selectedFolders.front();
}

// Creates all controls, including those the options leave out, so other methods can use the
// pointers freely; PlaceRows then decides which ones show.
void CDirDialog::BuildControls()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    auto* top = new QHBoxLayout;
    m_lookInLabel = new QLabel(lookInText.empty() ? QStringLiteral("Look in:") : DirQ(lookInText), this);
    m_lookInLabel->setObjectName(QStringLiteral("1091"));
    m_lookIn = new QComboBox(this);
    m_lookIn->setObjectName(QStringLiteral("1137"));
    top->addWidget(m_lookInLabel);
    top->addWidget(m_lookIn, 1);
    layout->addLayout(top);

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("1121"));
    m_list->setSelectionMode(
        (m_options & kDirMultiSelect) ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    m_list->setMinimumSize(420, 220);
    layout->addWidget(m_list, 1);

    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(8);
    layout->addLayout(m_grid);

    m_folderEdit = new CDirEdit(*this, this);
    m_fileType = new QComboBox(this);
    m_fileType->setObjectName(QStringLiteral("1136"));
    for (const ui::FileFilterEntry& entry : ui::ParseFileFilter(m_filter))
        m_fileType->addItem(DirQ(entry.description));
    m_extraLabel = new QLabel(DirQ(extraLabelText), this);
    m_extraLabel->setObjectName(QStringLiteral("1283"));
    m_extraLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_extraLabel->setAlignment(Qt::AlignCenter);
    m_extraEdit = new QLineEdit(DirQ(extraEditText), this);
    m_extraEdit->setObjectName(QStringLiteral("1284"));
    m_info1 = new QLabel(this);
    m_info1->setObjectName(QStringLiteral("1089"));
    m_info2 = new QLabel(this);
    m_info2->setObjectName(QStringLiteral("1090"));
    for (QLabel* info : { m_info1, m_info2 })
        info->setFrameStyle(QFrame::Panel | QFrame::Sunken);

    m_ok = new QPushButton(DirQ(okText), this);
    m_ok->setObjectName(QStringLiteral("1282"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("2"));

    connect(m_ok, &QPushButton::clicked, this, [this] { OnSelectFolder(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_list, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { OnItemActivated(item); });
    // The activated signal comes only from a choice by the user, so FillLookIn can set the index
    // without starting another move. The folder is copied out of the item before SetCurrentFolder
    // clears the combo.
    connect(m_lookIn, &QComboBox::activated, this, [this](int index) {
        SetCurrentFolder(m_lookIn->itemData(index).toString().toStdString());
    });
    // Connected after the combo was filled: adding the first item changes the index and would run
    // FillList before a folder is set.
    connect(m_fileType, &QComboBox::currentIndexChanged, this, [this] { FillList(); });
    resize(560, 400);
}

void CDirDialog::PlaceRows()
{
    std::vector<QWidget*> rows;
    // A row left out stays a hidden child of the dialog and takes no grid cell.
    auto use = [&](bool shown, QWidget* row) {
        row->setVisible(shown);
        if (shown)
            rows.push_back(row);
    };
    use(m_options & kDirShowFolderEdit, m_folderEdit);
    use(m_options & kDirKeepFileType, m_fileType);
    if (m_options & kDirExtraRow) {
        // Label and edit share one container, so the pair fills a single grid cell like the other
        // rows.
        auto* extra = new QWidget(this);
        auto* line = new QHBoxLayout(extra);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(2);
        m_extraLabel->setParent(extra);
        m_extraEdit->setParent(extra);
        line->addWidget(m_extraLabel);
        line->addWidget(m_extraEdit, 1);
        rows.push_back(extra);
    } else {
        m_extraLabel->hide();
        m_extraEdit->hide();
    }
    use(m_options & kDirInfoLine1, m_info1);
    use(m_options & kDirInfoLine2, m_info2);

    // With at most one row OK sits left of Cancel on the first row; with two
    // or more OK and Cancel take the first two rows, one above the other.
    if (rows.size() <= 1) {
        if (!rows.empty())
            m_grid->addWidget(rows.front(), 0, 0);
        else
            m_grid->setColumnStretch(0, 1);
        m_grid->addWidget(m_ok, 0, 1);
        m_grid->addWidget(m_cancel, 0, 2);
    } else {
        for (size_t i = 0; i < rows.size(); ++i)
            m_grid->addWidget(rows[i], int(i), 0);
        m_grid->addWidget(m_ok, 0, 1);
        m_grid->addWidget(m_cancel, 1, 1);
    }
    m_grid->setColumnStretch(0, 1);

    // The tab order runs from the list through the shown rows to OK and Cancel. The extra row is
    // only a container, so its edit stands in for it. Without that row the label's parent is the
    // dialog itself, which matches no row.
    QWidget* previous = m_list;
    for (QWidget* row : rows) {
        QWidget* focus = row == m_extraLabel->parentWidget() ? m_extraEdit : row;
        setTabOrder(previous, focus);
        previous = focus;
    }
    setTabOrder(previous, m_ok);
    setTabOrder(m_ok, m_cancel);
}

// Does not test whether the folder exists; NavigateTo does so before calling. A folder that cannot
// be read simply gives an empty list.
void CDirDialog::SetCurrentFolder(const std::string& folder)
{
    m_currentFolder = NormalFolder(folder);
    FillList();
    FillLookIn();
    OnFolderChange();
}

// Overwrites whatever was typed, which is why NavigateTo saves the edit's state before it moves.
void CDirDialog::OnFolderChange()
{
    m_folderEdit->setText(DirQ(m_currentFolder));
    m_folderEdit->setCursorPosition(int(m_folderEdit->text().size()));
    if (m_options & kDirInfoFreeSpace)
        UpdateFolderInfo();
    if (m_options & kDirShowFolderEdit)
        m_folderEdit->setFocus();
}

void CDirDialog::FillList()
{
    if (!m_list)
        return;
    m_list->clear();
    std::vector<ui::FileFilterEntry> const filters = ui::ParseFileFilter(m_filter);
    // An index without a matching filter leaves the patterns empty: folders are still listed,
    // files are not.
    int const chosen = m_fileType ? m_fileType->currentIndex() : 0;
    std::vector<std::string> const patterns
        = chosen >= 0 && size_t(chosen) < filters.size() ? filters[size_t(chosen)].patterns : std::vector<std::string>();

    std::vector<std::string> folders;
    std::vector<std::string> files;
    std::error_code error;
    // The error_code forms make an unreadable folder end the loop instead of throwing.
    for (std::filesystem::directory_iterator it(m_currentFolder, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        // Entries whose name starts with a dot are left out, folders and files alike.
        if (name.empty() || name[0] == '.')
            continue;
        // A separate code, so that an entry whose kind cannot be read counts as no folder and does
        // not end the listing.
        std::error_code kindError;
        if (it->is_directory(kindError))
            folders.push_back(std::move(name));
        else if (MatchesAny(name, patterns))
            files.push_back(std::move(name));
    }
    auto byName = [](const std::string& a, const std::string& b) {
        return QString::compare(DirQ(a), DirQ(b), Qt::CaseInsensitive) < 0;
    };
    // Sorted apart, because folders are listed ahead of the files.
    std::sort(folders.begin(), folders.end(), byName);
    std::sort(files.begin(), files.end(), byName);
    QIcon const folderIcon = style()->standardIcon(QStyle::SP_DirIcon);
    QIcon const fileIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (const std::string& name : folders) {
        // Passing the list as parent appends the item and makes the list its owner, so clear()
        // deletes it.
        auto* item = new QListWidgetItem(folderIcon, DirQ(name), m_list);
        item->setData(kIsFolderRole, true);
    }
    for (const std::string& name : files) {
        auto* item = new QListWidgetItem(fileIcon, DirQ(name), m_list);
        item->setData(kIsFolderRole, false);
    }
}

// Fills the combo with the current folder and its parents, nearest first: "/usr/lib/" gives
// "/usr/lib/", "/usr/" and "/". Each step drops the closing slash and cuts after the one before
// it, so it relies on the form NormalFolder gives.
void CDirDialog::FillLookIn()
{
    m_lookIn->clear();
    std::string folder = m_currentFolder;
    QIcon const icon = style()->standardIcon(QStyle::SP_DirIcon);
    for (;;) {
        m_lookIn->addItem(icon, DirQ(folder), DirQ(folder));
        if (folder == "/" || folder.empty())
            break;
        std::string trimmed = folder.substr(0, folder.size() - 1);
        size_t const cut = trimmed.rfind('/');
        // A relative path has no slash left at its first part, and the climb ends there.
        if (cut == std::string::npos)
            break;
        folder = trimmed.substr(0, cut + 1);
    }
    m_lookIn->setCurrentIndex(0);
}

void CDirDialog::UpdateFolderInfo()
{
    if (!(m_options & kDirInfoLine1))
        return;
    uint64_t number = 0;
    if (m_options & kDirInfoFreeSpace) {
        number = FreeBytesOfFolder(m_currentFolder);
        // The two divisions add up: with both flags set, 5242880 bytes become 5120 and then 5. A
        // figure in megabytes therefore needs both flags.
        if (m_options & kDirFreeSpaceKb)
            number /= 1024;
        if (m_options & kDirFreeSpaceMb)
            number /= 1024;
    }
    // With kDirInfoFreeSpace both lines show the same number, each in its own format; without it
    // the formats are shown as plain text.
    auto fill = [&](QLabel* line, const std::string& format) {
        line->setText(DirQ((m_options & kDirInfoFreeSpace) ? FormatGroupedNumber(format, number) : format));
    };
    fill(m_info1, infoFormat1);
    if (m_options & kDirInfoLine2)
        fill(m_info2, infoFormat2);
}

// Opens the folder that path names, if it is a directory. Text, selection and caret are saved
// first because SetCurrentFolder replaces the edit's content.
void CDirDialog::NavigateTo(const std::string& path)
{
    std::string const before = m_folderEdit->text().toStdString();
    int const selectionStart = m_folderEdit->selectionStart();
    int const selectionLength = int(m_folderEdit->selectedText().size());
    int const cursor = m_folderEdit->cursorPosition();

    std::string const target = ResolveFolderText(path, m_currentFolder);
    if (!target.empty() && std::filesystem::is_directory(target))
        SetCurrentFolder(target);

    std::string const after = m_folderEdit->text().toStdString();
    // A closing slash added by the move counts as no difference: "/usr/lib" turned into
    // "/usr/lib/" stays, with the caret at the end. Empty text and text starting with a dot also
    // keep the new content; other text that differs is put back.
    if (!before.empty() && before[0] != '.' && !SameTextNoCase(after, before) && !SameTextNoCase(after, before + "/")) {
        // The text led nowhere: the user keeps what was typed.
        m_folderEdit->setText(DirQ(before));
        // selectionStart is -1 when nothing was selected; then only the caret is restored.
        if (selectionStart >= 0)
            m_folderEdit->setSelection(selectionStart, selectionLength);
        else
            m_folderEdit->setCursorPosition(cursor);
    } else {
        m_folderEdit->setCursorPosition(int(m_folderEdit->text().size()));
    }
}

void CDirDialog::Complain(const std::string& message)
{
    ui::ShowMessageBox(message, title, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    m_folderEdit->setFocus();
}

// Asks whether to create the folder and returns true only after Yes and a successful creation. On
// false the edit has the focus again and the caller leaves the dialog open. The message shows
// text, path is the folder made, and enter is used only for the failure message.
bool CDirDialog::CreateAsked(const std::string& text, const std::string& path, bool enter)
{
    int const answer = ui::ShowMessageBox(
        FolderVerdictMessage(FolderVerdict::AskCreate, text), title, ui::MB_YESNO | ui::MB_ICONQUESTION);
    if (answer != ui::IDYES) {
        m_folderEdit->setFocus();
        return false;
    }
    if (!CreateFolderPath(path)) {
        Complain(FolderCreationFailureMessage(path, enter));
        return false;
    }
    return true;
}

// Ends the dialog when the text is accepted, can be navigated to, or names a folder just created
// at the user's wish. Other verdicts show their message and keep the dialog open.
void CDirDialog::OnSelectFolder()
{
    std::string const text = m_folderEdit->text().toStdString();
    std::string const shown = ShownText(text);
    FolderVerdict const verdict = JudgeFolderText(text, m_currentFolder, false);
    switch (verdict) {
    case FolderVerdict::Accept:
    case FolderVerdict::Navigate:
        break;
    case FolderVerdict::AskCreate:
        if (!CreateAsked(shown, ResolveFolderText(shown, m_currentFolder), false))
            return;
        break;
    default:
        Complain(FolderVerdictMessage(verdict, shown));
        return;
    }
    // Has to come before NavigateTo, which can refill the list and so lose the selection, and
    // change the folder that the listed names belong to.
    CollectSelectedFolders();
    NavigateTo(text);
    done(QDialog::Accepted);
}

// Enter opens the typed folder first and accepts only when that changes nothing. "/usr/lib"
// becomes "/usr/lib/" and the dialog stays; a second Enter finds the text unchanged and goes on to
// OnSelectFolder.
void CDirDialog::OnEnter()
{
    std::string const before = m_folderEdit->text().toStdString();
    if (JudgeFolderText(before, m_currentFolder, true) == FolderVerdict::AskCreate) {
        std::string const shown = ShownText(before);
        if (!CreateAsked(shown, ResolveFolderText(shown, m_currentFolder), true))
            return;
    }
    NavigateTo(before);
    QString text = m_folderEdit->text();
    if (!text.isEmpty() && !text.endsWith(QLatin1Char('/')))
        text += QLatin1Char('/');
    m_folderEdit->setText(text);
    m_folderEdit->setCursorPosition(int(text.size()));
    m_folderEdit->setFocus();
    if (SameTextNoCase(text.toStdString(), before))
        OnSelectFolder();
}

// Answers false for every file, so activating a file does not close the dialog here.
bool CDirDialog::OnFileNameOK(const std::string&) { return false; }

void CDirDialog::OnItemActivated(QListWidgetItem* item)
{
    if (!item)
        return;
    // m_currentFolder ends in a slash, so the name can follow directly. The path is a copy, since
    // SetCurrentFolder clears the list and deletes the item.
    std::string const path = m_currentFolder + item->text().toStdString();
    if (item->data(kIsFolderRole).toBool())
        SetCurrentFolder(path);
    else if (OnFileNameOK(path))
        done(QDialog::Accepted);
}

// Collects in list order, so GetFolderPath returns the topmost selected folder. Entries for which
// FolderExists is false, such as a folder removed since the listing, are left out.
void CDirDialog::CollectSelectedFolders()
{
    m_selectedFolders.clear();
    for (int i = 0; i < m_list->count(); ++i) {
        QListWidgetItem* item = m_list->item(i);
        if (!item->isSelected())
            continue;
        std::string const path = m_currentFolder + item->text().toStdString();
        if (FolderExists(path))
            m_selectedFolders.push_back(path);
    }
}

// focusNextPrevChild is protected in Qt, so the edit reaches the dialog's focus chain through this
// method.
void CDirDialog::FocusNeighbour(bool forward) { focusNextPrevChild(forward); }

// Destroys nothing: it copies the extra edit's text into extraEditText, where the caller can read
// it after the dialog has closed.
void CDirDialog::DestroyExtraControls()
{
    if ((m_options & kDirExtraRow) && m_extraEdit)
        extraEditText = m_extraEdit->text().toStdString();
}

// Prepare must have run before the first showing, because m_folderEdit is used without a check.
void CDirDialog::setVisible(bool visible)
{
    QDialog::setVisible(visible);
    if (!visible)
        return;
    // Showing gives the edit the focus as if tabbed to, which selects its
    // text; the picker opens with the caret after the folder instead.
    m_folderEdit->deselect();
    m_folderEdit->setCursorPosition(int(m_folderEdit->text().size()));
}

// QDialog's accept and reject both end in done, so the extra text is kept on Cancel as well as on
// OK.
void CDirDialog::done(int result)
{
    DestroyExtraControls();
    QDialog::done(result);
}

} // namespace vistrel
