/*
 * Turns clicks, double-clicks and list keys into calls that change a FilterGraph, then rebuilds or
 * relabels the active list from that graph. The graph is looked up through a slot pointer on each
 * use, because destroying a graph empties its slot. Inserting, deleting, copying and pasting run
 * between HoldGraph and ReleaseGraph, which pause a running graph. The copied chain belongs to the
 * plug-in host, so the editors share it, and a list of open editors lets a copy in one enable
 * pasting in the others. Closing goes through accept, reject or Detach, and m_closed turns a later
 * accept or reject into a no-op.
 */
#include "AudioEffects/plugins/DirectEdDlg.h"

#include "AudioEffects/plugins/DirectEdSetup.h"
#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/GraphData.h"
#include "AudioEffects/plugins/OfflinePlugIns.h"
#include "AudioEffects/plugins/PlugInHost.h"
#include "AudioEffects/plugins/PlugInProperties.h"
#include "controls/dialogs/DialogLook.h"
#include "controls/dialogs/DialogRun.h"
#include "engine/core/Messages.h"
#include "engine/services/AudioService.h"
#include "platform/ProgramFolder.h"
#include "platform/win/Profile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace vistrel {

namespace {

// Holds plain pointers and owns none of the dialogs: the constructor adds an editor and the
// destructor takes it out. UpdatePasteButtons walks this list, so an entry must not outlive its
// dialog.
std::vector<CDirectEdDlg*>& OpenEditors()
{
    static std::vector<CDirectEdDlg*> editors;
    return editors;
}

// Meant for log lines only. Where unsigned long has 32 bits, as on Windows, a 64-bit address loses
// its upper half and cannot be turned back into a pointer.
unsigned long AddressOf(const void* p) { return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)); }

// The control id becomes the object name, so a button can be found by its number. Auto-default is
// off so that a focused button does not take Enter over from "&OK", the dialog's default button.
QPushButton* Button(QWidget* parent, int id, const QString& text)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::number(id));
    button->setAutoDefault(false);
    return button;
}

// The pictures of the copy and paste buttons: two sheets, and a sheet on a
// clipboard.
QIcon ChainPicture(bool paste)
{
    QPixmap picture(22, 22);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPen const pen(QColor(40, 40, 40), 1.2);
    p.setPen(pen);
    if (paste) {
        p.setBrush(QColor(196, 160, 110));
        p.drawRoundedRect(QRectF(3.5, 3.5, 13, 16), 1.5, 1.5);
        p.setBrush(QColor(120, 120, 120));
        p.drawRect(QRectF(7.5, 2.0, 5, 3));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(9.5, 8.5, 10, 12));
    } else {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(3.5, 2.5, 10, 13));
        // Drawn after the first sheet, so its white fill covers the overlap and it appears to lie
        // on top.
        p.drawRect(QRectF(8.5, 7.5, 10, 13));
    }
    p.setPen(QPen(QColor(90, 90, 90), 1.0));
    // The three text lines lie on the front sheet: at y 12.5, 15.5 and 18.5 for paste, and one
    // unit higher and further left for copy.
    for (int line = 0; line < 3; ++line) {
        double const y = paste ? 12.5 + 3 * line : 11.5 + 3 * line;
        double const x = paste ? 11.5 : 10.5;
        p.drawLine(QPointF(x, y), QPointF(x + 6, y));
    }
    return QIcon(picture);
}

// The stored right and bottom edges are exclusive, while QRect's are inclusive, hence the + 1. A
// window at left 100 with width 400 has right() 499 and is stored as 500, and the constructor gets
// 500 - 100 = 400 back. The show command is 1 or 2 here, never the 0 that the constructor takes
// for "nothing to restore".
WindowPlacement PlacementOf(const QWidget& window)
{
    WindowPlacement placement;
    placement.showCmd = window.isMinimized() ? 2 : 1;
    QRect const r = window.geometry();
    placement.normal = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    return placement;
}

} // namespace

// Builds and connects the controls first, then loads the chain, and only then enters itself in the
// graph as its editor. The slot, or the graph in it, may be null: the dialog then opens with an
// empty active list. A slot that is passed in must outlive the dialog or be given up through
// Detach, since the destructor still reads it.
CDirectEdDlg::CDirectEdDlg(QWidget* parent, FilterGraph** slot) : QDialog(parent), m_slot(slot)
{
    InitPlugInHost();
    setObjectName(QString::number(kDirectEdTemplate));
    setWindowTitle(QStringLiteral("DirectX Plug Ins"));
    setWindowIcon(windowIcon());
    ApplySkinnedDialogLook(*this);
    // The editor is listed before m_paste exists, so nothing between here and the creation of that
    // button may call UpdatePasteButtons, which would use the null pointer.
    OpenEditors().push_back(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(8);

    auto* lists = new QHBoxLayout;
    lists->setSpacing(8);
    auto* installedGroup = new QGroupBox(QStringLiteral("&Installed DirectX Plug Ins"), this);
    auto* installedLayout = new QVBoxLayout(installedGroup);
    m_installed = new QListWidget(installedGroup);
    m_installed->setObjectName(QString::number(kDirectEdInstalledList));
    m_installed->setMinimumSize(270, 260);
    installedLayout->addWidget(m_installed);
    lists->addWidget(installedGroup, 1);

    auto* middle = new QVBoxLayout;
    middle->addStretch(1);
    m_copy = Button(this, kDirectEdCopyButton, QString());
    m_copy->setIcon(ChainPicture(false));
    m_copy->setIconSize(QSize(22, 22));
    m_copy->setToolTip(QStringLiteral("Copy the chain"));
    m_paste = Button(this, kDirectEdPasteButton, QString());
    m_paste->setIcon(ChainPicture(true));
    m_paste->setIconSize(QSize(22, 22));
    m_paste->setToolTip(QStringLiteral("Replace the chain by the copied one"));
    middle->addWidget(m_copy);
    middle->addWidget(m_paste);
    middle->addStretch(1);
    lists->addLayout(middle);

    auto* activeGroup = new QGroupBox(QStringLiteral("&Active Plug Ins"), this);
    auto* activeLayout = new QVBoxLayout(activeGroup);
    m_active = new QListWidget(activeGroup);
    m_active->setObjectName(QString::number(kDirectEdActiveList));
    m_active->setMinimumSize(230, 200);
    activeLayout->addWidget(m_active);
    QPushButton* remove = Button(activeGroup, kDirectEdDeleteButton, QStringLiteral("&Delete selected entry"));
    activeLayout->addWidget(remove);
    auto* switches = new QHBoxLayout;
    QPushButton* solo = Button(activeGroup, kDirectEdSoloButton, QStringLiteral("Switch &Solo"));
    QPushButton* mute = Button(activeGroup, kDirectEdMuteButton, QStringLiteral("Switch &Mute"));
    switches->addWidget(solo);
    switches->addWidget(mute);
    activeLayout->addLayout(switches);
    lists->addWidget(activeGroup, 1);
    layout->addLayout(lists, 1);

    auto* lower = new QHBoxLayout;
    auto* presetGroup = new QGroupBox(QStringLiteral("&Presets"), this);
    auto* presetLayout = new QHBoxLayout(presetGroup);
    auto* presets = new QComboBox(presetGroup);
    presets->setObjectName(QStringLiteral("572"));
    presets->setMinimumWidth(150);
    presetLayout->addWidget(presets, 1);
    QPushButton* save = Button(presetGroup, 191, QStringLiteral("Save"));
    QPushButton* load = Button(presetGroup, 190, QStringLiteral("Load"));
    QPushButton* erase = Button(presetGroup, 194, QStringLiteral("Delete "));
    presetLayout->addWidget(save);
    presetLayout->addWidget(load);
    presetLayout->addWidget(erase);
    // The editor keeps no presets of chains.
    for (QWidget* none : std::initializer_list<QWidget*>{presets, save, load, erase})
        none->setEnabled(false);
    lower->addWidget(presetGroup, 1);
    auto* checks = new QVBoxLayout;
    m_createCopy = new QCheckBox(QStringLiteral("Create Copy "), this);
    m_createCopy->setObjectName(QString::number(kDirectEdCreateCopyCheck));
    m_createCopy->setChecked(true);
    m_forceMono = new QCheckBox(QStringLiteral("Force mono processing"), this);
    m_forceMono->setObjectName(QString::number(kDirectEdForceMonoCheck));
    checks->addWidget(m_createCopy);
    checks->addWidget(m_forceMono);
    QPushButton* setup = Button(this, kDirectEdSetupButton, QStringLiteral("Setup ..."));
    checks->addWidget(setup);
    lower->addLayout(checks);
    layout->addLayout(lower);

    auto* buttons = new QHBoxLayout;
    QPushButton* test = Button(this, 115, QStringLiteral("&Test"));
    QPushButton* preview = Button(this, 3, QStringLiteral("Pre&view"));
    m_preview = preview;
    // A checkable button toggles itself on each click, which is why TogglePreview and StopPreview
    // set the checked state again to match what is really playing.
    preview->setCheckable(true);
    QPushButton* help = Button(this, 57670, QStringLiteral("&Help"));
    // Preview is switched off here with the others, but is enabled again further down if the
    // offline editor has a sound and a function to play it.
    for (QPushButton* none : {test, preview, help})
        none->setEnabled(false);
    QPushButton* ok = Button(this, 1, QStringLiteral("&OK"));
    ok->setDefault(true);
    QPushButton* cancel = Button(this, 2, QStringLiteral("&Cancel"));
    buttons->addWidget(test);
    buttons->addWidget(preview);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(help);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, &CDirectEdDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CDirectEdDlg::reject);
    connect(remove, &QPushButton::clicked, this, [this] { DeleteSelected(); });
    // currentRow() is -1 when nothing is selected, and Solo and Mute ignore negative rows. The
    // buttons pass true and so save the graph state, while the S and M keys pass false.
    connect(solo, &QPushButton::clicked, this, [this] { Solo(m_active->currentRow(), true); });
    connect(mute, &QPushButton::clicked, this, [this] { Mute(m_active->currentRow(), true); });
    connect(m_copy, &QPushButton::clicked, this, [this] { CopyChain(); });
    connect(m_paste, &QPushButton::clicked, this, [this] { PasteChain(); });
    connect(setup, &QPushButton::clicked, this, [this] { RunSetup(); });
    connect(preview, &QPushButton::clicked, this, [this] { TogglePreview(); });
    connect(m_installed, &QListWidget::itemDoubleClicked, this, [this] { InsertSelected(); });
    connect(m_active, &QListWidget::itemDoubleClicked, this, [this] {
        if (FilterGraph* graph = Graph())
            OpenPlugInProperties(graph, m_active->currentRow());
    });
    // With the filter the dialog sees key presses before the lists do. Otherwise S and M would go
    // to the list's own search for an entry that starts with the typed letter.
    m_installed->installEventFilter(this);
    m_active->installEventFilter(this);

    UpdatePasteButton();
    FilterGraph* graph = Graph();
    // The offline editor processes what the tracks hold.
    m_forceMono->setVisible(false);
    // Each opening of the offline editor starts with a fresh preview state, whatever an earlier
    // session left in the shared offline data.
    if (graph && graph->kind == kGraphOfflineEditor) {
        OfflinePlugInState& offline = TheOfflinePlugIns();
        offline.previewStart = offline.previewEnd = 0;
        offline.firstPreview = true;
        offline.lockInitialised = true;
        // The preview plays the sound that OK would process.
        m_preview->setEnabled(offline.togglePreview && offline.previewProjekt);
    }
    FillInstalledList();
    // Brings back the chain that KeepLastSetup stored when the offline editor was last closed. It
    // has to come before RefreshPlugInLists, which fills the active list from the graph.
    if (graph && graph->kind == kGraphOfflineEditor && TheOfflinePlugIns().lastSetup)
        LoadGraphFromPersistGraf(TheOfflinePlugIns().lastSetup, kGraphOffline, graph);
    InstallPlugInWindows();
    // From here on CloseGraphEditorDialog can find this dialog through the graph.
    if (graph)
        graph->editor = this;
    RefreshPlugInLists();
    // The placement comes from an earlier editor on the same graph, stored by RememberPlacement or
    // CloseGraphEditorDialog. Only the rectangle is used, so an editor that was closed while
    // minimised opens as a normal window.
    if (graph && graph->editorPlacement && graph->editorPlacement->showCmd != 0) {
        const win::RECT& r = graph->editorPlacement->normal;
        setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    if (graph)
        m_forceMono->setChecked(graph->options & kGraphForceMono);
}

// The graph's editor pointer is cleared only if it still names this dialog, so that another editor
// opened on the same graph keeps its entry. After Detach, or after reject has destroyed the graph,
// Graph() returns null and this step is skipped.
CDirectEdDlg::~CDirectEdDlg()
{
    auto& editors = OpenEditors();
    editors.erase(std::remove(editors.begin(), editors.end(), this), editors.end());
    if (FilterGraph* graph = Graph(); graph && graph->editor == this)
        graph->editor = nullptr;
}

// Null in two cases: the dialog was detached, or the slot is empty because the graph was
// destroyed. Callers should fetch the pointer anew instead of keeping it across calls that may
// destroy the graph.
FilterGraph* CDirectEdDlg::Graph() const { return m_slot ? *m_slot : nullptr; }

void CDirectEdDlg::FillInstalledList()
{
    m_installed->clear();
    int count = 0;
    GetPlugInCount(count);
    // Positions start at 1 and stop below the count: a count of 4 gives positions 1 to 3 in rows 0
    // to 2. An entry is added for each position, even if its name stays empty, because
    // InsertPlugIn and HideSelectedInstalled rely on position = row + 1.
    for (int position = 1; position < count; ++position) {
        std::string name;
        GetRegisteredPlugInName(position, name);
        m_installed->addItem(QString::fromStdString(name));
    }
}

void CDirectEdDlg::RefreshPlugInLists()
{
    m_active->clear();
    FilterGraph* graph = Graph();
    if (!graph)
        return;
    for (const auto& node : graph->nodes)
        m_active->addItem(QString::fromStdString(node->name));
    // InsertSelected inserts behind the current row, so selecting the last one makes the next
    // insertion append. An empty list leaves the row at -1, which inserts at the front.
    if (m_active->count() > 0)
        m_active->setCurrentRow(m_active->count() - 1);
    RefreshPlugInLabels();
    m_forceMono->setChecked(graph->options & kGraphForceMono);
}

void CDirectEdDlg::RefreshPlugInLabels()
{
    FilterGraph* graph = Graph();
    if (!graph)
        return;
    int const selected = m_active->currentRow();
    // Bounded by the list and by the graph, because reconnecting the chain can drop plug-ins from
    // the graph while their rows are still in the list.
    for (int row = 0; row < m_active->count() && size_t(row) < graph->nodes.size(); ++row) {
        const PInNode& node = *graph->nodes[size_t(row)];
        // A soloed plug-in has no mark of its own and is known by the others being muted: with the
        // second of three soloed, the rows start with "M ", blanks and "M ".
        QString const prefix = node.mode == kPlugInMuted ? QStringLiteral("M ") : QStringLiteral("    ");
        m_active->item(row)->setText(prefix + QString::fromStdString(node.name));
    }
    if (selected >= 0 && selected < m_active->count())
        m_active->setCurrentRow(selected);
}

void CDirectEdDlg::UpdatePasteButton() { m_paste->setEnabled(!IsGraphClipboardEmpty()); }

// The row in the installed list goes to InsertPlugIn as it is, which adds the 1 that leads to the
// registered position.
void CDirectEdDlg::InsertSelected()
{
    FilterGraph* graph = Graph();
    int const index = m_installed->currentRow();
    if (!graph || index < 0)
        return;
    // A result of 0 means that this call took the hold. If the graph was already held, nothing is
    // inserted.
    if (HoldGraph(graph) == 0) {
        int const after = m_active->currentRow();
        LogLine("\nBEGIN FILTER INSERT VIA DIALOG");
        LogOutcomeWithCode(true, AddressOf(graph));
        // InsertPlugIn returns 0 only if the plug-in is still in the chain after reconnecting, so
        // no property window is opened for one that was rejected.
        bool const inserted = InsertPlugIn(graph, after, index) == 0;
        LogLine("END FILTER INSERT VIA DIALOG");
        LogOutcomeWithCode(true, AddressOf(graph));
        LogLine("\n");
        if (inserted) {
            // The new plug-in belongs at after + 1, for example 3 when row 2 of a chain of three
            // was selected. Reconnecting may have removed other plug-ins, so the index is capped
            // at the last position.
            OpenPlugInProperties(graph, std::min(after + 1, NodeCount(graph) - 1));
            SaveGraphState(graph);
        }
    }
    ReleaseGraph(graph);
    // Runs after a failed insertion too, since that attempt may have removed other plug-ins from
    // the chain.
    RefreshPlugInLists();
}

void CDirectEdDlg::DeleteSelected()
{
    FilterGraph* graph = Graph();
    if (!graph || NodeCount(graph) == 0)
        return;
    HoldGraph(graph);
    LogLine("\nBEGIN FILTER DELETION VIA DIALOG");
    LogOutcome(true);
    int const row = m_active->currentRow();
    if (row >= 0 && RemovePlugIn(graph, row, true) == win::S_OK) {
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_active->takeItem(row);
        // The selection stays on the entry that moved up, or goes to the new last one: after
        // deleting row 2 of three, min(2, 1) selects row 1. Repeated deletions thus need no new
        // selection.
        if (m_active->count() > 0)
            m_active->setCurrentRow(std::min(row, m_active->count() - 1));
    }
    LogLine("END FILTER DELETION VIA DIALOG");
    LogOutcome(true);
    LogLine("\n");
    SaveGraphState(graph);
    RefreshPlugInLabels();
    ReleaseGraph(graph);
}

// With `save` false the change takes effect in the chain, but this call does not save the graph
// state. Labels are rewritten for all rows, because soloing one plug-in changes the mode of the
// others.
void CDirectEdDlg::Solo(int row, bool save)
{
    FilterGraph* graph = Graph();
    if (!graph || row < 0)
        return;
    ToggleSolo(graph, row);
    RefreshPlugInLabels();
    if (save)
        SaveGraphState(graph);
}

// ToggleMute ignores a plug-in that is muted by another one's solo. The labels are then rewritten
// unchanged.
void CDirectEdDlg::Mute(int row, bool save)
{
    FilterGraph* graph = Graph();
    if (!graph || row < 0)
        return;
    ToggleMute(graph, row);
    RefreshPlugInLabels();
    if (save)
        SaveGraphState(graph);
}

void CDirectEdDlg::HideSelectedInstalled()
{
    int const row = m_installed->currentRow();
    if (row < 0)
        return;
    std::string name;
    // Row 0 stands for registered position 1, as in FillInstalledList. The name is read from the
    // registry because it becomes the key in the ini file.
    if (GetRegisteredPlugInName(row + 1, name) != win::S_OK)
        return;
    std::string const question = "\"" + name
        + "\" will no longer be listed among the installed plug-ins (ini file, section DirectX).";
    // Only the answer 1 goes on; with any other answer the ini file and the list stay as they are.
    if (TwoRequesterText(question.c_str(), 1827, 1948) != 1)
        return;
    win::WritePrivateProfileString("DirectX", name.c_str(), "1", ProgramIniPath().string().c_str());
    RescanPlugIns();
    // The rescan can shift the registered positions, so the list is refilled at once to make rows
    // and positions agree again.
    FillInstalledList();
}

void CDirectEdDlg::CopyChain()
{
    FilterGraph* graph = Graph();
    if (!graph)
        return;
    HoldGraph(graph);
    if (NodeCount(graph) == 0 && graph->persistedCopy) {
        // An emptied chain is copied as it is now, not as it was last saved.
        FreePersistGraf(graph->persistedCopy);
        // The pointer must be cleared, because the graph's destructor frees persistedCopy too and
        // would otherwise free it a second time.
        graph->persistedCopy = nullptr;
    }
    SaveGraphState(graph);
    PlugInHost& host = ThePlugInHost();
    // The host keeps one copied chain and owns it, so the previous one is freed before the new one
    // takes its place.
    if (host.clipboard)
        FreePersistGraf(host.clipboard);
    PersistGraf* entry = nullptr;
    PersistGraph(entry, graph);
    host.clipboard = entry;
    // Updates the editors of other graphs as well, since they can paste this chain too.
    UpdatePasteButtons();
    ReleaseGraph(graph);
}

// Replaces the whole chain and does not merge. The plug-ins are loaded with the mode of this
// graph, not that of the graph they were copied from. The clipboard keeps its chain, so it can be
// pasted again.
void CDirectEdDlg::PasteChain()
{
    FilterGraph* graph = Graph();
    PlugInHost& host = ThePlugInHost();
    if (!graph || !host.clipboard)
        return;
    HoldGraph(graph);
    RemoveAllPlugIns(graph);
    ReconnectChain(graph);
    LoadGraphFromPersistGraf(host.clipboard, graph->mode, graph);
    RefreshPlugInLists();
    ReleaseGraph(graph);
}

// Nothing is applied unless the set-up dialog is accepted. The log switch is set only if its value
// changed.
void CDirectEdDlg::RunSetup()
{
    DirectEdSetup setup(this, GetPlugInLogging(), GetImmObjectStart());
    if (RunDialog(setup) != QDialog::Accepted)
        return;
    SetImmObjectStart(setup.ImmObjectStart());
    if (setup.Logging() != GetPlugInLogging())
        SetPlugInLogging(setup.Logging());
}

void CDirectEdDlg::RememberPlacement()
{
    if (FilterGraph* graph = Graph())
        graph->editorPlacement = PlacementOf(*this);
}

// Needs a graph, which accept and reject check before calling. The offline state owns the stored
// chain, separately from the graph, so it survives when reject destroys the graph; this call must
// therefore come before that.
void CDirectEdDlg::KeepLastSetup()
{
    FilterGraph* graph = Graph();
    OfflinePlugInState& offline = TheOfflinePlugIns();
    if (offline.lastSetup)
        FreePersistGraf(offline.lastSetup);
    offline.lastSetup = nullptr;
    if (NodeCount(graph) == 0 && graph->persistedCopy) {
        FreePersistGraf(graph->persistedCopy);
        graph->persistedCopy = nullptr;
    }
    SaveGraphState(graph);
    PersistGraph(offline.lastSetup, graph);
}

void CDirectEdDlg::TogglePreview()
{
    OfflinePlugInState& offline = TheOfflinePlugIns();
    FilterGraph* graph = Graph();
    // The flag alone is not enough: playback may have reached its end by itself, leaving
    // m_previewing true. A click then starts a new preview instead of stopping one that is already
    // over.
    if (m_previewing && Audio().IsPlaying()) {
        StopPreview();
        return;
    }
    m_previewing = false;
    if (!graph || graph->kind != kGraphOfflineEditor || !offline.togglePreview || !offline.previewProjekt) {
        // The click has already checked the button, so it is released again when there is nothing
        // to preview.
        m_preview->setChecked(false);
        return;
    }
    // The chain takes the rate and channels of the sound it plays.
    graph->owner = offline.previewProjekt;
    // The format is computed from the graph's owner, so the owner has to be set first.
    ApplyGraphFormat(graph);
    m_previewing = offline.togglePreview(offline.previewProjekt, offline.previewRangeStart, offline.previewRangeEnd);
    // Shows whether playback really started. setChecked does not emit clicked, so this does not
    // lead back into TogglePreview.
    m_preview->setChecked(m_previewing);
}

// The call with a null project ends the preview. It is made only if this dialog started one, so
// closing the editor leaves other playback alone.
void CDirectEdDlg::StopPreview()
{
    OfflinePlugInState& offline = TheOfflinePlugIns();
    if (m_previewing && offline.togglePreview)
        offline.togglePreview(nullptr, 0, 0);
    m_previewing = false;
    if (m_preview)
        m_preview->setChecked(false);
}

// Stops the preview before the graph it plays through is stopped. For the offline editor the chain
// is stored as the last set-up and the graph stays in its slot, switched to offline mode, ready
// for the pass.
void CDirectEdDlg::accept()
{
    if (m_closed)
        return;
    StopPreview();
    FilterGraph* graph = Graph();
    if (graph && graph->kind == kGraphOfflineEditor) {
        OfflinePlugInState& offline = TheOfflinePlugIns();
        KeepLastSetup();
        for (auto& node : graph->nodes)
            ClosePlugInProperties(node.get());
        offline.stopWhenDone = true;
        FreeOfflineAccumulation();
        StopPlugInGraph(graph);
        offline.running = false;
        graph->mode = kGraphOffline;
    }
    RememberPlacement();
    m_closed = true;
    // With the pointer cleared, CloseGraphEditorDialog no longer reaches a dialog that has already
    // been closed.
    if (graph)
        graph->editor = nullptr;
    QDialog::accept();
}

// Escape and the window's close button end here as well, as QDialog routes both to reject. On the
// offline editor's graph it destroys the graph after storing the last set-up; other graphs are
// only released from the editor.
void CDirectEdDlg::reject()
{
    if (m_closed)
        return;
    StopPreview();
    FilterGraph* graph = Graph();
    RememberPlacement();
    if (graph && graph->kind == kGraphOfflineEditor) {
        OfflinePlugInState& offline = TheOfflinePlugIns();
        KeepLastSetup();
        for (auto& node : graph->nodes)
            ClosePlugInProperties(node.get());
        if (offline.running) {
            StopPlugInGraph(graph);
            offline.running = false;
        }
        offline.lockInitialised = false;
        FreeOfflineAccumulation();
        // Cleared before the destruction, which is told to close the editor:
        // CloseGraphEditorDialog does nothing once this pointer is null. After the next call the
        // slot is empty and `graph` must not be used.
        graph->editor = nullptr;
        DestroyPlugInGraph(m_slot, true);
        FreeOfflineFloatBuffer();
    } else if (graph) {
        graph->editor = nullptr;
    }
    m_closed = true;
    QDialog::reject();
}

void CDirectEdDlg::Detach()
{
    // The slot goes first, so that the destructor no longer looks at a graph that is being
    // destroyed. Calling QDialog::reject directly passes over this class's own reject, which could
    // destroy the graph a second time.
    m_slot = nullptr;
    m_closed = true;
    QDialog::reject();
}

bool CDirectEdDlg::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == m_installed && key->key() == Qt::Key_Delete) {
        HideSelectedInstalled();
        return true;
    }
    // Single keys count only without modifiers, so a combination such as Ctrl+S still reaches the
    // list. Returning true keeps a handled key from the list, while unhandled keys fall through to
    // the default filter.
    if (watched == m_active && key->modifiers() == Qt::NoModifier) {
        switch (key->key()) {
        case Qt::Key_Delete:
            DeleteSelected();
            return true;
        case Qt::Key_M:
            Mute(m_active->currentRow(), false);
            return true;
        case Qt::Key_S:
            Solo(m_active->currentRow(), false);
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void UpdatePasteButtons()
{
    for (CDirectEdDlg* editor : OpenEditors())
        editor->UpdatePasteButton();
}

// The placement is taken here because Detach forgets the graph and could not store it. The editor
// pointer is saved and cleared before the dialog closes, so a nested call for the same graph
// returns at once.
void CloseGraphEditorDialog(FilterGraph* graph)
{
    if (!graph || !graph->editor)
        return;
    CDirectEdDlg* editor = graph->editor;
    graph->editorPlacement = PlacementOf(*editor);
    graph->editor = nullptr;
    editor->Detach();
}

} // namespace vistrel
