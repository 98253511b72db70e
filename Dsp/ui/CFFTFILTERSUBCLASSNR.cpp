/*
 * Shows the settings of the FFT restoration engine in the controls of the Advanced Settings
 * template and writes what the user changes straight back into the engine's records. ShowSettings
 * carries values from the records to the controls, the handlers made in Connect carry them the
 * other way, and m_showing keeps the first from setting off the second. Values the records do not
 * hold live in the caller's DenoiserAdvancedValues, which must outlive the dialog. OK, Cancel and
 * closing the window all end in CloseStep, and none of them takes changes back.
 */
#include "Dsp/ui/CFFTFILTERSUBCLASSNR.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>

#include "Dsp/restoration/EngineBlocks.h"
#include "Dsp/restoration/FFTRestorationEngine.h"
#include "Dsp/ui/AdvancedSettingsTemplate.h"
#include "controls/dialogs/DialogLook.h"

namespace vistrel {

CFFTFILTERSUBCLASSNR::CFFTFILTERSUBCLASSNR(QWidget* parent, CFFTRestorationEngine& engine,
    DenoiserAdvancedValues& values, std::function<void()> closed, std::function<void()> changed)
    : QDialog(parent)
    , m_engine(engine)
    , m_values(values)
    , m_closed(std::move(closed))
    , m_changed(std::move(changed))
{
    setModal(false);
    // The controls must exist before ShowSettings and Connect, since both find them by object name
    // and silently skip what they don't find.
    BuildAdvancedSettingsTemplate(*this);
    ApplySkinnedDialogLook(*this);
    ShowSettings();
    Connect();
    // CloseStep does nothing unless this flag is set, so it also guards against closing twice.
    m_values.open = true;
}

CFFTFILTERSUBCLASSNR::~CFFTFILTERSUBCLASSNR() = default;

// The object name is the decimal control id. An unknown id gives null, which the callers'
// qobject_cast passes on as null.
QWidget* CFFTFILTERSUBCLASSNR::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CFFTFILTERSUBCLASSNR::ShowSettings()
{
    // setText and setCurrentIndex emit their change signals at once; the flag makes those handlers
    // return before they write half-shown values back.
    m_showing = true;
    const SpectrumSettings& s = *m_engine.spectrumSettings;
    auto text = [this](int id, int value) {
        if (auto* e = qobject_cast<QLineEdit*>(Control(id)))
            e->setText(QString::number(value));
    };
    text(kAdvThreshold, m_values.threshold);
    // The cast drops the fraction, so 12.7 shows as 12. The stored gain keeps its fraction because
    // this fill is not written back.
    text(kAdvMaxRange, int(s.gainTop));
    text(kAdvMinRange, int(s.gainBottom));
    text(kAdvHiddenEdit365, m_values.analysisTime);
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvResolution)))
        list->setCurrentIndex(std::clamp(m_values.resolutionIndex, 0, list->count() - 1));
    // Row 0 stands for an analysis time of 1, so a time of 5 selects row 4. Clamping affects just
    // the shown row, not the stored time.
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvAnalysisTime)))
        list->setCurrentIndex(std::clamp(m_values.analysisTime - 1, 0, list->count() - 1));
    // Buttons are only switched on here. A value that matches no button leaves its group as it
    // was.
    auto check = [this](int id, bool on) {
        if (auto* r = qobject_cast<QRadioButton*>(Control(id)); r && on)
            r->setChecked(true);
    };
    // The denoiser's record may be absent; then the spectrum's own window mode is shown.
    int32_t const mode = m_engine.denoiserSettings ? m_engine.denoiserSettings->windowMode : s.windowMode;
    check(kAdvPrecisionNormal, s.analysisHop == 0);
    check(kAdvPrecisionHigh, s.analysisHop == 1);
    check(kAdvAccuracyNoise, s.analysisWindowShape == 1);
    check(kAdvAccuracyTones, s.analysisWindowShape == 2);
    check(kAdvChannelLeft, s.analysisChannels == 1);
    check(kAdvChannelRight, s.analysisChannels == 2);
    check(kAdvChannelBoth, s.analysisChannels == 3);
    check(kAdvFilterLow, mode == 3);
    check(kAdvFilterNormal, mode == 4);
    check(kAdvFilterHigh, mode == 8);
    check(kAdvFilterTest2, mode == 10);
    // The real-time group shows the same window mode as "Precision".
    check(kAdvRealtimeLow, mode == 3);
    check(kAdvRealtimeNormal, mode == 4);
    check(kAdvRealtimeHigh, mode == 8);
    check(kAdvRealtimeTest, mode == 10);
    check(kAdvGridOff, s.grid == 1);
    check(kAdvGridOn, s.grid == 2);
    check(kAdvFigures1, s.curveDisplay == 1);
    check(kAdvFigures2, s.curveDisplay == 2);
    check(kAdvFigures3, s.curveDisplay == 3);
    check(kAdvMorph1, s.dynamicMode == 1);
    check(kAdvMorph2, s.dynamicMode == 2);
    check(kAdvMorph3, s.dynamicMode == 3);
    check(kAdvMorph4, s.dynamicMode == 4);
    m_showing = false;
}

// Writes both records, so the spectrum and the denoiser's stream keep the same mode and
// ShowSettings reads the same value from either.
void CFFTFILTERSUBCLASSNR::SetWindowMode(int32_t mode)
{
    m_engine.spectrumSettings->windowMode = mode;
    if (m_engine.denoiserSettings)
        m_engine.denoiserSettings->windowMode = mode;
}

void CFFTFILTERSUBCLASSNR::Connect()
{
    // The handlers below keep this reference to the engine's record, so that record must stay in
    // place for as long as the dialog lives.
    SpectrumSettings& s = *m_engine.spectrumSettings;
    auto changed = [this] {
        if (m_changed)
            m_changed();
    };
    // Turns the stored resolution row into an FFT size for both records: row 3 gives 1 << 11 =
    // 2048. The clamp keeps the size between 256 and 32768.
    auto setSize = [this] {
        int32_t const n = 1 << (std::clamp(m_values.resolutionIndex, 0, 7) + 8);
        m_engine.spectrumSettings->fftSize = n;
        if (m_engine.denoiserSettings)
            m_engine.denoiserSettings->fftSize = n;
    };
    for (int id : { kAdvThreshold, kAdvMaxRange, kAdvMinRange, kAdvHiddenEdit336, kAdvHiddenEdit365 })
        if (auto* e = qobject_cast<QLineEdit*>(Control(id))) {
            e->setMaxLength(10);
            // Runs on every keystroke. Typing -120 first gives "-", which is no number and is
            // ignored, then stores -1, -12 and -120 in turn.
            connect(e, &QLineEdit::textChanged, this, [this, id, &s, changed](const QString& text) {
                bool ok = false;
                int const v = text.trimmed().toInt(&ok);
                if (m_showing || !ok)
                    return;
                switch (id) {
                case kAdvThreshold:
                    m_values.threshold = v;
                    break;
                case kAdvMaxRange:
                    s.gainTop = float(v);
                    changed();
                    break;
                case kAdvMinRange:
                    s.gainBottom = float(v);
                    changed();
                    break;
                case kAdvHiddenEdit336:
                    s.analysisHop = v;
                    changed();
                    break;
                // Of the ids connected by this loop, just kAdvHiddenEdit365 gets here. The
                // analysis time list follows at the next ShowSettings.
                default:
                    m_values.analysisTime = v;
                    changed();
                    break;
                }
            });
        }
    // One row per radio button: what a click writes, and whether the changed callback is to run
    // afterwards.
    struct Radio {
        int id;
        std::function<void()> set;
        bool notify;
    };
    std::vector<Radio> const radios = {
        { kAdvPrecisionNormal, [&s] { s.analysisHop = 0; }, true },
        { kAdvPrecisionHigh, [&s] { s.analysisHop = 1; }, true },
        { kAdvAccuracyNoise, [&s] { s.analysisWindowShape = 1; }, true },
        { kAdvAccuracyTones, [&s] { s.analysisWindowShape = 2; }, true },
        { kAdvChannelLeft, [&s] { s.analysisChannels = 1; }, true },
        { kAdvChannelRight, [&s] { s.analysisChannels = 2; }, true },
        { kAdvChannelBoth, [&s] { s.analysisChannels = 3; }, true },
        { kAdvGridOff, [&s] { s.grid = 1; }, true },
        { kAdvGridOn, [&s] { s.grid = 2; }, true },
        { kAdvFigures1, [&s] { s.curveDisplay = 1; }, true },
        { kAdvFigures2, [&s] { s.curveDisplay = 2; }, true },
        { kAdvFigures3, [&s] { s.curveDisplay = 3; }, true },
        { kAdvMorph1, [&s] { s.dynamicMode = 1; }, false },
        { kAdvMorph2, [&s] { s.dynamicMode = 2; }, false },
        { kAdvMorph3, [&s] { s.dynamicMode = 3; }, false },
        { kAdvMorph4, [&s] { s.dynamicMode = 4; }, false },
        { kAdvFilterLow, [this] { SetWindowMode(3); }, false },
        { kAdvFilterNormal, [this] { SetWindowMode(4); }, false },
        { kAdvFilterHigh, [this] { SetWindowMode(8); }, false },
        { kAdvFilterTest2, [this] { SetWindowMode(10); }, false },
        { kAdvRealtimeLow, [this] { SetWindowMode(3); }, false },
        { kAdvRealtimeNormal, [this] { SetWindowMode(4); }, false },
        { kAdvRealtimeHigh, [this] { SetWindowMode(8); }, false },
        { kAdvRealtimeTest, [this] { SetWindowMode(10); }, false },
        { kAdvRealtimeTest1, [this] { SetWindowMode(10); }, false },
    };
    for (const Radio& r : radios)
        if (auto* button = qobject_cast<QRadioButton*>(Control(r.id)))
            connect(button, &QRadioButton::clicked, this, [this, r, changed] {
                r.set();
                // Refreshes the buttons that share a value: a click on kAdvFilterHigh also checks
                // kAdvRealtimeHigh. Unfinished text in the fields goes back to the stored number.
                ShowSettings();
                if (r.notify)
                    changed();
            });
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvResolution)))
        connect(list, &QComboBox::currentIndexChanged, this, [this, setSize, changed](int index) {
            // Index -1 means the list has no selection.
            if (m_showing || index < 0)
                return;
            m_values.resolutionIndex = index;
            setSize();
            changed();
        });
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvAnalysisTime)))
        connect(list, &QComboBox::currentIndexChanged, this, [this, setSize, changed](int index) {
            if (m_showing || index < 0)
                return;
            m_values.analysisTime = index + 1;
            // The analysis time also puts the size of the stored resolution back.
            setSize();
            changed();
        });
    for (int id : { 1, 2 })
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
            connect(b, &QAbstractButton::clicked, this, [this, id] { id == 1 ? accept() : reject(); });
}

// The one way out for all closing paths. The flag is cleared before the callback runs, so a second
// close, even from inside the callback, returns at once.
void CFFTFILTERSUBCLASSNR::CloseStep()
{
    if (!m_values.open)
        return;
    m_values.open = false;
    if (m_closed)
        m_closed();
    hide();
    // Deletion waits for the event loop, because this can run inside a click or close handler of
    // the dialog itself.
    deleteLater();
}

void CFFTFILTERSUBCLASSNR::accept() { CloseStep(); }

void CFFTFILTERSUBCLASSNR::reject() { CloseStep(); }

void CFFTFILTERSUBCLASSNR::closeEvent(QCloseEvent* event)
{
    CloseStep();
    event->accept();
}

} // namespace vistrel
