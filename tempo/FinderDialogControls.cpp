#include "tempo/FinderDialogControls.h"

#include <QGroupBox>
#include <QLabel>

#include <chrono>
#include <cstdio>

namespace vistrel {

QString FinderControlId(int id) { return QString::number(id); }

QString FinderFormat(const char* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return QString::fromUtf8(text);
}

uint32_t FinderSteadyMs()
{
    using namespace std::chrono;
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

} // namespace vistrel
