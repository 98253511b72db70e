#pragma once
// The denoiser's "Advanced Settings" (template 486): analysis hop, window
// shape, channels and time, the window mode of the denoiser's stream, the
// display's ranges, threshold, grid, curve numbers, dynamic mode and the
// FFT resolution, written into the FFT restoration engine's settings as the
// user changes them. Modeless; the denoiser dialog is told when it closes.
//
// Thread: the user-interface thread.

#include <functional>

#include <QDialog>

namespace vistrel {

class CFFTRestorationEngine;

/// The denoiser's Advanced Settings values the engine's settings records
/// do not hold.
struct DenoiserAdvancedValues {
    int32_t threshold = -120; ///< dB
    int32_t analysisTime = 1; ///< seconds
    int32_t resolutionIndex = 3; ///< fftSize = 2^(index + 8)
    bool open = false; ///< the engine's Advanced-Settings-open flag
};

class CFFTFILTERSUBCLASSNR final : public QDialog {
public:
    /// `closed` runs when the dialog closes (the denoiser dialog enables
    /// its OK button again); `changed` after a change that the display
    /// shows (the denoiser dialog repaints or re-applies its zoom).
    CFFTFILTERSUBCLASSNR(QWidget* parent, CFFTRestorationEngine& engine, DenoiserAdvancedValues& values,
        std::function<void()> closed = {}, std::function<void()> changed = {});
    ~CFFTFILTERSUBCLASSNR() override;

    QWidget* Control(int id) const;
    void ShowSettings();
    void CloseStep();

    void accept() override;
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void Connect();
    void SetWindowMode(int32_t mode);
    CFFTRestorationEngine& m_engine;
    DenoiserAdvancedValues& m_values;
    std::function<void()> m_closed;
    std::function<void()> m_changed;
    bool m_showing = false;
};

} // namespace vistrel
