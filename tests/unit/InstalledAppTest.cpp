/*
 * Checks how the stored application path is found: which registry values count, how they are
 * expanded, when a stored file counts as missing, and in which registry view they are read. The
 * tests write real values under HKEY_LOCAL_MACHINE and make real files, mostly in a ScratchFolder,
 * then ask InstalledApp, LookUpAppPath or the lower-level ReadRegistryString, IsMissingFileError
 * and With64BitFolders. The registry key and the environment variables are shared state, so each
 * test that stores a value clears the key around itself, and table-driven ones clear it again
 * before each case. Two runs at the same time on one machine would disturb each other.
 */
#include "DebugOutputCapture.h"
#include "ScratchFolder.h"

#include "common/UniqueHandle.h"
#include "config/InstalledApp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Each test starts and ends without the application's registry key.
class InstalledAppTest : public testing::Test {
protected:
    // The result is ignored because the key is usually absent here, which RegDeleteTreeW reports
    // as an error.
    void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY); }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY); }

    // Writes the bytes exactly as given, with no check that they suit the type, so a test can
    // store binary data or text without its terminator. ASSERT_EQ returns from this helper alone:
    // after a failure the calling test goes on.
    static void Store(DWORD type, const void* data, DWORD bytes)
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE,
                                                 nullptr, &key, nullptr));
        ASSERT_EQ(ERROR_SUCCESS,
                  RegSetValueExW(key, APP_REGISTRY_VALUE, 0, type, static_cast<const BYTE*>(data), bytes));
        RegCloseKey(key);
    }
    static void StoreText(DWORD type, const std::wstring& text)
    {
        // The size is in bytes and counts the terminator that c_str() supplies: a path of 14
        // characters is stored as (14 + 1) * 2 = 30 bytes.
        Store(type, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    static void DeleteValue()
    {
        HKEY key = nullptr;
        ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, KEY_WRITE, &key));
        RegDeleteValueW(key, APP_REGISTRY_VALUE);
        RegCloseKey(key);
    }
};

TEST_F(InstalledAppTest, MissingValueIsLookedUpAgainUntilFound)
{
    ScratchFolder folder;
    // The file is there from the start, so the first lookup can fail for one reason alone, the
    // missing value. The same object must then find it, which shows that a failed lookup is not
    // kept.
    folder.Write(L"tolva.exe", "");
    InstalledApp app;
    EXPECT_FALSE(app.IsInstalled());
    StoreText(REG_SZ, folder.File(L"tolva.exe"));
    EXPECT_TRUE(app.IsInstalled());
    EXPECT_EQ(folder.File(L"tolva.exe"), app.GetAppPath());
}

TEST_F(InstalledAppTest, FoundPathIsKeptAfterTheValueGoes)
{
    ScratchFolder folder;
    folder.Write(L"app.exe", "");
    StoreText(REG_SZ, folder.File(L"app.exe"));
    InstalledApp app;
    ASSERT_TRUE(app.IsInstalled());
    DeleteValue();
    // The file goes as well as the value, so a second look at either the registry or the disk
    // would change the answer.
    DeleteFileW(folder.File(L"app.exe").c_str());
    EXPECT_TRUE(app.IsInstalled()) << "kept, not looked at again";
    EXPECT_EQ(folder.File(L"app.exe"), app.GetAppPath());
    EXPECT_FALSE(InstalledApp().IsInstalled()) << "a new lookup sees the value gone";
}

// A file that exists, with a path of exactly `length` characters, in folders of the scratch folder.
std::wstring ExistingFileOfLength(const ScratchFolder& folder, std::size_t length)
{
    std::wstring path = folder.Path();
    // Adds folders of 101 characters, separator included, as long as the file name still has room
    // for at least one letter. For a scratch path of 40 characters and a length of 200, one folder
    // gives 141, and 141 + 106 is past 200, so the loop stops. Splitting the path keeps each name
    // far below the 255 characters a file system allows for one component.
    while (path.size() + 1 + 100 + 5 < length) {
        path += L"\\" + std::wstring(100, L'd');
        CreateDirectoryW(path.c_str(), nullptr);
    }
    // The 5 is the separator plus ".exe". In the example above, 200 - 141 - 5 = 54 letters, and
    // 141 + 1 + 54 + 4 = 200. The subtraction is unsigned, so the scratch path must be shorter
    // than length - 5.
    path += L"\\" + std::wstring(length - path.size() - 5, L'p') + L".exe";
    const UniqueFileHandle file(
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(file) << "cannot make a file of " << length << " characters";
    return path;
}

TEST_F(InstalledAppTest, OnlyAStringThatFitsCounts)
{
    ScratchFolder folder;
    const std::wstring path259 = ExistingFileOfLength(folder, 259);
    // The case turns on a single character, so the helper's result is checked before it is used:
    // 259 characters and the terminator fill MAX_PATH exactly.
    ASSERT_EQ(259u, path259.size());
    // 3 + 253 + 4 = 260 characters, which with the terminator take 261 * 2 = 522 bytes, one
    // character more than 520 bytes hold.
    const std::wstring path260 = L"C:\\" + std::wstring(253, L'p') + L".exe";
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'r') + L".exe";
    const std::wstring app = ExistingFileOfLength(folder, 200);
    const struct {
        const char* name;
        DWORD type;
        std::wstring data;
        bool terminated;
        // Empty means the value must not count; the loop derives the expected IsInstalled() result
        // from this too.
        std::wstring expected;
    } cases[] = {
        {"binary", REG_BINARY, app, true, L""},
        {"empty_string", REG_SZ, L"", true, L""},
        {"259_characters", REG_SZ, path259, true, path259},
        {"260_characters_522_bytes", REG_SZ, path260, true, L""},
        {"over_520_bytes", REG_SZ, tooLong, true, L""},
        {"expandable_without_variables", REG_EXPAND_SZ, app, true, app},
        {"empty_expandable", REG_EXPAND_SZ, L"", true, L""},
    };
    for (const auto& c : cases) {
        // Removes the value of the case before, so that a failed write cannot pass on the strength
        // of an older value.
        SetUp();
        const DWORD bytes = static_cast<DWORD>((c.data.size() + (c.terminated ? 1 : 0)) * sizeof(wchar_t));
        Store(c.type, c.data.c_str(), bytes);
        InstalledApp app;
        EXPECT_EQ(!c.expected.empty(), app.IsInstalled()) << c.name;
        EXPECT_EQ(c.expected, app.GetAppPath()) << c.name;
    }
}

// Installers write "%ProgramFiles%\\..." as an expandable string: it is read expanded, and the
// expanded path keeps the limit of a plain one.
TEST_F(InstalledAppTest, AnExpandableValueIsReadExpanded)
{
    ScratchFolder folder;
    const std::wstring app = folder.File(L"app.exe");
    folder.Write(L"app.exe", "");
    // The variables are set in this process, where the code under test expands the value, and are
    // removed at the end so that later tests do not inherit them.
    SetEnvironmentVariableW(L"TOLVA_TEST_FOLDER", folder.Path().c_str());
    // The padding alone has 261 characters, so the expansion is too long wherever the scratch
    // folder lies. The stored text has just 25 characters, which puts the limit to the test after
    // expansion, not before.
    const std::wstring padding = L"\\" + std::wstring(MAX_PATH, L'x');
    SetEnvironmentVariableW(L"TOLVA_TEST_LONG", (folder.Path() + padding).c_str());
    const struct {
        const char* name;
        std::wstring data;
        std::wstring expected;
    } cases[] = {
        {"variable", L"%TOLVA_TEST_FOLDER%\\app.exe", app},
        {"expands_past_the_limit", L"%TOLVA_TEST_LONG%\\app.exe", L""},
        {"expands_to_a_missing_file", L"%TOLVA_TEST_FOLDER%\\gone.exe", L""},
    };
    for (const auto& c : cases) {
        SetUp();
        StoreText(REG_EXPAND_SZ, c.data);
        InstalledApp installed;
        EXPECT_EQ(!c.expected.empty(), installed.IsInstalled()) << c.name;
        EXPECT_EQ(c.expected, installed.GetAppPath()) << c.name;
    }
    SetEnvironmentVariableW(L"TOLVA_TEST_FOLDER", nullptr);
    SetEnvironmentVariableW(L"TOLVA_TEST_LONG", nullptr);
}

// The owner removed the program's folder, or an uninstaller left the value behind: the
// software counts as not installed, so that the installer runs again.
TEST_F(InstalledAppTest, AStoredPathWhoseFileIsMissingCountsAsNotInstalled)
{
    ScratchFolder folder;
    folder.Write(L"app.exe", "");
    const struct {
        const char* name;
        std::wstring path;
        bool installed;
    } cases[] = {
        {"file_there", folder.File(L"app.exe"), true},
        {"folder_there_file_gone", folder.File(L"gone.exe"), false},
        {"folder_gone", folder.File(L"Gone\\app.exe"), false},
    };
    for (const auto& c : cases) {
        SetUp();
        StoreText(REG_SZ, c.path);
        // The capture must exist before the lookup, or the line could be written with nobody
        // listening.
        DebugOutputCapture debugger;
        InstalledApp app;
        EXPECT_EQ(c.installed, app.IsInstalled()) << c.name;
        // A failed lookup is repeated on the next question, so this second call would write the
        // line again if the object did not remember having reported it.
        EXPECT_EQ(c.installed, app.IsInstalled()) << c.name << ", asked again";
        const std::wstring line = L"start.exe: the stored application " + c.path +
                                  L" is missing: the software counts as not installed\n";
        // The monitor reads the line a moment after it is written, later still on a busy machine.
        const std::string expected(line.begin(), line.end());
        const auto count = [&debugger, &expected] {
            const std::vector<std::string> lines = debugger.Lines();
            return std::count(lines.begin(), lines.end(), expected);
        };
        // Polls up to 40 times, 50 ms apart, and stops at the first match. Where no line is
        // expected the full two seconds pass, which gives an unwanted line time to show up.
        for (int waited = 0; waited < 2000 && count() == 0; waited += 50) {
            Sleep(50);
        }
        EXPECT_EQ(c.installed ? 0 : 1, count()) << c.name << ": once, naming the path";
    }
}

// Only a file that is surely not there makes a stored path stale; a drive that is not ready, a
// network path or a refusal say nothing of the file, and the path is used as before.
TEST(IsMissingFileError, OnlyFileAndPathNotFound)
{
    const struct {
        DWORD error;
        bool missing;
    } cases[] = {
        {ERROR_FILE_NOT_FOUND, true},   {ERROR_PATH_NOT_FOUND, true},  {ERROR_ACCESS_DENIED, false},
        {ERROR_NOT_READY, false},       {ERROR_BAD_NETPATH, false},    {ERROR_BAD_NET_NAME, false},
        {ERROR_INVALID_NAME, false},    {ERROR_SHARING_VIOLATION, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.missing, IsMissingFileError(c.error)) << "error " << c.error;
    }
}

TEST_F(InstalledAppTest, UnterminatedValueFillingTheBufferIsReadWhole)
{
    // 260 characters are 520 bytes, exactly the size passed to ReadRegistryString, so the data
    // leaves no room for a terminator within it. The buffer has one element more, and that one
    // must end the text.
    const std::wstring path260(260, L'q');
    Store(REG_SZ, path260.c_str(), 520);
    // Windows hands such data over as it is, without a terminator; some registry
    // implementations refuse it instead, and then there is nothing to find.
    wchar_t buffer[MAX_PATH + 1] = {};
    DWORD type = REG_NONE;
    ReadRegistryString(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, APP_REGISTRY_VALUE, L"", buffer, MAX_PATH * 2, &type);
    // A failed read reports REG_NONE, which tells a registry that refuses the data from one that
    // returns it wrongly.
    if (type == REG_NONE) {
        GTEST_SKIP() << "this registry does not return 520 bytes of unterminated text";
    }
    EXPECT_EQ(static_cast<DWORD>(REG_SZ), type);
    EXPECT_EQ(path260, std::wstring(buffer)) << "the buffer's last character ends the text";
}

TEST_F(InstalledAppTest, FailedReadLeavesTheDefaultText)
{
    const std::wstring path = L"C:\\App\\app.exe";
    // The bytes are a valid path, so the type alone is the reason to refuse them.
    Store(REG_BINARY, path.c_str(), static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t)));
    wchar_t buffer[MAX_PATH + 1];
    for (const wchar_t* defaultText : {L"", L"fallback"}) {
        // Starts as the type of a successful read, so REG_NONE afterwards proves that the call set
        // it.
        DWORD type = REG_SZ;
        // The filler shows that the default text was really copied in; with a zeroed buffer the
        // empty default would pass even if nothing were written. wmemset counts characters, hence
        // MAX_PATH + 1.
        wmemset(buffer, L'#', MAX_PATH + 1);
        ReadRegistryString(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, APP_REGISTRY_VALUE, defaultText, buffer, MAX_PATH * 2,
                           &type);
        EXPECT_STREQ(defaultText, buffer);
        EXPECT_EQ(static_cast<DWORD>(REG_NONE), type);
        wmemset(buffer, L'#', MAX_PATH + 1);
        // The second way to fail: the key itself does not exist, where the first call met a value
        // of the wrong type.
        ReadRegistryString(HKEY_LOCAL_MACHINE, L"Software\\No Such Key", APP_REGISTRY_VALUE, defaultText, buffer,
                           MAX_PATH * 2, &type);
        EXPECT_STREQ(defaultText, buffer);
    }
}

} // namespace

namespace {

// The application's key in one view of the registry, made with a path, or removed.
void StoreInView(REGSAM view, const std::wstring& path)
{
    HKEY key = nullptr;
    // The view flag joins the access rights and decides which of the two registry views the key is
    // created in.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, nullptr, 0, KEY_WRITE | view,
                                             nullptr, &key, nullptr));
    // Takes the key only once the call above has succeeded, and covers the early return of the
    // ASSERT below.
    const UniqueRegKey owned(key);
    // Stored as expandable for plain paths as well: text without variables expands to itself, so
    // one helper serves both kinds.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, APP_REGISTRY_VALUE, 0, REG_EXPAND_SZ,
                                            reinterpret_cast<const BYTE*>(path.c_str()),
                                            static_cast<DWORD>((path.size() + 1) * sizeof(wchar_t))));
}

// RegDeleteTreeW takes no view flag, so the parent key is opened in the wanted view and the tree
// is deleted relative to that handle. The literal must name the same key as APP_REGISTRY_KEY, or
// values of the case before would stay. A key that is already absent is no error.
void RemoveFromView(REGSAM view)
{
    HKEY software = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"Software", 0, KEY_ALL_ACCESS | view, &software) == ERROR_SUCCESS) {
        const UniqueRegKey owned(software);
        RegDeleteTreeW(software, L"Vexmor\\Plurivo Tolva\\2.0");
    }
}

// A 64-bit installer stores the path in the 64-bit view, where a 32-bit program does not look by
// itself; the 32-bit view, where the launcher's own kind of installer stores it, comes first.
TEST(InstalledAppViews, The32BitViewComesFirstAndThe64BitViewIsReadWhereItHoldsNoPath)
{
    if (!IsWindows64Bit()) {
        GTEST_SKIP() << "a 32-bit Windows has one view";
    }
    ScratchFolder folder;
    folder.Write(L"app32.exe", "");
    folder.Write(L"app64.exe", "");
    const std::wstring app32 = folder.File(L"app32.exe");
    const std::wstring app64 = folder.File(L"app64.exe");
    const std::wstring gone = folder.File(L"gone.exe");
    const struct {
        const char* name;
        std::wstring in32;  // empty: no value in that view
        std::wstring in64;
        std::wstring expected;
        bool in64BitView;
        // The path reported as missing, expected only when neither view gives a usable one. With
        // both missing it is the path from the 32-bit view.
        std::wstring stale;
    } cases[] = {
        {"32_bit_view_alone", app32, L"", app32, false, L""},
        {"64_bit_view_alone", L"", app64, app64, true, L""},
        {"both", app32, app64, app32, false, L""},
        {"32_bit_view_names_a_missing_file", gone, app64, app64, true, L""},
        {"both_missing", gone, folder.File(L"gone64.exe"), L"", false, gone},
        {"64_bit_view_missing", L"", gone, L"", true, gone},
    };
    for (const auto& c : cases) {
        // These tests do not use the fixture, and each case needs both views empty, since a
        // leftover in either could decide the lookup.
        RemoveFromView(KEY_WOW64_32KEY);
        RemoveFromView(KEY_WOW64_64KEY);
        if (!c.in32.empty()) {
            StoreInView(KEY_WOW64_32KEY, c.in32);
        }
        if (!c.in64.empty()) {
            StoreInView(KEY_WOW64_64KEY, c.in64);
        }
        std::wstring stale;
        AppPathFacts facts;
        EXPECT_EQ(c.expected, LookUpAppPath(&stale, &facts)) << c.name;
        EXPECT_EQ(c.in64BitView, facts.in64BitView) << c.name;
        EXPECT_EQ(c.stale, stale) << c.name;
    }
    // Expanded with the 64-bit folders: under C:\Program Files, not C:\Program Files (x86).
    wchar_t programFiles[MAX_PATH] = {};
    ASSERT_NE(0u, GetEnvironmentVariableW(L"ProgramW6432", programFiles, MAX_PATH));
    const std::wstring installed = std::wstring(programFiles) + L"\\Tolva View Test";
    CreateDirectoryW(installed.c_str(), nullptr);
    // The handle stays open, sharing nothing, until the test ends. Opening the file for reading
    // meanwhile would give a sharing violation, which IsMissingFileError does not take for a
    // missing file.
    const UniqueFileHandle file(CreateFileW((installed + L"\\app.exe").c_str(), GENERIC_WRITE, 0, nullptr,
                                            CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    RemoveFromView(KEY_WOW64_32KEY);
    RemoveFromView(KEY_WOW64_64KEY);
    // In a 32-bit process %ProgramFiles% normally names the (x86) folder, where this test makes no
    // file, so expanding it unchanged would not give the expected path.
    StoreInView(KEY_WOW64_64KEY, L"%ProgramFiles%\\Tolva View Test\\app.exe");
    EXPECT_EQ(installed + L"\\app.exe", LookUpAppPath());
    // Windows Vista x64 defines no %ProgramW6432%: the 64-bit registry view names the folder.
    SetEnvironmentVariableW(L"ProgramW6432", nullptr);
    EXPECT_EQ(installed + L"\\app.exe", LookUpAppPath()) << "without %ProgramW6432%";
    // Puts back the value saved above, since the variable belongs to the whole test process.
    SetEnvironmentVariableW(L"ProgramW6432", programFiles);
    RemoveFromView(KEY_WOW64_64KEY);
}

// With64BitFolders rewrites the variable names in the text and leaves expansion to a later step. A
// name must match whole, between its percent signs and in any case: %ProgramFiles(x86)% begins
// like %ProgramFiles% but stays, and so does a folder merely called ProgramFiles.
TEST(InstalledAppViews, ProgramFoldersNameThe64BitFolders)
{
    const struct {
        const char* name;
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {"program_files", L"%ProgramFiles%\\Tolva\\app.exe", L"%ProgramW6432%\\Tolva\\app.exe"},
        {"any_case", L"%PROGRAMFILES%\\Tolva\\app.exe", L"%ProgramW6432%\\Tolva\\app.exe"},
        {"common_files", L"%CommonProgramFiles%\\Tolva\\app.exe", L"%CommonProgramW6432%\\Tolva\\app.exe"},
        {"the_32_bit_folder_stays", L"%ProgramFiles(x86)%\\Tolva\\app.exe", L"%ProgramFiles(x86)%\\Tolva\\app.exe"},
        {"other_variables_stay", L"%SystemDrive%\\App\\app.exe", L"%SystemDrive%\\App\\app.exe"},
        {"plain_text_stays", L"C:\\ProgramFiles\\app.exe", L"C:\\ProgramFiles\\app.exe"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.expected, With64BitFolders(c.text)) << c.name;
    }
}

} // namespace
