#pragma once
// The memory display ("Speicherübersicht"): the engine's byte counters per
// memory type, their sum, the free thread-local storage slots, the files
// the engine holds open and the free space of every drive. Modeless; the
// rows refresh four times a second. At most one exists.
//
// Thread: the user-interface thread.

#include <QDialog>

class QTimer;

namespace vistrel {

class CMemoryDisplay : public QDialog {
public:
    explicit CMemoryDisplay(QWidget* parent);
    ~CMemoryDisplay() override;

    /// Refills every row of counters (not the drive list).
    void FillRows();

private:
    QTimer* m_timer = nullptr;
};

/// Command 32975: counts the free thread-local storage slots; when no
/// memory display exists, opens one and gives the focus back to the main
/// window.
void ShowMemoryDisplay();
/// The open memory display, or null.
CMemoryDisplay* TheMemoryDisplay();

} // namespace vistrel
