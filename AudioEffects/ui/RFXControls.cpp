/*
 * Turns mouse input in the class tree, the two curve lists and the slider into changes of the
 * object's curves. The tree picks the class whose curves the available list shows; a press in
 * either list may switch a curve and keeps the other list and the editor's selected curve in step.
 * The slider works on that selected curve: in normal mode a drag with playback stopped applies
 * values as it goes, in drawing mode it collects positions and times that are written on release.
 * The controls store no object themselves but ask the editor each time.
 */
#include "AudioEffects/ui/RFXControls.h"

#include "AudioEffects/ui/DynamicFXDlg.h"
#include "AudioEffects/ui/DynamicFxEditor.h"
#include "editing/EffectParameters.h"
#include "engine/projects/EffectParameterTables.h"
#include "engine/projects/PlayListEntry.h"
#include "engine/samples/SampleInfo.h"
#include "engine/services/AudioService.h"
#include "platform/Clock.h"
#include "platform/ui/Requesters.h"

#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QStyleOptionViewItem>

namespace vistrel {

namespace {

    /// Sample flags of a sound source: in memory, in a file, MIDI or WAVE.
    constexpr int32_t kSoundSourceFlags = 0x2B;
    constexpr int32_t kAudioClass = 100;
    constexpr int32_t kVideoClass = 101;
    // Must equal the size of CRFXTreeCtrl::m_items, which is indexed by these rows; the curve rows
    // of the table start right behind them.
    constexpr int kClassRows = 6;
    /// Two presses closer than this (program clock) are a double press.
    constexpr int64_t kDoublePressMs = 400;

    bool IsSoundObject(const PlayListEntry* object)
    {
        // An object without a source track counts as not being a sound, so the tree offers it the
        // video classes.
        return object && object->sourceTrack && (object->sourceTrack->sampleFlags & kSoundSourceFlags);
    }

    /// No curve selected: neither in the two lists nor in the editor.
    void DeselectCurve(CDynamicFXDlg& editor)
    {
        editor.AvailableList()->SelectKey(-1);
        editor.ActiveList()->SelectKey(-1);
        editor.SelectCurve(-1);
    }

} // namespace

// The class tree.

CRFXTreeCtrl::CRFXTreeCtrl(CDynamicFXDlg& editor, QWidget* parent)
    : QTreeWidget(parent)
    , m_editor(editor)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    setMinimumSize(150, 220);
    connect(this, &QTreeWidget::currentItemChanged, this,
        [this](QTreeWidgetItem* current, QTreeWidgetItem*) { ShowItem(current); });
    // A press on the item that is already current does not emit currentItemChanged; this second
    // connection shows its class again in that case.
    connect(this, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem* item, int) { ShowItem(item); });
}

void CRFXTreeCtrl::Fill()
{
    clear();
    // clear() has deleted the items, so the old pointers must go before the parent search below
    // reads them.
    m_items = {};
    int32_t const excluded = IsSoundObject(m_editor.Object()) ? kVideoClass : kAudioClass;
    std::span<const RubberParamRow> const table = RubberParamTable();
    for (int n = 0; n < kClassRows; ++n) {
        const RubberParamRow& row = table[size_t(n)];
        // Drops the excluded class together with the rows directly under it.
        if (row.key == excluded || row.parent == excluded)
            continue;
        QStringList const text { QString::fromUtf8(row.name) };
        QTreeWidgetItem* item = nullptr;
        if (row.parent == -1) {
            item = new QTreeWidgetItem(this, text);
        } else {
            QTreeWidgetItem* parentItem = nullptr;
            // Searches only the items made so far, so a parent row has to stand before its
            // children in the table; a child whose parent is not found is left out.
            for (int p = 0; p < kClassRows && !parentItem; ++p)
                if (m_items[size_t(p)] && table[size_t(p)].key == row.parent)
                    parentItem = m_items[size_t(p)];
            if (!parentItem)
                continue;
            item = new QTreeWidgetItem(parentItem, text);
            parentItem->setExpanded(true);
        }
        // ShowItem reads the class key back from this role.
        item->setData(0, Qt::UserRole, row.key);
        m_items[size_t(n)] = item;
    }
    // Start on a class that has curves to show: the first child if the top item has children,
    // since ShowItem only empties the list for a parent.
    QTreeWidgetItem* first = topLevelItem(0);
    if (first && first->childCount() > 0)
        first = first->child(0);
    if (!first)
        return;
    setCurrentItem(first);
    scrollToItem(first);
    // Called directly as well, so that the list is filled even if setCurrentItem changed nothing
    // and sent no signal.
    ShowItem(first);
}

void CRFXTreeCtrl::ShowItem(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (item->childCount() > 0) {
        m_editor.AvailableList()->clear();
        return;
    }
    m_editor.AvailableList()->ShowClass(item->data(0, Qt::UserRole).toInt());
}

// The curve lists.

CRFXCurveList::CRFXCurveList(CDynamicFXDlg& editor, QWidget* parent)
    : QListWidget(parent)
    , m_editor(editor)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMinimumWidth(200);
}

QListWidgetItem* CRFXCurveList::AddCurve(int32_t key, bool ticked, bool sorted)
{
    // A key that the editor does not list adds nothing, and the caller gets null.
    const RubberParamRow* row = DynamicFxCurveRow(key);
    if (!row)
        return nullptr;
    auto* item = new QListWidgetItem(QString::fromUtf8(row->name));
    item->setData(Qt::UserRole, key);
    // Checkable in look only: the editor decides what a press on the box does.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    SetTicked(item, ticked);
    int at = count();
    if (sorted) {
        // The new item goes before the first one with a higher table index: with 8, 12 and 15
        // listed, index 10 is inserted at place 1. Without such an item it goes to the end. This
        // keeps the order only if the list is already sorted.
        int const index = RubberParamIndex(key);
        for (int n = 0; n < count(); ++n)
            if (RubberParamIndex(KeyOf(this->item(n))) > index) {
                at = n;
                break;
            }
    }
    // From here on the list owns the item; deleting the item also takes it out of the list.
    insertItem(at, item);
    return item;
}

QListWidgetItem* CRFXCurveList::ItemOf(int32_t key) const
{
    for (int n = 0; n < count(); ++n)
        if (KeyOf(item(n)) == key)
            return item(n);
    return nullptr;
}

// A missing item gives -1, the same value that stands for no selected curve.
int32_t CRFXCurveList::KeyOf(const QListWidgetItem* item) { return item ? item->data(Qt::UserRole).toInt() : -1; }

bool CRFXCurveList::Ticked(const QListWidgetItem* item)
{
    return item && item->data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

void CRFXCurveList::SetTicked(QListWidgetItem* item, bool ticked)
{
    // Null is accepted because callers pass on the result of ItemOf, which is null when the
    // curve's class is not the one shown.
    if (item)
        item->setData(Qt::CheckStateRole, ticked ? Qt::Checked : Qt::Unchecked);
}

void CRFXCurveList::SelectKey(int32_t key)
{
    QListWidgetItem* item = ItemOf(key);
    clearSelection();
    // NoUpdate moves only the keyboard position; the selection is set separately below. For a key
    // not listed the item is null, so both the current item and the selection end up empty.
    setCurrentItem(item, QItemSelectionModel::NoUpdate);
    if (!item)
        return;
    item->setSelected(true);
    scrollToItem(item);
}

QRect CRFXCurveList::CheckBoxRect(QListWidgetItem* item) const
{
    if (!item)
        return {};
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualItemRect(item);
    // The style reserves room for a check box only when this feature is set; without it the
    // rectangle would not match the box that is drawn.
    option.features |= QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = Ticked(item) ? Qt::Checked : Qt::Unchecked;
    option.text = item->text();
    return style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, this);
}

void CRFXCurveList::mousePressEvent(QMouseEvent* event)
{
    // Other buttons, and presses without an open editor, keep the usual list behaviour.
    if (event->button() != Qt::LeftButton || !OpenedDynamicFxEditor()) {
        QListWidget::mousePressEvent(event);
        return;
    }
    QPoint const at = event->position().toPoint();
    QListWidgetItem* item = itemAt(at);
    // Left presses do not reach the base class, so neither its selection nor its tick handling
    // interferes with Pressed, and the focus has to be taken by hand.
    setFocus(Qt::MouseFocusReason);
    // Pressed may delete the item, so it must not be used after this call.
    Pressed(item, item && CheckBoxRect(item).contains(at));
}

void CRFXCurveList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a double click is a press like the first: on a
    // check box it switches the curve again.
    mousePressEvent(event);
}

void CRFXListCtrl::ShowClass(int32_t classKey)
{
    clear();
    PlayListEntry* object = m_editor.Object();
    for (const RubberParamRow* row : DynamicFxCurveRows(classKey))
        AddCurve(row->key, IsRubberCurveOn(object, row->key), false);
    // If the active curve belongs to another class, this just leaves the list without a selection.
    SelectKey(m_editor.ActiveKey());
}

void CRFXListCtrl::Pressed(QListWidgetItem* item, bool onCheckBox)
{
    PlayListEntry* object = m_editor.Object();
    if (!object)
        return;
    if (!item) {
        DeselectCurve(m_editor);
        return;
    }
    int32_t const key = KeyOf(item);
    CRFXActiveListCtrl* active = m_editor.ActiveList();
    // A press on the box toggles the curve. Switching off also removes it from the active list and
    // leaves no curve selected; switching on selects it in both lists and in the editor. If the
    // box is empty although the curve is already on, nothing happens.
    if (onCheckBox) {
        if (Ticked(item)) {
            ClearRubberCurveOn(object, key);
            SetTicked(item, false);
            // The item's destructor removes it from the active list; deleting null, when the curve
            // is not listed there, does nothing.
            delete active->ItemOf(key);
            DeselectCurve(m_editor);
        } else if (!IsRubberCurveOn(object, key)) {
            SetRubberCurveOn(object, key);
            SetTicked(item, true);
            active->AddCurve(key, true, true);
            SelectKey(key);
            active->SelectKey(key);
            m_editor.SelectCurve(key);
        }
        return;
    }
    // A press on the text selects the curve and switches it on first if it is off, but it never
    // switches one off.
    if (!Ticked(item) && !IsRubberCurveOn(object, key)) {
        SetTicked(item, true);
        SetRubberCurveOn(object, key);
        active->AddCurve(key, true, true);
    }
    SelectKey(key);
    active->SelectKey(key);
    m_editor.SelectCurve(key);
}

void CRFXActiveListCtrl::Fill()
{
    clear();
    PlayListEntry* object = m_editor.Object();
    std::span<const RubberParamRow> const table = RubberParamTable();
    // Comparing the addresses admits only the row that a lookup by key would find. Rows without
    // text drop out, and a key that occurs in several rows is listed once.
    for (size_t n = kClassRows; n < table.size(); ++n)
        if (DynamicFxCurveRow(table[n].key) == &table[n] && IsRubberCurveOn(object, table[n].key))
            AddCurve(table[n].key, true, false);
    int32_t const key = m_editor.ActiveKey();
    // When the active curve is not on, the editor's selection is left untouched.
    if (ItemOf(key)) {
        SelectKey(key);
        m_editor.SelectCurve(key);
    }
}

void CRFXActiveListCtrl::Pressed(QListWidgetItem* item, bool onCheckBox)
{
    PlayListEntry* object = m_editor.Object();
    if (!object)
        return;
    if (!item) {
        DeselectCurve(m_editor);
        return;
    }
    int32_t const key = KeyOf(item);
    CRFXListCtrl* available = m_editor.AvailableList();
    // Each curve in this list is on, so a press on its box can only mean switching it off.
    if (onCheckBox) {
        ClearRubberCurveOn(object, key);
        // The key was copied above because the item is gone after this. The clicked list needs no
        // unticking, only the available list does.
        delete item;
        SetTicked(available->ItemOf(key), false);
        DeselectCurve(m_editor);
        return;
    }
    available->SelectKey(key);
    SelectKey(key);
    m_editor.SelectCurve(key);
}

// The curve slider.

CRFXSliderCtrl::CRFXSliderCtrl(CDynamicFXDlg& editor, QWidget* parent)
    : QSlider(Qt::Vertical, parent)
    , m_editor(editor)
{
    setRange(0, 65535);
    // Position 0 at the top: the largest value of the curve.
    setInvertedAppearance(true);
    setInvertedControls(true);
    setPageStep(4096);
    setSingleStep(256);
    setMinimumHeight(240);
}

int CRFXSliderCtrl::PositionAt(int y) const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    // Reverses keys and wheel to go with the inverted appearance.
    QRect const groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    QRect const handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    int const length = handle.height();
    // The thumb's centre travels over the groove less one thumb length. With a groove of 240 from
    // top 0 and a thumb of 20 the span is 220, and y = 120 gives 110, the middle of the range. The
    // minimum of 1 keeps the span usable when the groove is no longer than the thumb.
    int const span = std::max(1, groove.height() - length);
    // Heights beyond either end give the minimum or maximum, so a pointer dragged outside the
    // groove stays in range.
    return QStyle::sliderValueFromPosition(
        minimum(), maximum(), y - groove.top() - length / 2, span, option.upsideDown);
}

void CRFXSliderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !OpenedDynamicFxEditor()) {
        QSlider::mousePressEvent(event);
        return;
    }
    int32_t const key = m_editor.ActiveKey();
    // This returns before m_pressed is set, so the moves and the release that follow are not taken
    // as an edit.
    if (key == -1) {
        ui::ShowMessageBox(
            "None of the active dynamic effects is selected.", "Dynamic Effects Editor", ui::MB_OK);
        return;
    }
    bool const playing = Audio().IsPlaying();
    int64_t const now = ClockMillisecondsSince1970();
    // Counts only while playback is stopped. The test now >= m_lastPress rejects a clock that was
    // set back, which would otherwise give a negative distance below the limit.
    bool const twice = !playing && now >= m_lastPress && now - m_lastPress < kDoublePressMs;
    m_lastPress = now;
    m_pressed = true;
    int const y = int(event->position().y());
    if (twice) {
        // A double press puts the curve back to the parameter's neutral value.
        const RubberParamRow* row = DynamicFxCurveRow(key);
        // Positions run opposite to values, so a neutral value of 0 is position 32767.
        setValue(32767 - (row ? row->defaultValue : RubberParamDefault(key)));
        m_editor.ApplySliderValue();
        m_editor.RenderFrame();
    }
    // Normal mode. During playback the thumb jumps to the pointer and the value applies at once;
    // when stopped, the editor first selects the point to be edited.
    if (m_editor.DrawingFlag() == 0) {
        m_tracking = true;
        if (playing) {
            setValue(PositionAt(y));
            m_editor.ApplySliderValue();
        } else {
            m_editor.SelectPointAtStart();
        }
        // After a double press the base class is skipped, since its own handling of the press
        // could move the thumb off the neutral value.
        if (!twice)
            QSlider::mousePressEvent(event);
        return;
    }
    // The press itself is not recorded. Samples come from moves only, so a click or a single move
    // stays below the two samples that WriteDrawnGesture needs.
    m_editor.gesturePositions.clear();
    m_editor.gestureTimes.clear();
    // In drawing mode the thumb follows the pointer.
    if (!twice)
        setValue(PositionAt(y));
}

void CRFXSliderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pressed || !(event->buttons() & Qt::LeftButton) || !OpenedDynamicFxEditor()) {
        QSlider::mouseMoveEvent(event);
        return;
    }
    bool const playing = Audio().IsPlaying();
    if (m_editor.DrawingFlag() != 0) {
        if (playing)
            return;
        setValue(PositionAt(int(event->position().y())));
        // Position and time are added in pairs, so that equal indexes belong together in both
        // vectors.
        m_editor.gesturePositions.push_back(value());
        m_editor.gestureTimes.push_back(DynamicFxGestureTime());
        return;
    }
    // The base class moves the thumb first; ApplySliderValue then works with the new position.
    QSlider::mouseMoveEvent(event);
    if (!playing) {
        m_editor.ApplySliderValue();
        m_editor.RenderFrame();
    }
}

void CRFXSliderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pressed || !OpenedDynamicFxEditor()) {
        QSlider::mouseReleaseEvent(event);
        return;
    }
    m_pressed = false;
    bool const playing = Audio().IsPlaying();
    if (m_editor.DrawingFlag() != 0) {
        // During playback nothing is written, and the 0 also suppresses the frame and the undo
        // step below.
        double const stretch = playing ? 0.0
                                       : WriteDrawnGesture(m_editor.Projekt(), m_editor.Object(),
                                           m_editor.gesturePositions, m_editor.gestureTimes);
        m_editor.gesturePositions.clear();
        m_editor.gestureTimes.clear();
        if (stretch > 0.0) {
            m_editor.RenderFrame();
            m_editor.TakeUndoStep();
        }
        return;
    }
    QSlider::mouseReleaseEvent(event);
    if (!playing) {
        m_editor.ApplySliderValue();
        m_editor.RenderFrame();
    }
    m_tracking = false;
    // One undo step covers the whole drag from press to release, not each move.
    m_editor.TakeUndoStep();
}

// Qt sends this event in place of the second press; passing it on is what lets the double press be
// noticed there.
void CRFXSliderCtrl::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

} // namespace vistrel
