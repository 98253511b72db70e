/*
 * Edits the spectral editor's settings through the same Advanced Settings template, for a project
 * whose source may be mono. S() gives the live record, so a change takes effect in it at once and
 * Cancel does not undo it. ShowSettings fills the controls under m_showing; afterwards OnEdit,
 * OnRadio and the two list handlers store the new value and then ask the editor to analyse again
 * or to repaint, depending on what the setting affects. CloseStep reports to the editor and drops
 * the pointer to it, after which the handlers still store values but call nobody.
 */
#include "Dsp/ui/CFFTFILTERSUBCLASS_TU.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

#include <algorithm>
#include <cmath>

#include "Dsp/spectral/SpectralEditSettings.h"
#include "Dsp/ui/AdvancedSettingsTemplate.h"
#include "Dsp/ui/CDSP6_TU.h"
#include "Dsp/ui/SpectralPreview.h"
#include "controls/dialogs/DialogLook.h"
#include "editing/ArrangementQueries.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/projects/ProjektInfo.h"
#include "engine/samples/SampleInfo.h"

namespace vistrel {

namespace {

    SpectralEditSettings& S() { return SpectralEditor().settings; }

    struct RadioSetting {
        int id;
        int value;
    };

} // namespace

CFFTFILTERSUBCLASS_TU::CFFTFILTERSUBCLASS_TU(CDSP6_TU* editor, ProjektInfo* project)
    : CMyBeautyDialog(kAdvancedSettingsTemplate, editor)
    , m_editor(editor)
{
    setModal(false);
    // CloseStep deletes the dialog itself, so Qt must not do it on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    BuildAdvancedSettingsTemplate(*this);
    ApplySkinnedDialogLook(*this);
    PlaceControlsInClient();
    // A mono source offers only the channel radio that is checked.
    ProjektInfo* wave = project;
    // In a slideshow project the sound belongs to the selected object's source, so that is what
    // gets tested for mono. With nothing selected the project itself is tested.
    if (project && project->kind == kProjektSlideshow)
        if (PlayListEntry* object = GetSelectedObject(project, nullptr))
            wave = object->sourceProjekt;
    // The order matters: FirstTrack is asked only once there is a project with exactly one track.
    bool const mono = wave && wave->trackCount == 1 && FirstTrack(wave) && FirstTrack(wave)->channels == 1;
    // Must come before the mono step, which disables by what is checked. With Channels at 3, Left
    // and Right are disabled and Both stays usable.
    ShowSettings();
    if (mono)
        for (int id : { kAdvChannelLeft, kAdvChannelRight, kAdvChannelBoth })
            if (auto* r = qobject_cast<QRadioButton*>(Control(id)); r && !r->isChecked())
                r->setEnabled(false);
    Connect();
}

CFFTFILTERSUBCLASS_TU::~CFFTFILTERSUBCLASS_TU() = default;

QWidget* CFFTFILTERSUBCLASS_TU::Control(int id) const { return findChild<QWidget*>(QString::number(id)); }

void CFFTFILTERSUBCLASS_TU::ShowSettings()
{
    m_showing = true;
    const SpectralEditSettings& s = S();
    auto text = [this](int id, int value) {
        if (auto* e = qobject_cast<QLineEdit*>(Control(id)))
            e->setText(QString::number(value));
    };
    text(kAdvThreshold, s.Threshold);
    text(kAdvMaxRange, s.Max_Range);
    text(kAdvMinRange, s.Min_Range);
    text(kAdvHiddenEdit365, s.Anal_Frames);
    // The list row is kept beside the settings record, not in it, and has to match Resolution; the
    // list handler in Connect sets both together.
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvResolution)))
        list->setCurrentIndex(std::clamp(SpectralEditor().resolutionIndex, 0, list->count() - 1));
    // Frame counts 0 and 1 both show row 0, as the rows start at 1 frame.
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvAnalysisTime)))
        list->setCurrentIndex(std::clamp(s.Anal_Frames - 1, 0, list->count() - 1));
    auto check = [this](int id, bool on) {
        if (auto* r = qobject_cast<QRadioButton*>(Control(id)); r && on)
            r->setChecked(true);
    };
    check(kAdvPrecisionNormal, s.Analyse_Precision == 0);
    check(kAdvPrecisionHigh, s.Analyse_Precision == 1);
    check(kAdvAccuracyNoise, s.Analyse_Accuracy == 1);
    check(kAdvAccuracyTones, s.Analyse_Accuracy == 2);
    check(kAdvChannelLeft, s.Channels == 1);
    check(kAdvChannelRight, s.Channels == 2);
    check(kAdvChannelBoth, s.Channels == 3);
    // The numbers do not rise with the precision: low is 8, normal 3, high 4. OnRadio writes the
    // same numbers, so change both places together.
    check(kAdvFilterLow, s.Filter_Precision == 8);
    check(kAdvFilterNormal, s.Filter_Precision == 3);
    check(kAdvFilterHigh, s.Filter_Precision == 4);
    check(kAdvFilterTest2, s.Filter_Precision == 10);
    // The real-time precision is a setting of its own here and may differ from the filter
    // precision above.
    check(kAdvRealtimeTest, s.Filter_Precision_Realtime == 10);
    check(kAdvRealtimeLow, s.Filter_Precision_Realtime == 8);
    check(kAdvRealtimeNormal, s.Filter_Precision_Realtime == 3);
    check(kAdvRealtimeHigh, s.Filter_Precision_Realtime == 4);
    check(kAdvGridOff, s.Gitter == 1);
    check(kAdvGridOn, s.Gitter == 2);
    check(kAdvFigures1, s.Number_Figures == 1);
    check(kAdvFigures2, s.Number_Figures == 2);
    check(kAdvFigures3, s.Number_Figures == 3);
    check(kAdvMorph1, s.Morph_Mode == 1);
    check(kAdvMorph2, s.Morph_Mode == 2);
    check(kAdvMorph3, s.Morph_Mode == 3);
    check(kAdvMorph4, s.Morph_Mode == 4);
    m_showing = false;
}

void CFFTFILTERSUBCLASS_TU::Connect()
{
    for (int id : { kAdvThreshold, kAdvMaxRange, kAdvMinRange, kAdvHiddenEdit336, kAdvHiddenEdit365 })
        if (auto* e = qobject_cast<QLineEdit*>(Control(id))) {
            e->setMaxLength(10);
            connect(e, &QLineEdit::textChanged, this, [this, id](const QString& t) { OnEdit(id, t); });
        }
    // Connects every radio button whose object name is a number; OnRadio ignores ids it does not
    // know.
    for (QRadioButton* r : findChildren<QRadioButton*>()) {
        bool ok = false;
        int const id = r->objectName().toInt(&ok);
        if (ok)
            connect(r, &QRadioButton::clicked, this, [this, id] { OnRadio(id); });
    }
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvResolution)))
        connect(list, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (m_showing || index < 0)
                return;
            SpectralEditor().resolutionIndex = index;
            // Row 0 is 256 points and each further row doubles it, so row 3 gives 2048.
            S().Resolution = 1 << (index + 8);
            if (m_editor)
                m_editor->ReanalyseIfChanged();
        });
    if (auto* list = qobject_cast<QComboBox*>(Control(kAdvAnalysisTime)))
        connect(list, &QComboBox::currentIndexChanged, this, [this](int index) {
            if (m_showing || index < 0)
                return;
            // Row 0 means 1 frame; rows past the 60th all store 60, the same upper limit as in
            // OnEdit.
            S().Anal_Frames = int16_t(std::min(index + 1, 60));
            if (m_editor)
                m_editor->ReanalyseIfChanged();
        });
    for (int id : { 1, 2 })
        if (auto* b = qobject_cast<QAbstractButton*>(Control(id)))
            connect(b, &QAbstractButton::clicked, this, [this, id] { id == 1 ? accept() : reject(); });
}

void CFFTFILTERSUBCLASS_TU::OnEdit(int id, const QString& text)
{
    if (m_showing)
        return;
    SpectralEditSettings& s = S();
    bool ok = false;
    // An empty field or a lone minus sign is no number, so the old setting stays while the user is
    // still typing.
    long const typed = text.trimmed().toLong(&ok);
    if (!ok)
        return;
    // Brings the typed number into range and puts the corrected one in the field: 500 for the
    // threshold becomes 100 in both. The signal blocker keeps that setText from calling OnEdit
    // again. The limits used below all fit int16_t, so the cast loses nothing.
    auto limit = [&](long lo, long hi) {
        long const v = std::clamp(typed, lo, hi);
        if (v != typed)
            if (auto* e = qobject_cast<QLineEdit*>(Control(id))) {
                QSignalBlocker block(e);
                e->setText(QString::number(v));
            }
        return int16_t(v);
    };
    switch (id) {
    case kAdvThreshold:
        s.Threshold = limit(-200, 100);
        break;
    case kAdvMaxRange:
        s.Max_Range = limit(-50, 200);
        if (m_editor)
            m_editor->RepaintGraphIfChanged();
        break;
    case kAdvMinRange:
        s.Min_Range = limit(-200, 0);
        if (m_editor)
            m_editor->RepaintGraphIfChanged();
        break;
    case kAdvHiddenEdit336:
        // This field and the next are limited without correcting their text, so field and setting
        // can differ: a typed 7 stores 2. The L suffixes are needed because std::clamp wants all
        // its arguments of one type.
        s.Analyse_Precision = int16_t(std::clamp(typed, 0L, 2L));
        if (m_editor)
            m_editor->ReanalyseIfChanged();
        break;
    case kAdvHiddenEdit365:
        s.Anal_Frames = int16_t(std::clamp(typed, 0L, 60L));
        if (m_editor)
            m_editor->ReanalyseIfChanged();
        break;
    default:
        break;
    }
}

void CFFTFILTERSUBCLASS_TU::OnRadio(int id)
{
    SpectralEditSettings& s = S();
    // Records what the editor must do after the switch. Settings that leave it at Nothing are just
    // stored.
    enum { Reanalyse, Repaint, Nothing } follow = Nothing;
    switch (id) {
    case kAdvPrecisionNormal:
    case kAdvPrecisionHigh:
        s.Analyse_Precision = int16_t(id == kAdvPrecisionHigh ? 1 : 0);
        follow = Reanalyse;
        break;
    case kAdvAccuracyNoise:
    case kAdvAccuracyTones:
        s.Analyse_Accuracy = int16_t(id == kAdvAccuracyTones ? 2 : 1);
        follow = Reanalyse;
        break;
    case kAdvChannelLeft:
    case kAdvChannelRight:
    case kAdvChannelBoth:
        // Relies on the three channel ids being consecutive: Left gives 1, Right 2 and Both 3. The
        // Morph ids below need the same.
        s.Channels = int16_t(id - kAdvChannelLeft + 1);
        follow = Reanalyse;
        break;
    case kAdvGridOff:
    case kAdvGridOn:
        s.Gitter = int16_t(id == kAdvGridOn ? 2 : 1);
        follow = Repaint;
        break;
    case kAdvFigures1:
    case kAdvFigures2:
    case kAdvFigures3:
        s.Number_Figures = int16_t(id == kAdvFigures1 ? 1 : id == kAdvFigures2 ? 2 : 3);
        follow = Repaint;
        break;
    case kAdvMorph1:
    case kAdvMorph2:
    case kAdvMorph3:
    case kAdvMorph4:
        s.Morph_Mode = int16_t(id - kAdvMorph1 + 1);
        break;
    case kAdvFilterLow:
        s.Filter_Precision = 8;
        break;
    case kAdvFilterNormal:
        s.Filter_Precision = 3;
        break;
    case kAdvFilterHigh:
        s.Filter_Precision = 4;
        break;
    case kAdvFilterTest2:
        s.Filter_Precision = 10;
        break;
    case kAdvRealtimeTest:
    case kAdvRealtimeTest1:
        s.Filter_Precision_Realtime = 10;
        break;
    case kAdvRealtimeLow:
        s.Filter_Precision_Realtime = 8;
        break;
    case kAdvRealtimeNormal:
        s.Filter_Precision_Realtime = 3;
        break;
    case kAdvRealtimeHigh:
        s.Filter_Precision_Realtime = 4;
        break;
    // Returns before the editor is called, since no setting was changed.
    default:
        return;
    }
    if (!m_editor)
        return;
    if (follow == Reanalyse)
        m_editor->ReanalyseIfChanged();
    else if (follow == Repaint)
        m_editor->RepaintGraphIfChanged();
}

// The shared end of OK, Cancel and window closing. m_open is cleared first, so a close set off by
// the editor's reaction does nothing.
void CFFTFILTERSUBCLASS_TU::CloseStep()
{
    if (!m_open)
        return;
    m_open = false;
    if (m_editor)
        m_editor->AdvancedSettingsClosed();
    // The dialog lives on until the event loop deletes it; without the pointer, a late signal
    // cannot reach the editor.
    m_editor = nullptr;
    hide();
    deleteLater();
}

void CFFTFILTERSUBCLASS_TU::accept()
{
    // While the preview plays the dialog stays open.
    if (SpectralPreviewPlaying())
        return;
    CloseStep();
}

// Unlike accept, this and closeEvent do not wait for the preview to stop.
void CFFTFILTERSUBCLASS_TU::reject() { CloseStep(); }

void CFFTFILTERSUBCLASS_TU::closeEvent(QCloseEvent* event)
{
    CloseStep();
    event->accept();
}

} // namespace vistrel
