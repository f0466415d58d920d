#include "ScratchFolder.h"

#include "checkdrive/config/KnownKeys.h"
#include "checkdrive/config/StructureRules.h"
#include "checkdrive/text/IniScan.h"
#include "common/TextRules.h"
#include "config/LanguageTable.h"
#include "config/LauncherConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// The checker's names against what the launcher really reads: a file that sets every key
// with a value of its own. The checker finds nothing unknown in it, and each of the
// launcher's readings returns that key's value, not its default: a key that the launcher
// reads under another name than the checker knows fails one side or the other.
TEST(KnownKeys, AreTheKeysTheLauncherReads)
{
    std::string file = "[Device]\r\nForce=0\r\nVID=1111\r\nPID=2222\r\nAppName=app\r\nCmdName=cmd\r\nCmdParam=param\r\nLog=0\r\n"
                       "AppVersion=1.2.3.4\r\n";
    for (const char* section : {"DeviceError", "InstallError"}) {
        file += std::string("[") + section + "]\r\nDefault=" + section + " default\r\n";
        for (const std::wstring& code : LauncherLanguageCodes()) {
            file += Narrow(code) + "=" + section + " " + Narrow(code) + "\r\n";
        }
    }
    EXPECT_TRUE(StructureFindings(ScanIniLines(std::wstring(file.begin(), file.end()))).empty());

    ScratchFolder folder;
    folder.Write(L"TolvaDevice.Inf", file);
    const LauncherConfig config(folder.File(L"TolvaDevice.Inf"));
    EXPECT_FALSE(config.IsCheckForced());
    EXPECT_EQ(L"1111", config.GetVid());
    EXPECT_EQ(L"2222", config.GetPid());
    EXPECT_EQ(L"app", config.GetAppName());
    EXPECT_EQ(L"cmd", config.GetCmdName());
    EXPECT_EQ(L"param", config.GetCmdParam());
    EXPECT_FALSE(config.IsLogOn());
    EXPECT_EQ(L"1.2.3.4", config.GetAppVersion());
    // Every code the launcher asks with, as its language table gives it.
    for (const LanguageRow& row : LANGUAGE_TABLE) {
        const std::wstring code = row.code;
        const std::string lower = Narrow(LoweredAscii(code));
        EXPECT_EQ("DeviceError " + lower, Narrow(config.GetDeviceErrorText(code))) << Narrow(code);
        EXPECT_EQ("InstallError " + lower, Narrow(config.GetInstallErrorText(code))) << Narrow(code);
    }
    EXPECT_EQ(L"DeviceError default", config.GetDeviceErrorText(L"XX"));
    EXPECT_EQ(L"InstallError default", config.GetInstallErrorText(L"XX"));
}

} // namespace
