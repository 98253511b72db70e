#pragma once
// The plug-in editor (dialog 280 "DirectX Plug Ins"): the installed plug-ins
// and the chain of a graph side by side. A double-click on an installed
// plug-in inserts it behind the selected active one; the active list's
// plug-ins are deleted, soloed and muted (buttons, or Delete, S and M in
// the list) and their property windows opened by a double-click; the chain
// is copied to and pasted from the plug-in clipboard; Delete in the
// installed list hides a plug-in for good (ini section "DirectX", its name
// := 1). "Setup ..." opens the host set-up (DirectEdSetup.h).
//
// Opened on the offline graph by the offline plug-in command, the dialog's
// "&OK" keeps the chain for the pass and as the last set-up, its "&Cancel"
// keeps the last set-up and destroys the offline graph. On another graph
// both only close it.
//
// Thread: the user-interface thread.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QListWidget;
class QPushButton;

namespace vistrel {

struct FilterGraph;

constexpr int kDirectEdTemplate = 280;
constexpr int kDirectEdSoloButton = 513;
constexpr int kDirectEdMuteButton = 514;
constexpr int kDirectEdCopyButton = 515;
constexpr int kDirectEdPasteButton = 516;
constexpr int kDirectEdSetupButton = 517;
constexpr int kDirectEdForceMonoCheck = 578;
constexpr int kDirectEdCreateCopyCheck = 302;
constexpr int kDirectEdActiveList = 1007;
constexpr int kDirectEdDeleteButton = 1008;
constexpr int kDirectEdInstalledList = 1009;

class CDirectEdDlg final : public QDialog {
public:
    /// `slot` holds the graph to edit.
    CDirectEdDlg(QWidget* parent, FilterGraph** slot);
    ~CDirectEdDlg() override;

    /// Refills the active list from the chain (the last entry selected).
    void RefreshPlugInLists();
    /// Rewrites each active entry with its state prefix ("M " muted).
    void RefreshPlugInLabels();
    /// Enables the paste button when the plug-in clipboard holds a chain.
    void UpdatePasteButton();

    QListWidget* InstalledList() const { return m_installed; }
    QListWidget* ActiveList() const { return m_active; }

    void accept() override;
    void reject() override;
    /// Forgets the graph (it is being destroyed) and closes the dialog.
    void Detach();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FillInstalledList();
    void InsertSelected();
    void DeleteSelected();
    void Solo(int row, bool save);
    void Mute(int row, bool save);
    void HideSelectedInstalled();
    void CopyChain();
    void PasteChain();
    void RunSetup();
    /// "Pre&view": plays the edited sound through the chain, or stops.
    void TogglePreview();
    void StopPreview();
    void RememberPlacement();
    void KeepLastSetup();
    FilterGraph* Graph() const;

    FilterGraph** m_slot;
    QListWidget* m_installed = nullptr;
    QListWidget* m_active = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_paste = nullptr;
    QCheckBox* m_forceMono = nullptr;
    QCheckBox* m_createCopy = nullptr;
    QPushButton* m_preview = nullptr;
    bool m_previewing = false;
    bool m_closed = false;
};

/// Closes the editor open on `graph` (its placement kept in the graph).
void CloseGraphEditorDialog(FilterGraph* graph);

} // namespace vistrel
