#pragma once
// The about box, the tempo input ("BPM settings"), the warning before the
// sample rate of a slideshow's sources is halved, and the question whose
// answer the user may ask the program to remember ("Don't show this dialog
// again", kept in section "DecisionDialog" of the program's ini file).
//
// Thread: the user-interface thread.

#include <QDialog>

#include <string>

namespace vistrel {

class CAboutBox : public QDialog {
public:
    explicit CAboutBox(QWidget* parent);
};
/// Command 57664: the about box, modally.
void ShowAboutBox();

class CTakt : public QDialog {
public:
    explicit CTakt(QWidget* parent);
    float Tempo = 0.0f; ///< set before running, read after OK
protected:
    void showEvent(QShowEvent* event) override;
    void accept() override;
};

class CWarning : public QDialog {
public:
    explicit CWarning(QWidget* parent);
};
/// QDialog::Accepted (IDOK) when the user agreed to halve the sample rate.
int ShowWarning();

class CDecisionDlg : public QDialog {
public:
    CDecisionDlg(const std::string& title, const std::string& text, const std::string& okText,
        const std::string& cancelText, QWidget* parent);
    bool Remember = false; ///< check box 937, read on OK and on Cancel
protected:
    void done(int result) override;
};

/// Asks the question `text` under `title`: a remembered answer in the
/// program's ini file ("DecisionDialog", key `title`: 1 OK, any other
/// non-zero value Cancel) is given without asking. 1 for OK, 0 for Cancel;
/// with the box ticked the answer is remembered (1 or 2).
int ShowDecisionDlg(const std::string& title, const std::string& text, const std::string& okText,
    const std::string& cancelText);

} // namespace vistrel
