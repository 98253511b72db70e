#pragma once
// The small pieces the BPM Finder and Loop Finder dialogs are laid out
// with: controls named by their id at a fixed place, number texts and the
// millisecond clock of the tap timing.
//
// Thread: the user-interface thread.

#include <QRect>
#include <QString>

#include <cstdint>

class QGroupBox;
class QLabel;
class QWidget;

namespace vistrel {

class TU_UniButton;

/// The object name of control `id`.
QString FinderControlId(int id);
/// `value` through the printf format `format`.
QString FinderFormat(const char* format, double value);
/// The steady clock in milliseconds (wraps after 49 days, as tap timing
/// expects).
uint32_t FinderSteadyMs();
/// A label named `id` at `rect`, vertically centred.
QLabel* AddFinderLabel(
    QWidget* parent, int id, const QString& text, QRect rect, Qt::Alignment align = Qt::AlignLeft);
/// A group frame named `id` at `rect`, below the controls it frames.
QGroupBox* AddFinderGroup(QWidget* parent, int id, const QString& title, QRect rect);
/// A skinned button named `id` at `rect`, its pictures
/// "Bitmaps\<picture>_u.bmp" and "_d.bmp".
TU_UniButton* AddFinderButton(
    QWidget* parent, int id, const char* caption, const char* picture, QRect rect, uint32_t options);

} // namespace vistrel
