#pragma once
// "System settings": the four working folders, the three audio buffer
// sizes, the RAM limit of wave files and the processor optimisation switch
// of the program settings. The buffer buttons write the setting at once
// (Cancel keeps what they did); OK writes the rest.
//
// Thread: the user-interface thread.

#include <QDialog>

#include <string>

namespace vistrel {

class CPathDialog : public QDialog {
public:
    explicit CPathDialog(QWidget* parent);

    int OutputIndex = 0; ///< 1 with DirectSound output: the paired buffer fields of that output
    std::string ImportFolder;
    std::string TempFolder1;
    std::string TempFolder2;
    std::string SlideshowFolder;
    int MultitrackBuffer = 0;
    int PreviewBuffer = 0;
    int BufferCount = 0;
    int RamLimitKB = 0;

    /// Puts the members into the controls (done when the dialog is shown).
    void ShowMembers();

protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;

private:
    void Browse(int editId, uint32_t titleId, std::string& setting);
    void ChangeBuffer(int which, bool up);
    bool m_shown = false;
};

/// Runs "System settings" on the program settings (playback stopped first)
/// and, on OK, stores the folders, buffer sizes and RAM limit; the buffer
/// count then suits the output (1 with DirectSound, at least 2 with
/// wave-out).
void EditSystemSettings();

} // namespace vistrel
