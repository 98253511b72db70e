/*
 * Builds and runs the property window of one plug-in node, with one row of widgets per control
 * port. A user's change goes from the widget through Changed to the node; ShowValues goes the
 * other way, from the plug-in to the widgets, with m_updating set so that the two don't feed each
 * other. Rows and preset addresses are kept in the order of the plug-in's lists, and an index is
 * the only link between them. Node and window point at each other, and closing or deleting the
 * window has to undo both sides. The free functions open, place and close the windows and hand
 * themselves to the graph code as callbacks.
 */
#include "AudioEffects/plugins/PlugInProperties.h"

#include "AudioEffects/plugins/FilterGraph.h"
#include "AudioEffects/plugins/DirectEdDlg.h"
#include "AudioEffects/plugins/GraphWindows.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vistrel {

namespace {

constexpr int kSliderSteps = 1000;
constexpr int kPageTop = 40;

QString ValueText(const PlugInControlPort& port, float value)
{
    if (port.integer)
        return QString::number(std::lround(value));
    // Four significant digits: 0.123456 shows as 0.1235, and 12345.6 as 1.235e+04.
    return QString::number(double(value), 'g', 4);
}

WindowPlacement PlacementOf(const QWidget* window)
{
    WindowPlacement placement;
    QRect const frame = window->geometry();
    placement.showCmd = window->isVisible() ? (window->isMinimized() ? 2 : 1) : 0;
    // Right and bottom are one past the last pixel, unlike QRect::right() and bottom(), so right
    // minus left gives back the exact width when the window is restored. The rectangle leaves out
    // the window frame, as setGeometry expects.
    placement.normal = {frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
    return placement;
}

} // namespace

PlugInPropertiesDialog::PlugInPropertiesDialog(PInNode* node, QWidget* owner) : QDialog(owner), m_node(node)
{
    setWindowTitle(QString::fromStdString(node->name));
    setObjectName("282");
    // Closing also deletes the dialog, so the node's pointer to it must be cleared by then;
    // closeEvent does that.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    m_presets = new QComboBox(this);
    m_presets->setObjectName("471");
    m_presets->setMinimumWidth(200);
    m_previous = new QPushButton(tr("Previous"), this);
    m_previous->setObjectName("506");
    m_next = new QPushButton(tr("Next"), this);
    m_next->setObjectName("114");
    top->addWidget(m_presets, 1);
    top->addWidget(m_previous);
    top->addWidget(m_next);
    layout->addLayout(top);

    // One generated page: previous and next stay off.
    m_previous->setEnabled(false);
    m_next->setEnabled(false);

    PlugInInstance* instance = node->Instance();
    auto* page = new QGridLayout;
    const std::vector<PlugInControlPort>& controls = instance->Controls();
    // Sized in full before the loop, as the connected lambdas find their row by the index they
    // capture.
    m_rows.resize(controls.size());
    for (size_t i = 0; i < controls.size(); ++i) {
        const PlugInControlPort& port = controls[i];
        int const row = int(i);
        page->addWidget(new QLabel(QString::fromStdString(port.name), this), row, 0);
        if (port.toggled) {
            m_rows[i].check = new QCheckBox(this);
            page->addWidget(m_rows[i].check, row, 1);
            connect(m_rows[i].check, &QCheckBox::toggled, this, [this, i] { Changed(i); });
        } else {
            auto* slider = new QSlider(Qt::Horizontal, this);
            slider->setMinimumWidth(220);
            if (port.integer && port.maximum - port.minimum <= kSliderSteps)
                slider->setRange(int(std::lround(port.minimum)), int(std::lround(port.maximum)));
            else
                slider->setRange(0, kSliderSteps);
            m_rows[i].slider = slider;
            page->addWidget(slider, row, 1);
            // Connected after the range is set, because setRange can move the slider and emit
            // valueChanged.
            connect(slider, &QSlider::valueChanged, this, [this, i] { Changed(i); });
        }
        m_rows[i].value = new QLabel(this);
        m_rows[i].value->setMinimumWidth(60);
        page->addWidget(m_rows[i].value, row, 2);
    }
    if (controls.empty())
        page->addWidget(new QLabel(tr("This plug-in has no controls."), this), 0, 0);
    layout->addLayout(page);
    layout->addStretch(1);

    std::vector<PlugInPreset> const presets = instance->Presets();
    // With more than 128 presets none is listed, and the box is disabled just as for a plug-in
    // without presets.
    if (!presets.empty() && presets.size() <= 128) {
        for (const PlugInPreset& preset : presets) {
            m_presets->addItem(QString::fromStdString(preset.label));
            // Appended in step with the box, so a box index is also the index of the preset's
            // address.
            m_presetUris.push_back(preset.uri);
        }
        // Shows the first name without applying that preset; the controls keep the plug-in's
        // present values.
        m_presets->setCurrentIndex(0);
    }
    m_presets->setEnabled(!m_presetUris.empty());
    // The activated signal comes from the user's choice alone, so the setCurrentIndex call in
    // ChoosePreset doesn't call it again.
    connect(m_presets, qOverload<int>(&QComboBox::activated), this, [this](int index) { ChoosePreset(index); });
    ShowValues();
}

PlugInPropertiesDialog::~PlugInPropertiesDialog()
{
    // Closed with its owner (the mixer), which deletes it without a close
    // event: its placement is remembered all the same.
    if (m_node && m_node->propertyWindow == this) {
        m_node->placement = PlacementOf(this);
        m_node->placement->showCmd = 0;
        m_node->currentPage = 1;
        m_node->propertyWindow = nullptr;
    }
}

float PlugInPropertiesDialog::SliderToValue(size_t control, int position) const
{
    const PlugInControlPort& port = m_node->Instance()->Controls()[control];
    if (port.integer && m_rows[control].slider->maximum() != kSliderSteps)
        return float(position);
    double const t = double(position) / kSliderSteps;
    double value;
    // Equal slider steps multiply the value by equal factors: over 20 to 20000, position 500 gives
    // 20 * 1000^0.5, about 632. The minimum must be above 0, as the ratio is undefined otherwise.
    // A linear port from -60 to 0 gives -30 at the same position.
    if (port.logarithmic && port.minimum > 0 && port.maximum > port.minimum)
        value = port.minimum * std::pow(double(port.maximum) / port.minimum, t);
    else
        value = port.minimum + t * (double(port.maximum) - port.minimum);
    return port.integer ? float(std::lround(value)) : float(value);
}

int PlugInPropertiesDialog::ValueToSlider(size_t control, float value) const
{
    const PlugInControlPort& port = m_node->Instance()->Controls()[control];
    if (port.integer && m_rows[control].slider->maximum() != kSliderSteps)
        return int(std::lround(value));
    double t = 0;
    // A port with an empty range keeps t at 0, which avoids dividing by zero and puts the slider
    // at its left end.
    if (port.maximum > port.minimum) {
        // This undoes the power in SliderToValue. A value of 0 or less has no logarithm and takes
        // the linear branch; it lies below the positive minimum there, so t is negative and is
        // clamped to 0.
        if (port.logarithmic && port.minimum > 0 && value > 0)
            t = std::log(double(value) / port.minimum) / std::log(double(port.maximum) / port.minimum);
        else
            t = (double(value) - port.minimum) / (double(port.maximum) - port.minimum);
    }
    // A value outside the port's range rests at the nearer end of the slider, while its label
    // still shows the true number.
    return int(std::lround(std::clamp(t, 0.0, 1.0) * kSliderSteps));
}

void PlugInPropertiesDialog::Changed(size_t control)
{
    // Setting a widget in ShowValues emits the same signal as the user does. Without this check
    // the rounded slider position would be written back: 0.12345 on a port from 0 to 1 would
    // become 0.123 in the plug-in.
    if (m_updating)
        return;
    const Row& row = m_rows[control];
    float const value = row.check ? (row.check->isChecked() ? 1.0f : 0.0f) : SliderToValue(control, row.slider->value());
    m_node->SetControlValue(control, value);
    row.value->setText(ValueText(m_node->Instance()->Controls()[control], value));
}

void PlugInPropertiesDialog::ShowValues()
{
    m_updating = true;
    PlugInInstance* instance = m_node->Instance();
    for (size_t i = 0; i < m_rows.size(); ++i) {
        float const value = instance->ControlValue(i);
        if (m_rows[i].check)
            m_rows[i].check->setChecked(value > 0.5f);
        else
            m_rows[i].slider->setValue(ValueToSlider(i, value));
        m_rows[i].value->setText(ValueText(instance->Controls()[i], value));
    }
    m_updating = false;
}

// Worked out from the widget and not read from the plug-in, so it can differ from the plug-in's
// value by the rounding to a slider step.
float PlugInPropertiesDialog::ShownValue(size_t control) const
{
    const Row& row = m_rows[control];
    return row.check ? (row.check->isChecked() ? 1.0f : 0.0f) : SliderToValue(control, row.slider->value());
}

QWidget* PlugInPropertiesDialog::ControlWidget(size_t control) const
{
    return m_rows[control].check ? static_cast<QWidget*>(m_rows[control].check) : m_rows[control].slider;
}

void PlugInPropertiesDialog::ChoosePreset(int index)
{
    if (index < 0 || size_t(index) >= m_presetUris.size())
        return;
    m_presets->setCurrentIndex(index);
    // A node can hold several instances, and all of them need the preset to sound alike.
    // ShowValues then reads back from the one that Instance() returns.
    for (auto& instance : m_node->instances)
        instance->ApplyPreset(m_presetUris[size_t(index)]);
    ShowValues();
}

void PlugInPropertiesDialog::closeEvent(QCloseEvent* event)
{
    if (m_node) {
        m_node->placement = PlacementOf(this);
        m_node->placement->showCmd = 0;
        m_node->currentPage = 1;
        m_node->propertyWindow = nullptr;
    }
    // Keeps the destructor, which runs later, from touching the node. The methods that read
    // controls through m_node must not be called from here on.
    m_node = nullptr;
    QDialog::closeEvent(event);
}

void PlugInPropertiesDialog::keyPressEvent(QKeyEvent* event)
{
    // QDialog answers Escape with reject(); close() is used so that closeEvent runs and stores the
    // placement.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

QPoint PlaceBeside(const QRect& owner, const QSize& size, const QRect& screen)
{
    // A gap of its own between the two windows, which also takes up a frame
    // the window manager gives the window after it is placed.
    constexpr int kGap = 8;
    // In order of preference. With an owner at x 100 and 400 wide, right() is 499, so a window on
    // its right starts at 508; one 200 wide on its left would start at -108.
    QRect const candidates[] = {
        QRect(QPoint(owner.right() + 1 + kGap, owner.top()), size),
        QRect(QPoint(owner.left() - kGap - size.width(), owner.top()), size),
        QRect(QPoint(owner.left(), owner.top() - kGap - size.height()), size),
        QRect(QPoint(owner.left(), owner.bottom() + 1 + kGap), size),
    };
    for (const QRect& r : candidates)
        if (screen.contains(r))
            return r.topLeft();
    const QRect* best = &candidates[0];
    // Below any real area, so the first candidate is taken even if none shows at all. The strict
    // comparison lets the earlier candidate win a tie.
    int bestArea = -1;
    for (const QRect& r : candidates) {
        QRect const shown = r.intersected(screen);
        int const area = shown.isEmpty() ? 0 : shown.width() * shown.height();
        if (area > bestArea) {
            best = &r;
            bestArea = area;
        }
    }
    // On a screen from 0 to 1919 a window 300 wide can start at 1620 at most. The inner max keeps
    // the upper bound from falling below the lower, which std::clamp does not allow; a window
    // wider than the screen then starts at its left edge.
    int const x = std::clamp(best->left(), screen.left(), std::max(screen.left(), screen.right() + 1 - size.width()));
    int const y = std::clamp(best->top(), screen.top(), std::max(screen.top(), screen.bottom() + 1 - size.height()));
    return { x, y };
}

int OpenPlugInPropertiesBeside(FilterGraph* graph, int position, QWidget* owner)
{
    PInNode* node = nullptr;
    if (FindPlugInNode(graph, position, node) != win::S_OK || !node->Instance())
        return 1;
    // A window already open keeps its place and its owner; it is only shown and brought to the
    // front.
    PlugInPropertiesDialog* window = node->propertyWindow;
    if (!window) {
        InstallPlugInWindows();
        window = new PlugInPropertiesDialog(node, owner);
        node->propertyWindow = window;
        if (node->placement && node->placement->showCmd != 0) {
            const win::RECT& r = node->placement->normal;
            window->setGeometry(r.left, r.top, r.right - r.left, r.bottom - r.top);
        } else {
            QSize const page = window->sizeHint();
            window->resize(page.width() + 20, page.height() + 70 - kPageTop);
            if (owner && owner->isVisible()) {
                QScreen* screen = owner->screen();
                // Without a screen the area is just the window's own size at the origin, which
                // makes PlaceBeside return 0, 0.
                QRect const area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), window->size());
                window->move(PlaceBeside(owner->frameGeometry(), window->size(), area));
            } else {
                window->move(0, kPageTop);
            }
        }
    }
    window->show();
    window->raise();
    window->activateWindow();
    return 0;
}

int OpenPlugInProperties(FilterGraph* graph, int position) { return OpenPlugInPropertiesBeside(graph, position, nullptr); }

void ClosePlugInProperties(PInNode* node)
{
    // No pointer is cleared here: close() leads to closeEvent, which stores the placement and
    // empties propertyWindow.
    if (node && node->propertyWindow)
        node->propertyWindow->close();
}

bool PlugInPropertiesPlacement(const PInNode* node, WindowPlacement& placement)
{
    // On false the caller's placement is left unchanged. On true showCmd is 1 or 2, since the
    // window is visible.
    if (!node || !node->propertyWindow || !node->propertyWindow->isVisible())
        return false;
    placement = PlacementOf(node->propertyWindow);
    return true;
}

void InstallPlugInWindows()
{
    // The whole set is handed over each time with the same functions, so repeated calls are
    // harmless.
    PlugInWindows windows;
    windows.closeEditor = CloseGraphEditorDialog;
    windows.closeProperties = ClosePlugInProperties;
    windows.propertiesPlacement = PlugInPropertiesPlacement;
    windows.openProperties = OpenPlugInProperties;
    SetPlugInWindows(windows);
}

} // namespace vistrel
