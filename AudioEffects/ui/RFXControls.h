#pragma once
// The controls of the Dynamic Effects Editor: the effect-class tree, the
// list of a class's curves, the list of the curves switched on and the
// curve slider. Each asks its editor (CDynamicFXDlg) for the object and
// project it works on.
//
// Thread: the user-interface thread.

#include <QListWidget>
#include <QSlider>
#include <QTreeWidget>

#include <array>
#include <cstdint>

namespace vistrel {

class CDynamicFXDlg;

/// The effect classes: "Audio" for an object of a sound source, else
/// "Video" with its four subclasses.
class CRFXTreeCtrl final : public QTreeWidget {
public:
    CRFXTreeCtrl(CDynamicFXDlg& editor, QWidget* parent);
    /// Fills the tree for the editor's object and shows its first class.
    void Fill();
    /// Shows the class of `item` in the available list (an item with
    /// children empties it).
    void ShowItem(QTreeWidgetItem* item);

private:
    CDynamicFXDlg& m_editor;
    std::array<QTreeWidgetItem*, 6> m_items {};
};

/// A list of curves with check boxes, found by the curve's key (item data).
/// The check boxes are set by the editor's rules, never by the list itself.
class CRFXCurveList : public QListWidget {
public:
    CRFXCurveList(CDynamicFXDlg& editor, QWidget* parent);
    /// Appends (or inserts in table order with `sorted`) the curve of
    /// `key`, ticked or not.
    QListWidgetItem* AddCurve(int32_t key, bool ticked, bool sorted);
    QListWidgetItem* ItemOf(int32_t key) const;
    static int32_t KeyOf(const QListWidgetItem* item);
    static bool Ticked(const QListWidgetItem* item);
    static void SetTicked(QListWidgetItem* item, bool ticked);
    /// Selects and focuses the item of `key` alone (none for a key not
    /// listed).
    void SelectKey(int32_t key);
    /// Where the check box of `item` is drawn.
    QRect CheckBoxRect(QListWidgetItem* item) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    /// A press of the left button on `item` (null: beside the items).
    virtual void Pressed(QListWidgetItem* item, bool onCheckBox) = 0;

    CDynamicFXDlg& m_editor;
};

/// The curves of the shown class.
class CRFXListCtrl final : public CRFXCurveList {
public:
    using CRFXCurveList::CRFXCurveList;
    /// Lists the curves of the class `classKey`.
    void ShowClass(int32_t classKey);

protected:
    void Pressed(QListWidgetItem* item, bool onCheckBox) override;
};

/// The curves switched on for the object.
class CRFXActiveListCtrl final : public CRFXCurveList {
public:
    using CRFXCurveList::CRFXCurveList;
    /// Lists every curve that is on, the active one selected.
    void Fill();

protected:
    void Pressed(QListWidgetItem* item, bool onCheckBox) override;
};

/// The value of the active curve: positions 0..65535, top = 32767.
class CRFXSliderCtrl final : public QSlider {
public:
    CRFXSliderCtrl(CDynamicFXDlg& editor, QWidget* parent);
    /// The position that the height `y` of the groove stands for.
    int PositionAt(int y) const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    CDynamicFXDlg& m_editor;
    bool m_tracking = false;
    bool m_pressed = false;
    int64_t m_lastPress = INT64_MIN / 2; ///< program clock, milliseconds
};

} // namespace vistrel
