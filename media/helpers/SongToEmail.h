#pragma once
// The dialog that asks which connection a slideshow sent by e-mail is meant
// for ("Song to e-mail", template 2134): three connection buttons that act
// as radio buttons, "Only audio" and a hidden "Show preview before upload";
// OK is enabled exactly while one connection is chosen.
//
// Runs through RunDialog (controls/dialogs/DialogRun.h).
// Thread: the user-interface thread.

#include <QDialog>

#include <cstdint>

namespace vistrel {

struct ProjektInfo;

constexpr int kSongToEmailTemplate = 2134;

/// Control ids (object names of the widgets).
enum SongToEmailControl : int {
    kEmailModem28 = 909,
    kEmailModem56 = 910,
    kEmailDsl = 911,
    kEmailAudioOnly = 912,
    kEmailPreview = 922,
};

/// The bandwidth codes ChooseEmailBandwidth answers.
constexpr int32_t kEmailModem28Pictures = 2;
constexpr int32_t kEmailModem56Pictures = 8;
constexpr int32_t kEmailDslPictures = 32;
constexpr int32_t kEmailModem28Audio = 1;
constexpr int32_t kEmailModem56Audio = 4;
constexpr int32_t kEmailDslAudio = 16;

class CSongToEmail final : public QDialog {
public:
    explicit CSongToEmail(QWidget* parent = nullptr);

    /// The check states exchanged with the controls (read back by accept).
    bool m_dsl = false;
    bool m_audioOnly = false;
    bool m_modem28 = false;
    bool m_modem56 = false;
    bool m_preview = false;

    /// Puts the members into the controls; with "Only audio" preset its box
    /// is disabled. Call before the dialog runs.
    void InitDialog();
    QWidget* Control(int id) const;
    void accept() override;

private:
    void OnConnectionClicked(int id);
};

/// The bandwidth code for the choice: audio only 16 (DSL), 4 (modem 56),
/// 1 (modem 28.8); with pictures 32, 8, 2; 0 without a connection.
int32_t EmailBandwidthCode(bool audioOnly, bool dsl, bool modem56, bool modem28);

/// Asks for the connection the e-mailed slideshow `project` is meant for:
/// "Only audio" preset and fixed when the slideshow holds no picture, video
/// or title object; modem 56 preset. The bandwidth code, 0 when cancelled.
int32_t ChooseEmailBandwidth(ProjektInfo* project);

} // namespace vistrel
