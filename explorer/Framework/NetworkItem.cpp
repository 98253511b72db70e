/*
 * Keeps the pointers in a network item's resource record aimed at the item's own strings, by
 * setting them again after an assignment.
 */
#include "explorer/Framework/NetworkItem.h"

namespace vistrel {

TNetworkItem& TNetworkItem::operator=(const TNetworkItem& other)
{
    if (this == &other)
        return *this;
    resource = other.resource;
    localName = other.localName;
    remoteName = other.remoteName;
    comment = other.comment;
    provider = other.provider;
    displayName = other.displayName;
    parentName = other.parentName;
    // The copied resource still points into other's strings, so this comes last, once the strings
    // are final.
    FixPointers();
    return *this;
}

void TNetworkItem::FixPointers()
{
    resource.lpLocalName = localName.c_str();
    resource.lpRemoteName = remoteName.c_str();
    resource.lpComment = comment.c_str();
    resource.lpProvider = provider.c_str();
}

} // namespace vistrel
