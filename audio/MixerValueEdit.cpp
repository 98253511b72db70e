// The value edit box of the mixer: a line edit over a fader's or knob's
// read-out (or over an editable text control) in which the user types a
// value in the control's units; Return applies it, Escape and leaving the
// box discard it.

#include "audio/FaderTaper.h"
#include "audio/MixerEditConversions.h"
#include "audio/MixerParameters.h"
#include "audio/MixerTree.h"
#include "controls/kit/SctrlHost.h"
#include "controls/kit/SctrlKit.h"
#include "controls/kit/SctrlMouse.h"
#include "controls/kit/SctrlPaint.h"
#include "controls/kit/SctrlTree.h"
#include "engine/core/Messages.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vistrel {

namespace {

    // Ends the edit on Return, Escape or loss of focus. The control is not owned and must outlive
    // the box, which is why FreeMixerTrackControls cancels the edit before it frees controls. The
    // cast in eventFilter holds because BeginValueEdit installs the filter on a QLineEdit.
    class MixerEditFilter final : public QObject {
    public:
        explicit MixerEditFilter(SctrlControl* control)
            : m_control(control)
        {
        }
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            auto* edit = static_cast<QLineEdit*>(watched);
            SctrlRoot* root = m_control->root;
            // EndValueEdit clears editWindow first, so events that a closing box still receives
            // fall through here.
            if (!root || root->editWindow != edit)
                return false;
            if (event->type() == QEvent::KeyPress) {
                const int key = static_cast<QKeyEvent*>(event)->key();
                if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                    EndValueEdit(m_control, true);
                    // Consumes the key, so the line edit does not handle Return as well.
                    return true;
                }
                if (key == Qt::Key_Escape) {
                    EndValueEdit(m_control, false);
                    return true;
                }
            } else if (event->type() == QEvent::FocusOut) {
                // Falls through to return false, because the line edit still has to process its
                // own loss of focus.
                EndValueEdit(m_control, false);
            }
            return false;
        }

    private:
        SctrlControl* m_control;
    };

    double Zoom(const SctrlRoot* root, bool vertical)
    {
        // Zoom factors count in mode 3 alone; a factor of 0 or less is taken as 1.
        if (root->zoomMode != 3)
            return 1.0;
        double z = vertical ? root->zoomY : root->zoomX;
        return z > 0 ? z : 1.0;
    }

    // The pan knob's parameter.
    constexpr int32_t kPanParamId = 201;

    // Turns the knob's 0..1 into -40..40, the sign telling which side is turned down. 0.5 gives 0,
    // 0.25 gives b = 50 and so about -6, and 0.75 gives about 6. The cut-offs near both ends keep
    // the logarithm away from zero.
    double PanToNumber(double value)
    {
        const double b = value * 200;
        if (b == 100)
            return 0;
        if (b < 1)
            return -40;
        if (b < 100)
            return 20 * std::log10(b / 100);
        if (b > 199)
            return 40;
        return -20 * std::log10((200 - b) / 100);
    }

    // Inverse of PanToNumber. The ends are set outright, as the formula would give 0.005 for -40
    // and not the full stop 0.
    double NumberToPan(double n)
    {
        if (n <= -40)
            return 0;
        if (n >= 40)
            return 1;
        if (n > 0)
            return (200 - std::pow(10.0, -n / 20) * 100) / 200;
        return std::pow(10.0, n / 20) * 100 / 200;
    }

    // The pan typed as the read-out shows it: "l:off" and "r:off" (that
    // side silent), "l:-6" or "r:-6" (that side 6 dB down); as a number
    // (negative: the right side down). Nothing for a number beyond the
    // knob's -40..40, which the user is told; letters alone are the centre.
    std::optional<double> TypedPan(const QString& typed)
    {
        QString const text = typed.trimmed().toLower();
        if (text == QLatin1String("l:off"))
            return 1.0;
        if (text == QLatin1String("r:off"))
            return 0.0;
        double number = 0;
        int sign = 1;
        // Kept in a variable because `from` points into it.
        QByteArray const bytes = text.toUtf8();
        const char* from = bytes.constData();
        if (text.startsWith(QLatin1String("l:")) || text.startsWith(QLatin1String("r:"))) {
            // The prefix names the side turned down, and a quieter left side is a positive number:
            // "l:-6" becomes 6, which is a knob value of about 0.75.
            sign = text.startsWith(QLatin1Char('l')) ? -1 : 1;
            from += 2;
            std::sscanf(from, "%lf", &number);
            if (number > 0)
                number = -number; // "l:6" means the same as "l:-6"
        } else {
            std::sscanf(from, "%lf", &number);
        }
        number *= sign;
        // Written as a negated range test so that a typed "nan", for which both comparisons fail,
        // is refused too.
        if (!(number >= -40 && number <= 40)) {
            MessageBoxText("Type a pan from -40 to 40: 0 is the centre, -6 turns the right side 6 dB down and 40 "
                           "silences the left side (the read-outs r:-6 and l:off are taken as well).");
            return std::nullopt;
        }
        return NumberToPan(number);
    }

    // Half way is 0 dB and the full value 1 is about 6 dB; below 0.005 it reads -40.
    double SendToNumber(double value) { return 200 * value < 1 ? -40 : 20 * std::log10(2 * value); }

    // Inverse of SendToNumber, with no upper limit: 12 gives about 1.99, which EndValueEdit
    // discards for lying above 1.
    double NumberToSend(double n)
    {
        const double a = std::pow(10.0, n / 20);
        return 100 * a < 1 ? 0 : a / 2;
    }

} // namespace

// Gives the number a read-out shows, chosen by parameter id. Nothing for an id without a unit;
// BeginValueEdit then shows the plain value. MixerNumberToValue has to cover the same ids, or a
// typed number would be read in another unit than the one shown.
std::optional<double> MixerValueToNumber(const SctrlControl* c, double value)
{
    if (!c)
        return std::nullopt;
    switch (c->paramId) {
    case 200:
    case 210:
        return FaderPosToDb(value);
    case 201:
        return PanToNumber(value);
    case 202:
    case 211:
        return SendToNumber(value);
    default:
        return std::nullopt;
    }
}

std::optional<double> MixerNumberToValue(const SctrlControl* c, double number)
{
    if (!c)
        return std::nullopt;
    switch (c->paramId) {
    case 200:
    case 210:
        return DbToFaderPos(number);
    case 201:
        return NumberToPan(number);
    case 202:
    case 211:
        return NumberToSend(number);
    default:
        return std::nullopt;
    }
}

// Opens the box over the control with its present value. Does nothing without a window, or for a
// control that is neither a fader nor editable text.
void BeginValueEdit(SctrlControl* c)
{
    SctrlRoot* root = c ? c->root : nullptr;
    if (!root || !root->window)
        return;
    // The root has room for one box, so an open one is discarded before it is replaced.
    if (root->edited)
        EndValueEdit(root->edited, false);
    QString text;
    QRect place;
    if (SctrlFader* f = SctrlAsFader(c)) {
        char buffer[64];
        if (auto number = MixerValueToNumber(c, f->value))
            std::snprintf(buffer, sizeof buffer, "%.1f", *number);
        else
            std::snprintf(buffer, sizeof buffer, "%.3f", f->value);
        text = QString::fromUtf8(buffer);
        // The read-out's position is relative to the fader, so both are added before the zoom is
        // applied.
        place = QRect(int((f->boxX + f->left) * Zoom(root, false)), int((f->boxY + f->top) * Zoom(root, true)),
                      f->boxWidth + 15, f->boxHeight + 2);
    } else if ((c->style & kSctrlStyleEditable) && !(c->style & kSctrlStyleReadOnly)) {
        text = QString::fromUtf8(c->caption);
        place = QRect(int(c->left * Zoom(root, false)), int(c->top * Zoom(root, true)), c->width, c->height);
    } else {
        return;
    }
    auto* edit = new QLineEdit(root->window);
    edit->setObjectName("MixerEdit");
    edit->setFrame(false);
    edit->setGeometry(place);
    edit->setText(text);
    const int slot = (c->style & kSctrlStyleSecondFont) ? root->fontIndex[1] : root->fontIndex[0];
    // The slot is checked before it is used as an index; without a font made for it the box keeps
    // its default.
    if (slot >= 0 && slot < 10 && SctrlKit().fonts[size_t(slot)].made)
        edit->setFont(SctrlKit().fonts[size_t(slot)].font);
    auto* filter = new MixerEditFilter(c);
    filter->setObjectName("MixerEditFilter");
    // The box owns the filter, so both are deleted together.
    filter->setParent(edit);
    edit->installEventFilter(filter);
    // Set before the box is shown and focused, since the filter ignores events of a box that the
    // root does not know.
    root->editWindow = edit;
    root->edited = c;
    edit->show();
    edit->selectAll();
    edit->activateWindow();
    edit->setFocus();
}

void EndValueEdit(SctrlControl* c, bool apply)
{
    SctrlRoot* root = c ? c->root : nullptr;
    if (!root || !root->editWindow)
        return;
    auto* edit = static_cast<QLineEdit*>(root->editWindow);
    // Forget the box first: its focus loss while it goes must not end it twice.
    root->editWindow = nullptr;
    root->edited = nullptr;
    const QString text = edit->text().left(100);
    const QRect covered = edit->geometry();
    if (QObject* filter = edit->findChild<QObject*>("MixerEditFilter"))
        edit->removeEventFilter(filter);
    edit->hide();
    // The filter may be running on an event of this very box, so it is deleted only later, from
    // the event loop.
    edit->deleteLater();
    if (apply) {
        // The pan is read separately because its read-out has letters, such as "r:off", that the
        // number scan below cannot take.
        if (SctrlAsFader(c) && c->paramId == kPanParamId) {
            if (std::optional<double> const value = TypedPan(text))
                SctrlSetValue(c, *value, kSctrlNotifyChange | kSctrlNotifyLink | kSctrlNotifyFinal);
        } else if (SctrlAsFader(c)) {
            double number = 0;
            std::sscanf(text.toUtf8().constData(), "%lf", &number);
            // Without a conversion the number is the value itself, matching what BeginValueEdit
            // showed. Text that does not begin with a number counts as 0, which for a send is 0 dB
            // or 0.5.
            const double value = MixerNumberToValue(c, number).value_or(number);
            // A value out of range is dropped, not clamped, and the control keeps its old one.
            if (value >= 0 && value <= 1)
                SctrlSetValue(c, value, kSctrlNotifyChange | kSctrlNotifyLink | kSctrlNotifyFinal);
        } else if ((c->style & kSctrlStyleEditable) && !(c->style & kSctrlStyleReadOnly)) {
            SctrlUpdateText(c, text.toUtf8().constData(), 99);
            SctrlCallOwner(c, c->onChange, 1.0f);
        }
    }
    // Runs for a discarded edit as well, because the box covered part of the mixer that now has to
    // be painted again.
    root->fullRequest = 1;
    if (root->window)
        root->window->InvalidateRect(covered);
}

// Called before controls are freed, while the edited control is still valid.
void CancelMixerValueEdit(ProjektInfo* project)
{
    MixerTree* tree = MixerTreeOf(project);
    if (tree && tree->root.edited)
        EndValueEdit(tree->root.edited, false);
}

}  // namespace vistrel
