/*
 * Checks the functions that cut, join and quote path text, by tables of inputs with the exact text
 * expected. Folder cutting and joining are asked twice per row, through the free function and
 * through FilePath, so that the two cannot drift apart. The tests share no state, so rows can be
 * added or moved freely.
 */
#include "common/ProgramFolder.h"
#include "launch/FilePath.h"
#include "launch/PathText.h"

#include <gtest/gtest.h>

namespace {

// One text in, one text out; three of the tests below fill tables of it. The whole text is
// compared, a trailing separator included.
struct TextCase {
    const wchar_t* input;
    const wchar_t* expected;
};

TEST(FolderOfPath, SplitsLikeTheRuntime)
{
    // Either separator ends a folder, and the last one of either kind counts: E:\Setup/setup.exe
    // keeps E:\Setup/. A drive without a separator, as in E:setup.exe, stays as E: with nothing
    // added.
    const TextCase cases[] = {
        {L"E:\\Setup\\setup.exe", L"E:\\Setup\\"},
        {L"E:\\Setup\\Driver\\setup.exe", L"E:\\Setup\\Driver\\"},
        {L"\\\\server\\share\\cam\\setup.exe", L"\\\\server\\share\\cam\\"},
        {L"E:/Setup/setup.exe", L"E:/Setup/"},
        {L"E:\\Setup/setup.exe", L"E:\\Setup/"},
        {L"E:setup.exe", L"E:"},
        {L"E:", L"E:"},
        {L"setup.exe", L""},
        {L"\\setup.exe", L"\\"},
        {L"Setup\\setup.exe", L"Setup\\"},
        {L"E:\\", L"E:\\"},
        {L"\\\\", L"\\\\"},
        {L"", L""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.expected, FolderOfPath(c.input)) << "path " << testing::PrintToString(c.input);
        EXPECT_EQ(c.expected, FilePath(c.input).GetFolder()) << "path " << testing::PrintToString(c.input);
    }
}

TEST(FolderOfPath, KeepsWithinTheRuntimeLimits)
{
    // With 300 letters the directory alone passes 260 characters. The folder must come back
    // shortened but not emptied, so its start is compared as well as its length.
    const std::wstring longDirectory(300, L'd');
    const std::wstring folder = FolderOfPath(L"E:\\" + longDirectory + L"\\setup.exe");
    EXPECT_LT(folder.size(), 260u);
    EXPECT_EQ(L"E:\\ddd", folder.substr(0, 6));
}

TEST(JoinFolderAndName, AddsABackslashOnlyWhenMissing)
{
    struct JoinCase {
        const wchar_t* folder;
        const wchar_t* name;
        const wchar_t* expected;
    };
    // A slash does not count as the missing backslash: E:/Setup/ still gets one and becomes
    // E:/Setup/\setup.exe.
    const JoinCase cases[] = {
        {L"E:\\", L"setup.exe", L"E:\\setup.exe"},
        {L"E:\\Setup", L"setup.exe", L"E:\\Setup\\setup.exe"},
        {L"E:\\Setup\\", L"Driver\\setup.exe", L"E:\\Setup\\Driver\\setup.exe"},
        {L"", L"setup.exe", L"setup.exe"},
        {L"E:\\", L"", L"E:\\"},
        {L"E:/Setup/", L"setup.exe", L"E:/Setup/\\setup.exe"},
    };
    for (const JoinCase& c : cases) {
        EXPECT_EQ(c.expected, JoinFolderAndName(c.folder, c.name)) << testing::PrintToString(c.folder);
        EXPECT_EQ(c.expected, FilePath(c.folder, c.name).GetPath()) << testing::PrintToString(c.folder);
    }
    // FilePath takes a null folder or name as an empty one.
    EXPECT_EQ(L"setup.exe", FilePath(nullptr, L"setup.exe").GetPath());
    EXPECT_EQ(L"E:\\", FilePath(L"E:\\", nullptr).GetPath());
    EXPECT_EQ(L"", FilePath(nullptr).GetPath());
}

TEST(DeviceParameterText, NamesTheLaunchersDrive)
{
    const TextCase cases[] = {
        {L"E:\\", L" /DEVICE:E:\\"},
        {L"E:\\Setup\\", L" /DEVICE:E:\\"},
        {L"e:\\", L" /DEVICE:e:\\"},
        {L"\\\\server\\share\\cam\\", L" /DEVICE:\\:\\"},
        {L"", L" /DEVICE:"},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.expected, DeviceParameterText(c.input)) << "folder " << testing::PrintToString(c.input);
    }
    EXPECT_EQ(12u, DeviceParameterText(L"E:\\").size());
}

TEST(QuotedCommandLine, StartsWithTheQuotedProgramPath)
{
    struct CommandCase {
        const wchar_t* path;
        const wchar_t* parameters;
        const wchar_t* expected;
    };
    // Quotes go round the path alone. The parameters follow one blank later exactly as given, so
    // the blank in C:\Program Files stays unquoted.
    const CommandCase cases[] = {
        {L"E:\\setup.exe", L"/S", L"\"E:\\setup.exe\" /S"},
        {L"E:\\Setup Files\\setup.exe", L"/S /D=C:\\Program Files\\Tolva",
         L"\"E:\\Setup Files\\setup.exe\" /S /D=C:\\Program Files\\Tolva"},
        {L"E:\\setup.exe", L"", L"\"E:\\setup.exe\""},
        {L"", L"", L"\"\""},
    };
    for (const CommandCase& c : cases) {
        EXPECT_EQ(c.expected, QuotedCommandLine(c.path, c.parameters)) << testing::PrintToString(c.parameters);
    }
}

TEST(CutAfterLastBackslash, KeepsTheFolderOfTheModulePath)
{
    // Unlike FolderOfPath, a name without a backslash is not emptied here: start.exe leaves s.
    const TextCase cases[] = {
        {L"E:\\start.exe", L"E:\\"},
        {L"E:\\Setup\\start.exe", L"E:\\Setup\\"},
        {L"\\\\server\\share\\cam\\start.exe", L"\\\\server\\share\\cam\\"},
        {L"start.exe", L"s"},  // no backslash: only the first character remains
        {L"\\start.exe", L"\\"},
        {L"", L""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(c.expected, CutAfterLastBackslash(c.input)) << "path " << testing::PrintToString(c.input);
    }
}

} // namespace
