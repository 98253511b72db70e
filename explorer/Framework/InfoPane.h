#pragma once
// The info pane (form 805): a one-line strip beside a folder tree or file
// list (its partner) that says what the partner shows: "All folders" or
// "Contents of '...'" for special roots, the folder and file count of a
// list with the free space of its drive, "All Folders" and the free space
// for a tree. The text changes 100 ms after it last changed.
//
// Thread: the user-interface thread.

#include "explorer/AppPath.h"

#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>

namespace vistrel {

class TU_Static;

/// Reads the free bytes of the drive that holds `root`; false when it
/// cannot be read. Tests install their own; empty restores statvfs.
using FreeSpaceReader = std::function<bool(const std::string& root, uint64_t& freeBytes)>;
void SetFreeSpaceReader(FreeSpaceReader reader);

/// "[N Mb free]", in Kb at 5 Mb or less, in bytes at 2 Kb or less.
std::string FormatLocalFreeSpace(uint64_t bytes);
/// "[N Mb available]" likewise, for the free space of a linked computer.
std::string FormatRemoteFreeSpace(uint64_t bytes);

class CInfoPane final : public QWidget {
public:
    explicit CInfoPane(QWidget* parent = nullptr);
    ~CInfoPane() override;

    /// The tree or list described, or null.
    void SetPartner(QWidget* partner) { m_partner = partner; }
    QWidget* Partner() const { return m_partner; }

    /// Asks the partner for its folder and composes the text; with
    /// `refreshFreeSpace` the free space is read again.
    void UpdateSummary(bool refreshFreeSpace);
    void UpdateFreeSpace(const xAppPath& path);
    /// Starts the 100 ms timer when the info text differs from the shown one.
    void StartTextTimer();
    /// The free space of a linked computer arrived (message 32906).
    void OnRemoteFreeSpace(uint64_t bytes);
    /// The hint of the partner's views (0, 32838, 32850); see the cpp.
    void OnUpdate(QWidget* sender, int hint, const xAppPath* path);

    const std::string& InfoText() const { return m_infoText; }
    const std::string& ShownText() const { return m_shownText; }
    const std::string& FreeText() const { return m_freeText; }
    bool TimerRunning() const { return m_timer.isActive(); }
    /// Runs the timer's work now (tests drive time themselves).
    void FireTextTimer();

    static constexpr uint32_t kBackgroundColour = 13544586; ///< red 138, green 173, blue 206
    static constexpr uint32_t kTextColour = 65535; ///< yellow

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool PartnerFolder(xAppPath& folder) const;

    TU_Static* m_strip = nullptr;
    std::string m_infoText;
    std::string m_freeText;
    std::string m_shownText;
    xAppPath m_freeSpacePath;
    xAppPath m_hotPath;
    QWidget* m_partner = nullptr;
    QTimer m_timer;
};

} // namespace vistrel
