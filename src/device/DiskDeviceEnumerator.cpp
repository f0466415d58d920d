/*
 * Lists the parent device identifiers of the disks and CD-ROM drives that are present. For each
 * entry of LISTED_CLASSES, ListParentIds opens the device set and hands CollectParentIds a reader
 * that turns an index into an identifier; the loop there goes on until the reader reports the end.
 * The two public methods differ only in whether the storage kind is kept with the identifier.
 */
#include "device/DiskDeviceEnumerator.h"

#include "common/RunLine.h"
#include "common/UniqueHandle.h"

#include <cfgmgr32.h>
#include <initguid.h>
#include <setupapi.h>

namespace {

// GUID_DEVINTERFACE_DISK
DEFINE_GUID(DISK_INTERFACE_CLASS, 0x53F56307L, 0xB6BF, 0x11D0, 0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B);
// GUID_DEVINTERFACE_CDROM
DEFINE_GUID(CDROM_INTERFACE_CLASS, 0x53F56308L, 0xB6BF, 0x11D0, 0x94, 0xF2, 0x00, 0xA0, 0xC9, 0x1E, 0xFB, 0x8B);

const DWORD DETAIL_BUFFER_BYTES = 1024;

// The interface classes in the order they are listed: disks first, then the drives of
// cameras whose storage presents itself as a CD-ROM only.
const struct {
    StorageKind kind;
    const GUID* interfaceClass;
} LISTED_CLASSES[] = {
    {StorageKind::Disk, &DISK_INTERFACE_CLASS},
    {StorageKind::CdRom, &CDROM_INTERFACE_CLASS},
};

} // namespace

// Appends to the list without clearing it. Only a false from readAt ends the loop; an empty
// identifier is still appended and written as a run line.
void CollectParentIds(std::vector<std::wstring>& list, const ParentIdReader& readAt)
{
    wchar_t id[MAX_PATH];
    for (DWORD index = 0;; ++index) {
        // Cleared on each pass because a reader may succeed without writing to id; the previous
        // device's identifier would otherwise be listed again.
        ZeroMemory(id, sizeof(id));
        if (!readAt(index, id)) {
            return;
        }
        id[MAX_PATH - 1] = L'\0';
        list.emplace_back(id);
        WriteRunLine(id);
    }
}

namespace {

// The present interfaces of one class, each one's parent identifier appended to the list.
void ListParentIds(const GUID& interfaceClass, std::vector<std::wstring>& list)
{
    UniqueDeviceInfoSet devices(
        SetupDiGetClassDevsW(&interfaceClass, nullptr, nullptr, DIGCF_PRESENT | DIGCF_DEVICEINTERFACE));
    // A class that cannot be opened adds nothing, and the caller goes on with the next one.
    if (!devices) {
        return;
    }
    // One buffer serves all devices of the class. The reader below only borrows it and the device
    // set, which works because CollectParentIds does not keep the reader after it returns.
    UniqueGlobalMemory detailMemory(GlobalAlloc(GMEM_ZEROINIT, DETAIL_BUFFER_BYTES));
    if (!detailMemory) {
        return;
    }
    auto* detail = static_cast<SP_DEVICE_INTERFACE_DETAIL_DATA_W*>(static_cast<void*>(detailMemory.get()));

    CollectParentIds(list, [&](DWORD index, wchar_t(&id)[MAX_PATH]) {
        SP_DEVICE_INTERFACE_DATA interfaceData = {};
        interfaceData.cbSize = sizeof(interfaceData);
        // Fails once index is past the last interface, which is what ends the loop in
        // CollectParentIds; another failure ends it as well.
        if (!SetupDiEnumDeviceInterfaces(devices.get(), nullptr, &interfaceClass, index, &interfaceData)) {
            return false;
        }
        SP_DEVINFO_DATA deviceData = {};
        deviceData.cbSize = sizeof(deviceData);
        ZeroMemory(detail, DETAIL_BUFFER_BYTES);
        // Has to be set again after the clearing above, and to the size of the structure, not of
        // the whole buffer: SetupAPI checks it before filling in the data.
        detail->cbSize = sizeof(SP_DEVICE_INTERFACE_DETAIL_DATA_W);
        DWORD requiredSize = 0;
        // The call is made for deviceData, whose DevInst leads to the parent; the device path in
        // detail is not used.
        SetupDiGetDeviceInterfaceDetailW(devices.get(), &interfaceData, detail, DETAIL_BUFFER_BYTES, &requiredSize,
                                         &deviceData);
        // Results are ignored on purpose: an unreadable parent leaves an empty entry.
        DEVINST parent = 0;
        CM_Get_Parent(&parent, deviceData.DevInst, 0);
        CM_Get_Device_IDW(parent, id, MAX_PATH, 0);
        return true;
    });
}

} // namespace

void DiskDeviceEnumerator::GetParentDeviceIds(std::vector<std::wstring>& list) const
{
    for (const auto& listed : LISTED_CLASSES) {
        ListParentIds(*listed.interfaceClass, list);
    }
}

void DiskDeviceEnumerator::GetParentDevices(std::vector<ParentDevice>& list) const
{
    for (const auto& listed : LISTED_CLASSES) {
        // A list of its own for each class, so that the identifiers found can be paired with that
        // class's kind.
        std::vector<std::wstring> ids;
        ListParentIds(*listed.interfaceClass, ids);
        for (std::wstring& id : ids) {
            list.push_back(ParentDevice{listed.kind, std::move(id)});
        }
    }
}
