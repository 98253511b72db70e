#pragma once
// The host set-up dialog (dialog 331 "DirectX Setup"): the log file switch
// and the switch that starts every object's plug-ins at play start.
//
// Thread: the user-interface thread.

#include <QDialog>

class QCheckBox;

namespace vistrel {

constexpr int kDirectEdSetupTemplate = 331;
constexpr int kSetupLogfileCheck = 518;
constexpr int kSetupImmObjectStartCheck = 519;

class DirectEdSetup final : public QDialog {
public:
    DirectEdSetup(QWidget* parent, int logging, int immObjectStart);

    int Logging() const;
    int ImmObjectStart() const;

private:
    QCheckBox* m_logging = nullptr;
    QCheckBox* m_immObjectStart = nullptr;
};

} // namespace vistrel
