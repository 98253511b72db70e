#pragma once
// One place of the network neighbourhood: the network record as the
// enumeration gave it (numbers and four name pointers) and six strings.
// The four name pointers always point at the item's own first four
// strings (FixPointers restores this after every copy), so that an item
// can be handed back as the container to enumerate.
//
// Thread: any.

#include <cstdint>
#include <string>

namespace vistrel {

inline constexpr uint32_t RESOURCE_GLOBALNET = 2;
inline constexpr uint32_t RESOURCETYPE_DISK = 1;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_GENERIC = 0;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_DOMAIN = 1;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_SERVER = 2;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_SHARE = 3;
inline constexpr uint32_t RESOURCEDISPLAYTYPE_NETWORK = 6;
inline constexpr uint32_t RESOURCEUSAGE_CONNECTABLE = 1;
inline constexpr uint32_t RESOURCEUSAGE_CONTAINER = 2;

struct NETRESOURCE {
    uint32_t dwScope = 0;
    uint32_t dwType = 0;
    uint32_t dwDisplayType = 0;
    uint32_t dwUsage = 0;
    const char* lpLocalName = nullptr;
    const char* lpRemoteName = nullptr;
    const char* lpComment = nullptr;
    const char* lpProvider = nullptr;
};

struct TNetworkItem {
    TNetworkItem() { FixPointers(); }
    TNetworkItem(const TNetworkItem& other) { *this = other; }
    TNetworkItem& operator=(const TNetworkItem& other);

    /// Points the record's names at this item's strings.
    void FixPointers();

    NETRESOURCE resource;
    std::string localName;
    std::string remoteName;
    std::string comment;
    std::string provider;
    std::string displayName;
    std::string parentName; ///< remote name of the container it was found in
};

} // namespace vistrel
