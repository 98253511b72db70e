#pragma once
// What the transfer client hands back: one answer of the far computer,
// posted as an event to the window that asked (or to the client's main
// window for requests without a requester), which takes it over.
//
// Thread: built on the client's thread, read on the user-interface thread.

#include <QEvent>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vistrel {

class xXferClient;

/// The message numbers of the answers.
inline constexpr int kLinkDrivesMessage = 32916;
inline constexpr int kLinkFoldersMessage = 32917;
inline constexpr int kLinkFilesMessage = 32918;
inline constexpr int kLinkSubFoldersMessage = 32919;
inline constexpr int kLinkFreeSpaceMessage = 32906;
inline constexpr int kLinkFolderSizeMessage = 32920;
/// A change the far computer made (create, rename, delete, copy, move).
inline constexpr int kLinkItemChangedMessage = 32881;
/// A whole transfer ended (the client's EndTransfer).
inline constexpr int kLinkTransferEndedMessage = 32953;

/// One folder or file of a listing.
struct LinkEntry {
    std::string name;
    uint64_t size = 0;
    int64_t lastWriteTime = 0; ///< nanoseconds since 1970
    bool folder = false;
};

struct LinkResult {
    int message = 0;
    uintptr_t key = 0; ///< the requester's key
    uint8_t opcode = 0; ///< of the request answered
    bool ok = false;
    std::string error; ///< why not, when !ok
    std::vector<std::string> drives; ///< 32916
    std::vector<LinkEntry> entries; ///< 32917, 32918
    uint64_t value = 0; ///< 32906, 32920 bytes; 32919 1 or 0; 32953 step count
    xXferClient* client = nullptr;
};

class LinkResultEvent : public QEvent {
public:
    explicit LinkResultEvent(std::unique_ptr<LinkResult> result) : QEvent(EventType()), m_result(std::move(result)) {}
    static QEvent::Type EventType();
    /// Hands the result over.
    std::unique_ptr<LinkResult> Take() { return std::move(m_result); }
    const LinkResult* Result() const { return m_result.get(); }

private:
    std::unique_ptr<LinkResult> m_result;
};

} // namespace vistrel
