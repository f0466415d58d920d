#include "config/InstalledApp.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each test starts and ends without the application's registry key.
class InstalledAppTest : public testing::Test {
protected:
    void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY); }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY); }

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
    InstalledApp app;
    EXPECT_FALSE(app.IsInstalled());
    StoreText(REG_SZ, L"C:\\Program Files\\Tolva\\tolva.exe");
    EXPECT_TRUE(app.IsInstalled());
    EXPECT_EQ(L"C:\\Program Files\\Tolva\\tolva.exe", app.GetAppPath());
}

TEST_F(InstalledAppTest, FoundPathIsKeptAfterTheValueGoes)
{
    StoreText(REG_SZ, L"C:\\App\\app.exe");
    InstalledApp app;
    ASSERT_TRUE(app.IsInstalled());
    DeleteValue();
    EXPECT_TRUE(app.IsInstalled());
    EXPECT_EQ(L"C:\\App\\app.exe", app.GetAppPath());
    EXPECT_FALSE(InstalledApp().IsInstalled()) << "a new lookup sees the value gone";
}

TEST_F(InstalledAppTest, OnlyAPlainStringThatFitsCounts)
{
    const std::wstring path259 = L"C:\\" + std::wstring(252, L'p') + L".exe";
    ASSERT_EQ(259u, path259.size());
    const std::wstring path260 = L"C:\\" + std::wstring(253, L'p') + L".exe";
    const std::wstring tooLong = L"C:\\" + std::wstring(300, L'r') + L".exe";
    const struct {
        const char* name;
        DWORD type;
        std::wstring data;
        bool terminated;
        std::wstring expected;
    } cases[] = {
        {"expand_string", REG_EXPAND_SZ, L"C:\\App\\app.exe", true, L""},
        {"binary", REG_BINARY, L"C:\\App\\app.exe", true, L""},
        {"empty_string", REG_SZ, L"", true, L""},
        {"259_characters", REG_SZ, path259, true, path259},
        {"260_characters_522_bytes", REG_SZ, path260, true, L""},
        {"over_520_bytes", REG_SZ, tooLong, true, L""},
    };
    for (const auto& c : cases) {
        SetUp();
        const DWORD bytes = static_cast<DWORD>((c.data.size() + (c.terminated ? 1 : 0)) * sizeof(wchar_t));
        Store(c.type, c.data.c_str(), bytes);
        InstalledApp app;
        EXPECT_EQ(!c.expected.empty(), app.IsInstalled()) << c.name;
        EXPECT_EQ(c.expected, app.GetAppPath()) << c.name;
    }
}

TEST_F(InstalledAppTest, UnterminatedValueFillingTheBufferIsFoundWhole)
{
    const std::wstring path260(260, L'q');
    Store(REG_SZ, path260.c_str(), 520);
    // Windows hands such data over as it is, without a terminator; some registry
    // implementations refuse it instead, and then there is nothing to find.
    wchar_t raw[MAX_PATH] = {};
    DWORD size = sizeof(raw);
    HKEY key = nullptr;
    RegOpenKeyExW(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, 0, KEY_READ, &key);
    const LONG status = RegQueryValueExW(key, APP_REGISTRY_VALUE, nullptr, nullptr, reinterpret_cast<BYTE*>(raw), &size);
    RegCloseKey(key);
    InstalledApp app;
    if (status != ERROR_SUCCESS) {
        EXPECT_FALSE(app.IsInstalled());
        GTEST_SKIP() << "this registry does not return 520 bytes of unterminated text (status " << status << ")";
    }
    EXPECT_TRUE(app.IsInstalled());
    EXPECT_EQ(path260, app.GetAppPath());
}

TEST_F(InstalledAppTest, FailedReadLeavesTheDefaultText)
{
    StoreText(REG_EXPAND_SZ, L"C:\\App\\app.exe");
    wchar_t buffer[MAX_PATH + 1];
    for (const wchar_t* defaultText : {L"", L"fallback"}) {
        wmemset(buffer, L'#', MAX_PATH + 1);
        ReadRegistryString(HKEY_LOCAL_MACHINE, APP_REGISTRY_KEY, APP_REGISTRY_VALUE, defaultText, buffer, MAX_PATH * 2);
        EXPECT_STREQ(defaultText, buffer);
        wmemset(buffer, L'#', MAX_PATH + 1);
        ReadRegistryString(HKEY_LOCAL_MACHINE, L"Software\\No Such Key", APP_REGISTRY_VALUE, defaultText, buffer,
                           MAX_PATH * 2);
        EXPECT_STREQ(defaultText, buffer);
    }
}

} // namespace
