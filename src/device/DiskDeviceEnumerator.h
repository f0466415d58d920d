#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

// Lists the device instance identifiers of the parent nodes of all present disks.
class DiskDeviceEnumerator {
public:
    virtual ~DiskDeviceEnumerator() = default;

    // Appends one entry per present disk interface, in enumeration order; an entry is
    // empty when the parent's identifier could not be read. Failures only shorten the list.
    void GetParentDeviceIds(std::vector<std::wstring>& list) const;
};

// Reads the parent identifier of interface `index` into `id` (cleared beforehand);
// returns false when there is no interface at that index.
using ParentIdReader = std::function<bool(DWORD index, wchar_t (&id)[MAX_PATH])>;

// The collecting loop of GetParentDeviceIds, apart from the device queries. Wine's
// configuration manager has no parent nodes, so tests drive this loop through a reader
// of their own to produce unreadable parents and several disks under one parent.
void CollectParentIds(std::vector<std::wstring>& list, const ParentIdReader& readAt);
