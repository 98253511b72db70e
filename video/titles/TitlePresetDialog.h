#pragma once
// Saving a title as a title preset: the small dialog that asks for the file
// and the description (and whether the text is left out), and the save
// itself, which writes the file and lists the preset for the title editor.
// Thread: the user-interface thread.

#include "video/titles/TitlePresetFile.h"

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QLineEdit;

namespace vistrel {

struct PlayListEntry;

/// "Title preset" (dialog 889): file name 951, description 807, the
/// without-text switch 1003, the browse button 113, OK and Cancel.
class CTitlePresetDlg : public QDialog {
public:
    CTitlePresetDlg(QWidget* parent, const std::string& fileName, const std::string& description);

    std::string FileName() const { return m_fileName; }
    std::string Description() const { return m_description; }
    bool WithoutText() const { return m_withoutText; }

    /// OK: an empty file name runs the browse step instead; an empty
    /// description is asked for ("Please insert a description") with five
    /// spaces selected in its field; the dialog stays open in both cases.
    void accept() override;
    /// Browse (113): the save-file dialog for title presets; a choice goes
    /// into the file name field. The description field gets the focus.
    void Browse();

private:
    void TakeValues();

    QLineEdit* m_file = nullptr;
    QLineEdit* m_descriptionEdit = nullptr;
    QCheckBox* m_withoutTextBox = nullptr;
    std::string m_fileName;
    std::string m_description;
    bool m_withoutText = false;
};

/// Saves the title `object` as a preset through the dialog: proposed are
/// the path and description of `preset`, or "TITLE.TPT" in the title folder
/// and no description. On OK the preset gets the title's look, the chosen
/// description and file and the title's text (none with the without-text
/// switch), is written and added to the preset list (into `preset` as well
/// when given). 0 on Cancel, for an object without a title record, or when
/// the file cannot be written.
int32_t SaveTitleAsPresetWithDialog(const PlayListEntry* object, CTitlePreset* preset, QWidget* parent);

} // namespace vistrel
