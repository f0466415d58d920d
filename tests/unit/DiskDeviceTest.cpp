/*
 * Tests how storage devices are listed and how the camera is recognized among them, using registry
 * entries in place of hardware. A FakeDisk writes the keys that the setup API reads and deletes
 * them when it goes out of scope, so it must live as long as the queries that should see it. The
 * enumerator's list is checked first, then the answer of a LauncherConfig built on a scratch
 * TolvaDevice.Inf, and in two tests the debugger lines as well. The last test feeds
 * CollectParentIds from a lambda and needs no registry.
 */
#include "DebugOutputCapture.h"
#include "ScratchFolder.h"

#include "config/LauncherConfig.h"
#include "device/DiskDeviceEnumerator.h"

#include <gtest/gtest.h>

namespace {

// The interface class and the device setup class of each kind of storage.
struct InterfaceKind {
    const wchar_t* interfaceClass;
    const wchar_t* setupClass;
};
const InterfaceKind DISK = {L"{53f56307-b6bf-11d0-94f2-00a0c91efb8b}", L"{4D36E967-E325-11CE-BFC1-08002BE10318}"};
const InterfaceKind CDROM = {L"{53f56308-b6bf-11d0-94f2-00a0c91efb8b}", L"{4D36E965-E325-11CE-BFC1-08002BE10318}"};

// A present disk (or CD-ROM) interface as Wine's setup API lists it. Wine's configuration
// manager has no parent nodes and answers with the interface's own device, so the fake disk
// carries the USB identifier that a camera's parent device would have.
class FakeDisk {
public:
    // Builds two keys from the instance id. The device key uses it as it stands; the interface key
    // needs it as a single key name, so each backslash becomes "#": USB\VID_0D64&PID_5566\CAM0001
    // turns into ##?#USB#VID_0D64&PID_5566#CAM0001# followed by the interface class.
    explicit FakeDisk(const std::wstring& instanceId, const InterfaceKind& kind = DISK) : instanceId_(instanceId)
    {
        std::wstring hashed = instanceId;
        for (wchar_t& c : hashed) {
            if (c == L'\\') {
                c = L'#';
            }
        }
        enumKey_ = L"System\\CurrentControlSet\\Enum\\" + instanceId;
        interfaceKey_ = std::wstring(L"System\\CurrentControlSet\\Control\\DeviceClasses\\") + kind.interfaceClass +
                        L"\\##?#" + hashed + L"#" + kind.interfaceClass;
        SetString(enumKey_, L"ClassGUID", kind.setupClass);
        // Leads from the interface back to its device key, so this must be the id with its
        // backslashes, not the hashed form.
        SetString(interfaceKey_, L"DeviceInstance", instanceId);
        HKEY control = Create(interfaceKey_ + L"\\#\\Control");
        const DWORD linked = 1;
        // Marks the interface as present; an interface without it would count as known but not
        // connected.
        RegSetValueExW(control, L"Linked", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&linked), sizeof(linked));
        RegCloseKey(control);
    }
    // Removes both trees with their subkeys, so that the next test starts without this disk.
    ~FakeDisk()
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, interfaceKey_.c_str());
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, enumKey_.c_str());
    }

private:
    static HKEY Create(const std::wstring& path)
    {
        HKEY key = nullptr;
        // Opens the key if it exists and otherwise creates it along with any missing parents, so
        // callers need no order among paths.
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        return key;
    }
    static void SetString(const std::wstring& path, const wchar_t* name, const std::wstring& value)
    {
        HKEY key = Create(path);
        RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
        RegCloseKey(key);
    }

    std::wstring instanceId_, enumKey_, interfaceKey_;
};

std::vector<std::wstring> ListParents()
{
    std::vector<std::wstring> ids;
    DiskDeviceEnumerator().GetParentDeviceIds(ids);
    return ids;
}

class DiskDeviceTest : public testing::Test {
protected:
    // The prefix's own disks (if any) are not ours: the tests look at what changes.
    void SetUp() override { baseline = ListParents(); }
    // Read before the test body makes any fake disk. The tests that compare whole lists rely on it
    // being empty, which the first test asserts.
    std::vector<std::wstring> baseline;
};

TEST_F(DiskDeviceTest, NoFakeDiskNoCamera)
{
    ASSERT_TRUE(baseline.empty()) << "the scratch prefix should have no disk interfaces";
    ScratchFolder folder;
    // No TolvaDevice.Inf has been written to the folder, so the built-in camera values apply here.
    EXPECT_FALSE(LauncherConfig(folder.File(L"TolvaDevice.Inf")).IsDeviceAttached());
}

TEST_F(DiskDeviceTest, CameraDiskIsListedAndFound)
{
    // Started before the query, since messages sent while no monitor is listening are not kept for
    // it.
    DebugOutputCapture debugOutput;
    FakeDisk camera(L"USB\\VID_0D64&PID_5566\\CAM0001");
    EXPECT_EQ(std::vector<std::wstring>({L"USB\\VID_0D64&PID_5566\\CAM0001"}), ListParents());

    ScratchFolder folder;
    EXPECT_TRUE(LauncherConfig(folder.File(L"TolvaDevice.Inf")).IsDeviceAttached());
    // The reader thread stores a message after the sender has moved on, so it gets a moment to
    // catch up.
    Sleep(100);
    const std::vector<std::string> lines = debugOutput.Lines();
    // Stops the test here if lines are missing; otherwise size() - 2 below would wrap around and
    // index out of range.
    ASSERT_GE(lines.size(), 2u);
    // Counted from the end, so that earlier debugger output of this process does not matter.
    EXPECT_EQ("USB\\VID_0D64&PID_5566\\CAM0001", lines[lines.size() - 2]) << "passed on unchanged, no line break";
    EXPECT_EQ("start.exe: the camera (VID 0D64, PID 5566) is device 1 of 1: USB\\VID_0D64&PID_5566\\CAM0001\n",
              lines.back());
}

TEST_F(DiskDeviceTest, AnotherCameraIsNotOurs)
{
    FakeDisk other(L"USB\\VID_046D&PID_0825\\OTHER01");
    EXPECT_EQ(std::vector<std::wstring>({L"USB\\VID_046D&PID_0825\\OTHER01"}), ListParents());
    ScratchFolder folder;
    EXPECT_FALSE(LauncherConfig(folder.File(L"TolvaDevice.Inf")).IsDeviceAttached());
    // The same disk now matches because the file names its values; the lower-case 046d also shows
    // that case is ignored. A new LauncherConfig is built after the write so that it sees the
    // file.
    folder.Write(L"TolvaDevice.Inf", "[Device]\r\nVID=046d\r\nPID=0825\r\n");
    EXPECT_TRUE(LauncherConfig(folder.File(L"TolvaDevice.Inf")).IsDeviceAttached());
}

// A camera whose storage presents itself as a CD-ROM drive only is found like a disk.
TEST_F(DiskDeviceTest, CameraShowingAsCdRomIsFound)
{
    DebugOutputCapture debugOutput;
    FakeDisk camera(L"USB\\VID_0D64&PID_5566\\CDCAM01", CDROM);
    EXPECT_EQ(std::vector<std::wstring>({L"USB\\VID_0D64&PID_5566\\CDCAM01"}), ListParents());
    ScratchFolder folder;
    EXPECT_TRUE(LauncherConfig(folder.File(L"TolvaDevice.Inf")).IsDeviceAttached());
    Sleep(100);
    const std::vector<std::string> lines = debugOutput.Lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ("USB\\VID_0D64&PID_5566\\CDCAM01", lines[lines.size() - 2]) << "the same debugger line as for a disk";

    // Gives the PID alone. The camera's 5566 no longer equals 5567, so the device must be refused
    // although its vendor is right.
    folder.Write(L"TolvaDevice.Inf", "[Device]\r\nPID=5567\r\n");
    EXPECT_FALSE(LauncherConfig(folder.File(L"TolvaDevice.Inf")).IsDeviceAttached()) << "the match is unchanged";
}

// Disks come first, whatever the order in which the interfaces were made.
TEST_F(DiskDeviceTest, DisksAreListedBeforeCdRoms)
{
    // The CD-ROM is made first on purpose: a list in order of creation would put it ahead of the
    // disk.
    FakeDisk drive(L"USB\\VID_0D64&PID_5566\\AAACD01", CDROM);
    FakeDisk disk(L"USB\\VID_046D&PID_0825\\ZZZDISK", DISK);
    EXPECT_EQ(std::vector<std::wstring>({L"USB\\VID_046D&PID_0825\\ZZZDISK", L"USB\\VID_0D64&PID_5566\\AAACD01"}),
              ListParents());
    std::vector<ParentDevice> devices;
    DiskDeviceEnumerator().GetParentDevices(devices);
    ASSERT_EQ(2u, devices.size());
    EXPECT_EQ(StorageKind::Disk, devices[0].kind);
    EXPECT_EQ(L"USB\\VID_046D&PID_0825\\ZZZDISK", devices[0].id);
    EXPECT_EQ(StorageKind::CdRom, devices[1].kind);
    EXPECT_EQ(L"USB\\VID_0D64&PID_5566\\AAACD01", devices[1].id);
}

// Real parent lookups that Wine cannot produce: two card slots under one USB device,
// an internal disk, and a disk whose parent cannot be read.
TEST(CollectParentIds, OneEntryPerInterfaceInOrder)
{
    // The null entry stands for a parent that cannot be read, and the repeated id for the second
    // card slot.
    const std::vector<const wchar_t*> parents = {L"USB\\VID_0D64&PID_5566\\SN1", nullptr, L"USB\\VID_0D64&PID_5566\\SN1",
                                                 L"PCI\\VEN_8086&DEV_2922\\3&1"};
    std::vector<std::wstring> list = {L"kept"};
    std::vector<DWORD> asked;
    CollectParentIds(list, [&](DWORD index, wchar_t(&id)[MAX_PATH]) {
        asked.push_back(index);
        // Returning false ends the enumeration. With four parents, index 4 is the first one
        // refused, which is why 0 to 4 are expected in asked.
        if (index >= parents.size()) {
            return false;
        }
        // Without the clearing, index 1, which writes nothing, would repeat the id left by index
        // 0.
        EXPECT_EQ(L'\0', id[0]) << "the buffer is cleared for every interface";
        if (parents[index] != nullptr) {
            wcscpy(id, parents[index]);
        }
        return true;
    });
    // Results are appended after what the list already held. The unreadable parent keeps its place
    // as an empty string and duplicates stay, so entries still line up with interfaces.
    EXPECT_EQ(std::vector<std::wstring>({L"kept", L"USB\\VID_0D64&PID_5566\\SN1", L"",
                                         L"USB\\VID_0D64&PID_5566\\SN1", L"PCI\\VEN_8086&DEV_2922\\3&1"}),
              list);
    EXPECT_EQ(std::vector<DWORD>({0, 1, 2, 3, 4}), asked);
}

} // namespace
