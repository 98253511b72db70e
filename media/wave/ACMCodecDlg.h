#pragma once
// The codec dialog of the compressed wave writer (template 505, "Please
// choose a \"Wave Codec\""): the codecs a wave file can hold in a combo box,
// the formats of the chosen one in a list, the library that encodes it with
// its version and licence, and its description. OK gives the writer the
// chosen format. The codec and format entries chosen last are kept for the
// run (not stored), so that the next export opens on them.
//
// The codecs are the encoders of WaveCodecs.h, one entry per wave format
// tag; the "driver" of every entry is FFmpeg's libavcodec.
//
// Runs through RunDialog (controls/dialogs/DialogRun.h).
// Thread: the user-interface thread.

#include "controls/BeautyDialog.h"
#include "media/interfaces/ExportInterfaces.h"

#include <string>
#include <vector>

namespace vistrel {

class CACMExport;

constexpr int kACMCodecTemplate = 505;

/// Control ids (object names of the widgets).
enum ACMCodecControl : int {
    kCodecCombo = 483,
    kFormatList = 565,
    kDriverText = 252,
    kFeatureText = 102,
    kDriverIcon = 677,
};

class CACMCodec final : public CMyBeautyDialog {
public:
    /// Lists the codecs for `exporter` (not owned).
    CACMCodec(CACMExport* exporter, QWidget* parent);

    /// Selects the remembered codec entry (else "PCM", else the first) and
    /// fills its formats, selecting the remembered format entry.
    void InitDialog();
    QWidget* Control(int id) const;
    /// The codec entry's text followed by the format entry's, after OK.
    const std::string& Description() const { return m_description; }

    void accept() override;

    /// Forgets the entries chosen last (tests; start-up state).
    static void ForgetLastChoice();

private:
    struct CodecEntry {
        uint16_t tag;
        std::string name;
        std::string encoders; ///< the encoders' long names, for the description
    };
    void FillFormats(int codecEntry);

    CACMExport* m_exporter;
    std::vector<CodecEntry> m_codecs;
    std::vector<WAVEFORMATEX> m_formats;
    std::string m_description;
};

} // namespace vistrel
