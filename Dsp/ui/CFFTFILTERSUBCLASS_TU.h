#pragma once
// The spectral editor's "Advanced Settings" (template 486): analysis
// precision, accuracy, channels and time, the overlap kinds of the offline
// pass and the preview, the graph's ranges and drawing threshold, grid,
// curve kinds, the dynamic filter mode and the resolution. Modeless and
// live: every change takes effect in the editor's settings at once, and the
// editor repaints or analyses again when it matters.
//
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"

namespace vistrel {

class CDSP6_TU;
struct ProjektInfo;

class CFFTFILTERSUBCLASS_TU final : public CMyBeautyDialog {
public:
    CFFTFILTERSUBCLASS_TU(CDSP6_TU* editor, ProjektInfo* project);
    ~CFFTFILTERSUBCLASS_TU() override;

    QWidget* Control(int id) const;
    /// Writes the settings into the controls.
    void ShowSettings();
    /// Tells the editor, closes the window and deletes the dialog.
    void CloseStep();

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Connect();
    void OnEdit(int id, const QString& text);
    void OnRadio(int id);
    CDSP6_TU* m_editor;
    bool m_open = true;
    bool m_showing = false;
};

} // namespace vistrel
