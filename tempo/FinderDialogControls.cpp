/*
 * Creates labels, group frames and skinned buttons as children of the given parent, which
 * therefore owns and deletes them, and names each by its decimal id so that findChild can look it
 * up.
 */
#include "tempo/FinderDialogControls.h"

#include "controls/tool/TU_UniButton.h"

#include <QGroupBox>
#include <QLabel>

#include <chrono>
#include <cstdio>
#include <string>

namespace vistrel {

QString FinderControlId(int id) { return QString::number(id); }

QString FinderFormat(const char* format, double value)
{
    // Texts longer than 63 characters are cut by snprintf. `format` must hold exactly one
    // conversion, and it must take a double, such as %.2f.
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

uint32_t FinderSteadyMs()
{
    using namespace std::chrono;
    // The cast keeps the low 32 bits, so the unsigned difference of two readings stays right
    // across one wrap.
    return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

QLabel* AddFinderLabel(QWidget* parent, int id, const QString& text, QRect rect, Qt::Alignment align)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(FinderControlId(id));
    label->setGeometry(rect);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

QGroupBox* AddFinderGroup(QWidget* parent, int id, const QString& title, QRect rect)
{
    auto* group = new QGroupBox(title, parent);
    group->setObjectName(FinderControlId(id));
    group->setGeometry(rect);
    group->lower();
    return group;
}

TU_UniButton* AddFinderButton(
    QWidget* parent, int id, const char* caption, const char* picture, QRect rect, uint32_t options)
{
    auto* button = new TU_UniButton(parent);
    button->setObjectName(FinderControlId(id));
    button->setGeometry(rect);
    TU_UniButtonPictures pictures;
    pictures.up = std::string("Bitmaps\\") + picture + "_u.bmp";
    pictures.pressed = std::string("Bitmaps\\") + picture + "_d.bmp";
    button->Setup(id, pictures, caption, options);
    return button;
}

} // namespace vistrel
