#pragma once

#include "device/ParentDevice.h"

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Lists the device instance identifiers of the parent nodes of all present disks, and
// after them those of all present CD-ROM drives.
class DiskDeviceEnumerator {
public:
    virtual ~DiskDeviceEnumerator() = default;

    // Appends one entry per present disk interface, then one per present CD-ROM interface,
    // each kind in enumeration order; an entry is empty when the parent's identifier could
    // not be read. Failures only shorten the list.
    void GetParentDeviceIds(std::vector<std::wstring>& list) const;
    // The same entries, each with the kind of interface it came from.
    void GetParentDevices(std::vector<ParentDevice>& list) const;
};

// Reads the parent identifier of interface `index` into `id` (cleared beforehand);
// returns false when there is no interface at that index.
using ParentIdReader = std::function<bool(DWORD index, wchar_t (&id)[MAX_PATH])>;

// The collecting loop of GetParentDeviceIds for one kind, apart from the device queries.
// Wine's configuration manager has no parent nodes, so tests drive this loop through a
// reader of their own to produce unreadable parents and several disks under one parent.
void CollectParentIds(std::vector<std::wstring>& list, const ParentIdReader& readAt);
