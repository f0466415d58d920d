#include "ScratchFolder.h"

#include "common/ProgramFolder.h"
#include "config/ConfigKeys.h"
#include "config/LauncherConfig.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

class LauncherConfigTest : public testing::Test {
protected:
    // Writes before constructing, since the constructor already reads the identifiers. Each call
    // replaces the same file, so an object from an earlier call would return the new file's texts.
    LauncherConfig Read(const std::string& contents)
    {
        folder.Write(L"TolvaDevice.Inf", contents);
        return LauncherConfig(ConfigPath());
    }
    std::wstring ConfigPath() const { return folder.File(L"TolvaDevice.Inf"); }

    // Made anew for each test along with the fixture, so a test that writes nothing finds no file.
    ScratchFolder folder;
};

TEST_F(LauncherConfigTest, NoFileGivesTheDefaults)
{
    const LauncherConfig config(ConfigPath());
    EXPECT_TRUE(config.IsCheckForced());
    EXPECT_EQ(L"5566", config.GetPid());
    EXPECT_EQ(L"0D64", config.GetVid());
    EXPECT_EQ(L"", config.GetAppName());
    EXPECT_EQ(L"", config.GetCmdName());
    EXPECT_EQ(L"", config.GetCmdParam());
    EXPECT_EQ(L"", config.GetAppVersion());
    EXPECT_EQ(L"", config.GetDeviceErrorText(L"EN"));
    EXPECT_TRUE(config.IsLogOn());
}

// The value is compared as text after the spaces round it are dropped: " 0 " switches the log off,
// but 00 does not, although it is the same number.
TEST_F(LauncherConfigTest, OnlyLogZeroTurnsTheLogOff)
{
    const struct {
        const char* file;
        bool on;
    } cases[] = {
        {"[Device]\r\nLog=0\r\n", false}, {"[device]\r\nlog = 0 \r\n", false},
        {"[Device]\r\nLog=1\r\n", true},  {"[Device]\r\nLog=\r\n", true},
        {"[Device]\r\nLog=off\r\n", true}, {"[Device]\r\nLog=00\r\n", true},
        {"[Other]\r\nLog=0\r\n", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.on, Read(c.file).IsLogOn()) << c.file;
    }
}

// Unlike Log, this is read as a number: abc yields 0 and so switches the check off, while an empty
// value counts as missing and keeps the default of on.
TEST_F(LauncherConfigTest, ForceIsOnOnlyForExactlyOne)
{
    const struct {
        const char* file;
        bool forced;
    } cases[] = {
        {"[Device]\r\nForce=1\r\n", true},   {"[Device]\r\nForce=0\r\n", false},
        {"[Device]\r\nForce=2\r\n", false},  {"[Device]\r\nForce=-1\r\n", false},
        {"[Device]\r\nPID=1234\r\n", true},  {"[Other]\r\nForce=0\r\n", true},
        {"[Device]\r\nForce=\r\n", true},    {"[Device]\r\nForce=abc\r\n", false},
        {"[device]\r\nforce=0\r\n", false},  {"[Device]\r\nForce = 1 \r\n", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.forced, Read(c.file).IsCheckForced()) << c.file;
    }
}

// The text is not checked for length or changed in case: 556677 and 0d64 come back as written. An
// empty value or a key without an equals sign gives the default.
TEST_F(LauncherConfigTest, IdentifiersKeepTheirTextOrFallBack)
{
    const struct {
        const char* file;
        const wchar_t* pid;
        const wchar_t* vid;
    } cases[] = {
        {"[Device]\r\nPID=\r\nVID=\r\n", L"5566", L"0D64"},
        {"[Device]\r\nVID=0d64\r\n", L"5566", L"0d64"},
        {"[Device]\r\nPID=556677\r\n", L"556677", L"0D64"},
        {"[DEVICE]\r\npid=1234\r\nvid=ABCD\r\n", L"1234", L"ABCD"},
        {"[Device]\r\nPID\r\nVID\r\n", L"5566", L"0D64"},
    };
    for (const auto& c : cases) {
        const LauncherConfig config = Read(c.file);
        EXPECT_EQ(c.pid, config.GetPid()) << c.file;
        EXPECT_EQ(c.vid, config.GetVid()) << c.file;
    }
}

TEST_F(LauncherConfigTest, TextsByLanguageFallBackToDefaultWithinTheirSection)
{
    // Pointers to the two getters let one table cover both sections with the same steps.
    const auto device = &LauncherConfig::GetDeviceErrorText;
    const auto install = &LauncherConfig::GetInstallErrorText;
    const struct {
        const char* file;
        std::wstring (LauncherConfig::*text)(const std::wstring&) const;
        const wchar_t* code;
        // Tried in order: the code's own key in any case, then Default in the same section, then
        // an empty text. An empty value such as "de=" is passed over in favour of Default.
        const wchar_t* expected;
    } cases[] = {
        {"[DeviceError]\r\nen=English\r\nDefault=Fallback\r\n", device, L"EN", L"English"},
        {"[DeviceError]\r\nen=English\r\nDefault=Fallback\r\n", device, L"DE", L"Fallback"},
        {"[DeviceError]\r\nde=\r\nDefault=Fallback\r\n", device, L"DE", L"Fallback"},
        {"[DeviceError]\r\nEN=Upper key\r\n", device, L"EN", L"Upper key"},
        {"[DeviceError]\r\nen=Lower code\r\n", device, L"en", L"Lower code"},
        {"[DeviceError]\r\nfr=Francais\r\n", device, L"DE", L""},
        {"[Device]\r\nAppName=Camera\r\n", device, L"EN", L""},
        {"[InstallError]\r\nde=Deutsch\r\nDefault=Fallback\r\n", install, L"DE", L"Deutsch"},
        {"[InstallError]\r\nde=Deutsch\r\nDefault=Fallback\r\n", install, L"JA", L"Fallback"},
        {"[installerror]\r\nDE=Upper key\r\n", install, L"DE", L"Upper key"},
        {"[InstallError]\r\nfr=Francais\r\n", install, L"DE", L""},
        // Each box has texts of its own: the camera's are not a failed installation's, nor back.
        {"[DeviceError]\r\nde=Kamera\r\nDefault=Camera\r\n", install, L"DE", L""},
        {"[InstallError]\r\nde=Deutsch\r\n", device, L"DE", L""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, (Read(c.file).*c.text)(c.code)) << c.file;
    }
    // The keys are found whatever the case of the code, so this makes sure that any lowering is
    // done on a copy.
    std::wstring code = L"DE";
    Read("[DeviceError]\r\nde=Deutsch\r\n").GetDeviceErrorText(code);
    EXPECT_EQ(L"DE", code) << "the caller's code stays as it was";
}

// 2500 characters come back as 1999, and the key after the long line is still found.
TEST_F(LauncherConfigTest, LongValuesAreCutTo1999Characters)
{
    const std::string value(2500, 'x');
    const LauncherConfig config = Read("[Device]\r\nCmdParam=" + value + "\r\nAppName=Cam\r\n");
    EXPECT_EQ(std::wstring(1999, L'x'), config.GetCmdParam());
    EXPECT_EQ(L"Cam", config.GetAppName());
}

// After the rewrite the command name is the new one, while PID and VID keep 1111 and 2222 from
// construction.
TEST_F(LauncherConfigTest, TextsAreReadAnewButIdentifiersOnce)
{
    const LauncherConfig config = Read("[Device]\r\nCmdName=old.exe\r\nPID=1111\r\nVID=2222\r\n");
    EXPECT_EQ(L"old.exe", config.GetCmdName());
    folder.Write(L"TolvaDevice.Inf", "[Device]\r\nCmdName=new.exe\r\nPID=3333\r\nVID=4444\r\n");
    EXPECT_EQ(L"new.exe", config.GetCmdName());
    EXPECT_EQ(L"1111", config.GetPid());
    EXPECT_EQ(L"2222", config.GetVid());
}

TEST_F(LauncherConfigTest, Utf16FileCarriesAnyLanguage)
{
    const std::wstring german = L"Die Kamera ist nicht angeschlossen. Schlie\u00dfen Sie die Kamera an.";
    const std::wstring japanese = L"\u30ab\u30e1\u30e9\u304c\u63a5\u7d9a\u3055\u308c\u3066\u3044\u307e\u305b\u3093\u3002";
    // Written as UTF-16 because the Japanese text would not survive in most ANSI code pages.
    folder.WriteUtf16(L"TolvaDevice.Inf", L"[Device]\r\nAppName=Vexmor Plurivo Tolva\r\nForce=0\r\n"
                                          L"[DeviceError]\r\nde=" + german + L"\r\nja=" + japanese +
                                              L"\r\nDefault=The camera is not connected.\r\n");
    const LauncherConfig config(ConfigPath());
    EXPECT_FALSE(config.IsCheckForced());
    EXPECT_EQ(L"Vexmor Plurivo Tolva", config.GetAppName());
    EXPECT_EQ(german, config.GetDeviceErrorText(L"DE"));
    EXPECT_EQ(japanese, config.GetDeviceErrorText(L"JA"));
    EXPECT_EQ(L"The camera is not connected.", config.GetDeviceErrorText(L"FR"));
}

TEST_F(LauncherConfigTest, BadFilesGiveDefaultsWithoutFailing)
{
    std::string garbage;
    for (int i = 0; i < 65536; ++i) {
        garbage += static_cast<char>((i * 7919) % 256);
    }
    // As large as a configuration may be.
    std::string huge = "[Device]\r\nAppName=Big\r\n";
    while (huge.size() < CONFIG_SIZE_BOUND - 200) {
        huge += "Key" + std::to_string(huge.size()) + "=" + std::string(100, 'v') + "\r\n";
    }
    const std::string files[] = {"", garbage, huge, "[Device]\r\nAppName\r\nCmdName=\r\n=value\r\n[DeviceError\r\n"};
    for (const std::string& file : files) {
        const LauncherConfig config = Read(file);
        EXPECT_EQ(L"5566", config.GetPid());
        EXPECT_EQ(L"0D64", config.GetVid());
        EXPECT_EQ(L"", config.GetCmdName());
        EXPECT_LT(config.GetDeviceErrorText(L"EN").size(), 2000u);
    }
    EXPECT_EQ(L"Big", Read(huge).GetAppName());
}

TEST_F(LauncherConfigTest, AFileLargerThanAConfigurationIsReadAsMissing)
{
    const std::string keys = "[Device]\r\nForce=0\r\nPID=1234\r\nVID=ABCD\r\nCmdName=setup.exe\r\n";
    const struct {
        const char* name;
        unsigned long long size;
        bool read;
    } cases[] = {
        {"at the bound", CONFIG_SIZE_BOUND, true},
        {"a byte over it", CONFIG_SIZE_BOUND + 1, false},
        // Sparse: made in a moment. Windows' INI reader would read it whole (under Wine, 9.7 s
        // and then a crash).
        {"2 GiB", 2ull << 30, false},
        {"4 GiB and one byte", (4ull << 30) + 1, false},
    };
    for (const auto& c : cases) {
        folder.Write(L"TolvaDevice.Inf", keys);
        folder.Extend(L"TolvaDevice.Inf", c.size);
        const DWORD started = GetTickCount();
        const LauncherConfig config(ConfigPath());
        EXPECT_EQ(c.read, config.GetCmdName() == L"setup.exe") << c.name;
        EXPECT_EQ(!c.read, config.IsOversized()) << c.name;
        EXPECT_EQ(c.read ? L"1234" : L"5566", config.GetPid()) << c.name;
        EXPECT_EQ(c.read ? L"ABCD" : L"0D64", config.GetVid()) << c.name;
        EXPECT_EQ(!c.read, config.IsCheckForced()) << c.name;
        EXPECT_LT(GetTickCount() - started, 10000u) << c.name;
    }
    // Grown after the identifiers were read: the texts are read anew, so no more.
    folder.Write(L"TolvaDevice.Inf", keys);
    const LauncherConfig config(ConfigPath());
    folder.Extend(L"TolvaDevice.Inf", 2ull << 30);
    EXPECT_EQ(L"", config.GetCmdName());
    EXPECT_EQ(L"1234", config.GetPid());
}

// The result is a position in the list, or npos if nothing matches. The second entry matches
// despite its different case, giving 1; empty ids are passed over.
TEST_F(LauncherConfigTest, MatchStopsAtTheFirstMatchingIdentifier)
{
    const LauncherConfig config = Read("[Device]\r\nVID=1A2B\r\nPID=3c4d\r\n");
    const std::vector<std::wstring> ids = {
        L"PCI\\VEN_8086&DEV_2922\\3&1", L"USB\\VID_1a2b&PID_3C4D\\A", L"", L"USB\\VID_0D64&PID_5566\\B",
        L"USB\\PID_3C4D&VID_1A2B\\C",
    };
    EXPECT_EQ(1u, config.FindMatchingId(ids));
    EXPECT_EQ(std::wstring::npos, config.FindMatchingId({}));
    EXPECT_EQ(std::wstring::npos, config.FindMatchingId({L"", L"USB\\VID_0D64&PID_5566\\B"}));
    EXPECT_TRUE(config.MatchesVidPid(L"1a2b", L"3C4D"));
    // An empty PID must not pass as a match for every product.
    EXPECT_FALSE(config.MatchesVidPid(L"1A2B", L""));
}

// With Force=0 the answer is true before any device matters, so the test passes on a machine
// without a VID of FFFF.
TEST_F(LauncherConfigTest, CheckSwitchedOffPassesWithoutDisks)
{
    EXPECT_TRUE(Read("[Device]\r\nForce=0\r\nVID=FFFF\r\n").IsDeviceAttached());
}

// Uses the default constructor, which picks the path itself, and so needs no scratch folder.
TEST(LauncherConfigFile, LiesInTheProgramFolder)
{
    const std::wstring folder = ProgramFolder();
    // Stops here on an empty folder, because back() on an empty string is undefined.
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_EQ(folder + L"TolvaDevice.Inf", LauncherConfig().GetConfigPath());
}

} // namespace
