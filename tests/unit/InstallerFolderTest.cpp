// What lies beside the installer, as the launcher and the drive checker both walk it: each entry
// by its long and its 8.3 name, and a folder that cannot be listed refused. Wine gives a plain
// folder's files no 8.3 name of another name and lists every folder it can open: the listing's
// seam gives both.
#include "common/ModuleInstance.h"
#include "launch/InstallerFolder.h"
#include "launch/InstallerSignatureCheck.h"
#include "launch/SignatureRule.h"

#include "ScratchFolder.h"
#include "SeamReplaced.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

// Casts each wide character to a char, so only ASCII comes through whole. It serves the failure
// messages, which are narrow streams; the comparisons themselves stay on the wide strings.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

const wchar_t* const INSTALLER = L"E:\\Setup\\setup.exe";

struct EntryCase {
    const char* name;
    // Filled in the order long name, 8.3 name, whether it is a folder.
    FolderEntry entry;
    // Whether it counts, as what, and the 8.3 name that made it count.
    bool counts;
    // Compared only when the entry counts; the cases that do not count carry MustCarryKey as a
    // filler.
    NeighbourKind kind;
    // Empty when the long name was enough, even if the entry has an 8.3 name: Helper Library.dll
    // with HELPER~1.DLL expects an empty one here.
    const wchar_t* byShortName;
};

// Several cases come in pairs that differ in one trait: readme.txt counts with the 8.3 name
// VERSION.DLL and not without it, and a .config file counts where a folder of such a name does
// not. setup.exe.local counts although it is a folder, so being a folder does not by itself rule
// an entry out.
const EntryCase ENTRY_CASES[] = {
    {"DllByItsShortName", {L"readme.txt", L"VERSION.DLL", false}, true, NeighbourKind::MustCarryKey, L"VERSION.DLL"},
    {"ProgramByItsShortName", {L"notes", L"HELPER.EXE", false}, true, NeighbourKind::MustCarryKey, L"HELPER.EXE"},
    {"DllByItsLongName", {L"Helper Library.dll", L"HELPER~1.DLL", false}, true, NeighbourKind::MustCarryKey, L""},
    {"Dll", {L"helper.dll", L"", false}, true, NeighbourKind::MustCarryKey, L""},
    {"Package", {L"data.msi", L"", false}, true, NeighbourKind::MustCarryKey, L""},
    {"Patch", {L"update.MSP", L"", false}, true, NeighbourKind::MustCarryKey, L""},
    {"TransformByItsShortName", {L"language.txt", L"LANGUAGE.MST", false}, true, NeighbourKind::MustCarryKey,
     L"LANGUAGE.MST"},
    {"InstallersConfiguration", {L"setup.exe.config", L"SETUPE~1.CON", false}, true, NeighbourKind::Configuration,
     L""},
    {"AnyProgramsConfiguration", {L"helper.dll.config", L"", false}, true, NeighbourKind::Configuration, L""},
    {"ConfigurationInCapitals", {L"WEB.CONFIG", L"", false}, true, NeighbourKind::Configuration, L""},
    {"InstallersLocalFolder", {L"setup.exe.local", L"SETUPE~1.LOC", true}, true, NeighbourKind::Redirects, L""},
    {"InstallersManifest", {L"Setup.Exe.Manifest", L"", false}, true, NeighbourKind::Redirects, L""},
    {"Cabinet", {L"data1.cab", L"", false}, false, NeighbourKind::MustCarryKey, L""},
    {"Text", {L"readme.txt", L"", false}, false, NeighbourKind::MustCarryKey, L""},
    {"TextWithItsOwnShortName", {L"Read me first.txt", L"README~1.TXT", false}, false, NeighbourKind::MustCarryKey,
     L""},
    {"FolderNamedAsADll", {L"tools.dll", L"", true}, false, NeighbourKind::MustCarryKey, L""},
    {"FolderNamedAsAConfiguration", {L"old.config", L"", true}, false, NeighbourKind::MustCarryKey, L""},
    {"TheInstallerItself", {L"SETUP.EXE", L"", false}, false, NeighbourKind::MustCarryKey, L""},
    {"TheInstallerByItsShortName", {L"Setup program.exe", L"setup.exe", false}, false, NeighbourKind::MustCarryKey,
     L""},
};

// GoogleTest finds this by the argument's type and prints the case's name on a failure; without it
// the struct would be shown as raw bytes.
void PrintTo(const EntryCase& c, std::ostream* out)
{
    *out << c.name;
}

// The cases run as Cases/InstallerFolderRule, while the plain tests of the same suite name further
// down run as InstallerFolderRule, so a filter on the bare name misses the cases.
class InstallerFolderRule : public ::testing::TestWithParam<EntryCase> {};

TEST_P(InstallerFolderRule, JudgesEachEntryByBothNames)
{
    const EntryCase& c = GetParam();
    FolderListing listing;
    // The installer stands in the listing beside each case, so a count of one also shows that it
    // was not taken for its own neighbour. The listing's end keeps its default, which the judge
    // must accept as a complete listing.
    listing.entries = {{L"setup.exe", L"", false}, c.entry};
    const InstallerFolder folder = JudgeInstallerFolder(listing, INSTALLER);
    EXPECT_EQ(static_cast<DWORD>(ERROR_SUCCESS), folder.listingError);
    // An assertion that ends the test, since the first neighbour is read below and an empty list
    // has none.
    ASSERT_EQ(c.counts ? 1u : 0u, folder.neighbours.size());
    EXPECT_EQ(L"E:\\Setup\\", folder.folder);
    if (c.counts) {
        const FolderEntry& neighbour = folder.neighbours[0];
        EXPECT_EQ(c.entry.name, neighbour.name);
        EXPECT_EQ(c.kind, neighbour.kind);
        // The judge hands back the 8.3 name only where that name decided, so later messages can
        // tell which name was meant. For HELPER~1.DLL beside a long name that ends in .dll it must
        // have been emptied.
        EXPECT_EQ(c.byShortName, neighbour.shortName);
    }
}

// The case's name becomes part of the test's name, so it must be unique and made of letters and
// digits, without spaces.
INSTANTIATE_TEST_SUITE_P(Cases, InstallerFolderRule, ::testing::ValuesIn(ENTRY_CASES),
                         [](const ::testing::TestParamInfo<EntryCase>& info) { return info.param.name; });

// Any end of the listing but "no more files" leaves the neighbours unknown: even "not found",
// since the installer itself lies there.
TEST(InstallerFolderRule, ListingThatFailsIsRefused)
{
    for (const DWORD end : {static_cast<DWORD>(ERROR_ACCESS_DENIED), static_cast<DWORD>(ERROR_FILE_NOT_FOUND),
                            static_cast<DWORD>(ERROR_NOT_READY), static_cast<DWORD>(ERROR_MORE_DATA)}) {
        FolderListing listing;
        // helper.dll would count in a complete listing. Finding no neighbours below therefore
        // shows that a broken listing yields none at all, not the part that was read before it
        // stopped.
        listing.entries = {{L"helper.dll", L"", false}};
        listing.end = end;
        const InstallerFolder folder = JudgeInstallerFolder(listing, INSTALLER);
        EXPECT_EQ(end, folder.listingError);
        EXPECT_TRUE(folder.neighbours.empty()) << end;
    }
}

// Follows one entry through the chain of texts: NeighbourName gives the name, RefusedNeighbourLine
// the full line, and RefusalWords cuts that line down to the short reason. The last step works on
// the finished sentence and the installer's path, so a change to the wording of the line has to
// keep RefusalWords in step.
TEST(InstallerFolderRule, NamesTheShortNameThatMadeItCount)
{
    const FolderEntry byShortName = {L"readme.txt", L"VERSION.DLL", false};
    EXPECT_EQ(L"readme.txt (its 8.3 name VERSION.DLL)", NeighbourName(byShortName));
    EXPECT_EQ(L"helper.dll", NeighbourName({L"helper.dll", L"", false}));
    const std::wstring line = RefusedNeighbourLine(InstallerSigning::NotSigned, INSTALLER,
                                                   L"E:\\Setup\\" + NeighbourName(byShortName), 0);
    EXPECT_EQ(L"start.exe: E:\\Setup\\readme.txt (its 8.3 name VERSION.DLL) beside the installer E:\\Setup\\setup.exe "
              L"is not signed: the installer is not run\n",
              line);
    EXPECT_EQ(L"E:\\Setup\\readme.txt (its 8.3 name VERSION.DLL) beside it is not signed", RefusalWords(line, INSTALLER));
    // The error is written as an HRESULT: ERROR_ACCESS_DENIED is 5, which becomes 0x80070000 + 5 =
    // 0x80070005.
    const std::wstring unlisted = UnlistedFolderLine(INSTALLER, ERROR_ACCESS_DENIED);
    EXPECT_EQ(L"start.exe: the installer E:\\Setup\\setup.exe lies in a folder that cannot be listed, error "
              L"0x80070005: it is not run\n",
              unlisted);
    EXPECT_EQ(L"it lies in a folder that cannot be listed", RefusalWords(unlisted, INSTALLER));
}

// The listing as Windows gives it, on a real folder: both names, folders told, to its end; and
// a folder that is not there.
TEST(FolderListing, ListsBothNamesToTheEnd)
{
    ScratchFolder folder;
    folder.Write(L"Helper Library.dll", "x");
    folder.Write(L"setup.exe", "x");
    ASSERT_TRUE(CreateDirectoryW(folder.File(L"bin").c_str(), nullptr));
    // The folder is passed with its closing backslash, the same form in which the judge gives the
    // installer's folder.
    const FolderListing listing = ListFolder(folder.Path() + L"\\");
    EXPECT_EQ(static_cast<DWORD>(ERROR_NO_MORE_FILES), listing.end);
    std::vector<std::wstring> names;
    for (const FolderEntry& entry : listing.entries) {
        names.push_back(entry.name);
        // An entry must be told as a folder exactly when it is bin or one of the two dot entries,
        // so a file told as a folder fails here too.
        EXPECT_EQ(entry.name == L"bin" || entry.name == L"." || entry.name == L"..", entry.isFolder)
            << Narrow(entry.name);
        // Only the ending is compared, since the rest of the 8.3 name is the system's choice.
        // HELPER~1.DLL has 12 characters, so the cut starts at 8. A name shorter than 4 is taken
        // whole: the unsigned subtraction would wrap round and substr would throw.
        if (entry.name == L"Helper Library.dll") {
            // Windows and Wine make an 8.3 name of a long one.
            EXPECT_EQ(L".DLL", entry.shortName.substr(entry.shortName.size() < 4 ? 0 : entry.shortName.size() - 4));
        }
    }
    // The file system promises no order. The sort goes by character code, so the dots come first
    // and the capital H before the small b.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::wstring>{L".", L"..", L"Helper Library.dll", L"bin", L"setup.exe"}), names);
    EXPECT_NE(static_cast<DWORD>(ERROR_NO_MORE_FILES), ListFolder(folder.File(L"missing\\")).end);
}

// The launcher's own check, signed by key A (a signed stand-in loaded as the launcher's
// module), on an installer of its key in a scratch folder.
class SignedLauncherTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Loaded from the fixtures' folder, not the scratch folder, so the launcher's module does
        // not itself lie beside the installer.
        module = LoadLibraryW(Fixture(L"a.exe").c_str());
        ASSERT_NE(nullptr, module);
        ModuleInstance = module;
        Copy(L"a.exe", L"setup.exe");
    }
    void TearDown() override
    {
        // Set back to the test program before the library is freed, so ModuleInstance does not
        // point to an unloaded module.
        ModuleInstance = GetModuleHandleW(nullptr);
        FreeLibrary(module);
    }
    static std::wstring Fixture(const std::wstring& name)
    {
        wchar_t self[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        const std::wstring path = self;
        return path.substr(0, path.find_last_of(L'\\') + 1) + L"signatures\\" + name;
    }
    void Copy(const std::wstring& fixture, const std::wstring& name) const
    {
        // FALSE lets the copy replace a file of that name. A failed assertion leaves only this
        // function; the calling test goes on with its next line.
        ASSERT_TRUE(CopyFileW(Fixture(fixture).c_str(), folder.File(name).c_str(), FALSE)) << Narrow(name);
    }
    std::wstring Installer() const { return folder.File(L"setup.exe"); }
    // Why the check refused the installer, in the run's last words; empty when it allowed it.
    std::wstring Refusal() const
    {
        // A new check for each call, so no words of an earlier refusal carry over into the next
        // case.
        InstallerSignatureCheck check;
        return check.AllowsInstaller(Installer()) ? std::wstring() : check.GetRefusalWords();
    }

    ScratchFolder folder;
    HMODULE module = nullptr;
};

TEST_F(SignedLauncherTest, JudgesTheFilesBesideTheInstaller)
{
    // The installer alone must pass first, or the refusals below could come from the installer and
    // not from the file beside it.
    EXPECT_EQ(L"", Refusal()) << "alone";
    // The configurations are copies of a.pem: they are refused for their kind, whatever they hold.
    // The text is an unsigned program under a name that does not count, and so passes.
    const struct {
        const char* name;
        const wchar_t* fixture;
        const wchar_t* besideAs;
        // The refusal's words after the file's path; empty: allowed.
        const wchar_t* refusal;
    } cases[] = {
        {"package of its key", L"a.msi", L"data.msi", L""},
        {"transform of its key", L"a.msi", L"language.mst", L""},
        {"unsigned package", L"unsigned.msi", L"data.msi", L" beside it is not signed"},
        {"unsigned patch", L"unsigned.msi", L"update.msp", L" beside it is not signed"},
        {"package of another key", L"b.msi", L"data.msi", L" beside it is signed with another key than start.exe"},
        {"the installer's configuration", L"a.pem", L"setup.exe.config",
         L" beside it would change the DLLs that it loads"},
        {"a DLL's configuration", L"a.pem", L"helper.dll.config", L" beside it would change the DLLs that it loads"},
        {"a text", L"unsigned.exe", L"readme.txt", L""},
    };
    for (const auto& c : cases) {
        Copy(c.fixture, c.besideAs);
        const std::wstring refusal = Refusal();
        const std::wstring expected = *c.refusal == L'\0' ? L"" : folder.File(c.besideAs) + c.refusal;
        EXPECT_EQ(expected, refusal) << c.name;
        // Removed so that the next case sees only its own file: an unsigned data.msi left behind
        // would have the later readme.txt case refused.
        DeleteFileW(folder.File(c.besideAs).c_str());
    }
}

// The entries that the seam lists, with their files in the scratch folder, where the real
// listing would give them no such 8.3 name; and a listing that fails.
FolderListing seamListing;
std::wstring listedFolder;

// The seam takes a plain function, which has no object to keep state in. The listing to return and
// the folder asked for therefore pass through the two variables above.
FolderListing ListAsSeam(const std::wstring& folder)
{
    listedFolder = folder;
    return seamListing;
}

TEST_F(SignedLauncherTest, JudgesShortNamesAndRefusesAFolderThatCannotBeListed)
{
    // The files have to exist under their long names, since the check reads the signature from the
    // disk even when the 8.3 name made the entry count.
    Copy(L"unsigned.exe", L"readme.txt");
    Copy(L"a-renewed.exe", L"helper.txt");
    // A named object, so that it lives through the loop; an unnamed one would be gone at the end
    // of this line.
    const SeamReplaced<decltype(ListFolderForWalk)> seam(ListFolderForWalk, &ListAsSeam);
    // The first and third cases use the same unsigned file and differ only in its 8.3 name, so
    // that name alone brings the refusal. The last one stops after setup.exe was listed: a part of
    // a listing is refused like none.
    const struct {
        const char* name;
        FolderListing listing;
        std::wstring refusal;
    } cases[] = {
        {"an unsigned program by its 8.3 name",
         {{{L"setup.exe", L"", false}, {L"readme.txt", L"VERSION.DLL", false}}, ERROR_NO_MORE_FILES},
         folder.File(L"readme.txt") + L" (its 8.3 name VERSION.DLL) beside it is not signed"},
        {"a program of its key by its 8.3 name",
         {{{L"setup.exe", L"", false}, {L"helper.txt", L"HELPER.DLL", false}}, ERROR_NO_MORE_FILES},
         L""},
        {"the same file by its long name alone",
         {{{L"setup.exe", L"", false}, {L"readme.txt", L"", false}}, ERROR_NO_MORE_FILES},
         L""},
        {"a folder that may be opened but not listed", {{}, ERROR_ACCESS_DENIED},
         L"it lies in a folder that cannot be listed"},
        {"a listing that stops on the way", {{{L"setup.exe", L"", false}}, ERROR_NOT_READY},
         L"it lies in a folder that cannot be listed"},
    };
    for (const auto& c : cases) {
        seamListing = c.listing;
        EXPECT_EQ(c.refusal, Refusal()) << c.name;
        // Shows that the check asked the seam for the folder of the installer, with the closing
        // backslash.
        EXPECT_EQ(folder.Path() + L"\\", listedFolder) << c.name << ": the installer's own folder";
    }
}

} // namespace
