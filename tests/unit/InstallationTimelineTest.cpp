// The wait's judgement over time: timelines of looks, written as data, each a situation that a
// real installation produces, judged with the launcher's own bounds.
#include "InstallationStateName.h"
#include "InstallationTimelines.h"

#include "launch/InstallationJob.h"
#include "launch/InstallerRun.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

namespace {

const InstallationBounds BOUNDS = {InstallationJob::LEFT_RUNNING_IDLE_MS, InstallationJob::FAILED_IDLE_MS};
// Some moment, in the units of process creation times; the installer starts then.
const ULONGLONG START = 0x01DB000000000000ULL;
const wchar_t* const APP = L"C:\\App\\app.exe";

ULONGLONG At(LONGLONG ms)
{
    return START + static_cast<ULONGLONG>(ms * 10000);
}

// A process of a timeline: its program, whether it shows a window, and when it was created
// (milliseconds after the installer's start).
struct Program {
    const wchar_t* image;
    bool window;
    DWORD createdMs;
};

const Program SETUP{L"E:\\setup.exe", false, 0};
const Program REAL{L"C:\\Temp\\real-setup.exe", false, 50};
const Program QUESTION{L"C:\\Temp\\real-setup.exe", true, 50};
const Program AGENT{L"C:\\Agent\\agent.exe", false, 150};
const Program STEP{L"C:\\Temp\\driver-setup.exe", false, 300};
const Program HELPER{L"C:\\Temp\\helper.exe", false, 40000};
const Program MSIEXEC{L"C:\\Windows\\system32\\msiexec.exe", false, 100};
// A readme or the maker's web page, opened at the installer's end.
const Program BROWSER{L"C:\\Browser\\browser.exe", true, 2500};

// A stretch of a timeline: looks taken the gaps apart (in turn) until untilMs, with these facts.
struct Stretch {
    DWORD untilMs;
    std::vector<Program> running;
    bool firstEnded;
    bool stored;
    // What the holding processes use: percent of one processor, and bytes a second.
    unsigned share;
    ULONGLONG bytesPerSecond;
    bool serviceBusy;
    std::vector<DWORD> gapsMs;
};

// The first verdict other than Running, and when; Running: none until the timeline's end.
struct Verdict {
    InstallationState state;
    DWORD atMs;
};

Verdict Replay(const std::vector<Stretch>& stretches, LONGLONG storeWrittenMs)
{
    WaitMemory memory;
    DWORD at = 0;
    std::size_t gap = 0;
    for (const Stretch& stretch : stretches) {
        while (at < stretch.untilMs) {
            const DWORD elapsed = stretch.gapsMs[gap++ % stretch.gapsMs.size()];
            at += elapsed;
            InstallationLook look;
            look.atMs = at;
            look.now = At(at);
            look.facts.firstProcessEnded = stretch.firstEnded;
            look.facts.installerStarted = START;
            look.facts.applicationPath = stretch.stored ? APP : L"";
            look.storeWritten = stretch.stored ? At(storeWrittenMs) : 0;
            for (const Program& program : stretch.running) {
                look.facts.processes.push_back({true, program.image, program.window, At(program.createdMs)});
            }
            look.work = {static_cast<ULONGLONG>(stretch.share) * elapsed * 100, stretch.bytesPerSecond * elapsed / 1000};
            look.installerServiceBusy = stretch.serviceBusy;
            const InstallationState state = JudgeLook(memory, look, BOUNDS);
            if (state != InstallationState::Running) {
                return {state, at};
            }
        }
    }
    return {InstallationState::Running, at};
}

const std::vector<DWORD> REGULAR = {500};
// Looks 0.7 to 2.4 s apart, as on two emulated processors under load.
const std::vector<DWORD> SLOW = {700, 2400, 1100, 900, 1600};
// A day before the installer's start: a file copied with its own last-write time.
const LONGLONG COPIED = -86400000;

TEST(InstallationTimeline, EachSituationEndsAsARealInstallationNeeds)
{
    const struct {
        const char* name;
        std::vector<Stretch> stretches;
        LONGLONG storeWrittenMs;
        InstallationState verdict;
        DWORD fromMs;
        DWORD toMs;
    } cases[] = {
        // An updater that polls a file 50 times a second costs a slow or busy PC 12 % of a
        // processor: that is no work, and it is cut after the minute.
        {"a_poller_at_12_percent_on_a_slow_machine",
         {{250, {SETUP, AGENT}, false, false, 0, 0, false, REGULAR},
          {200000, {AGENT}, true, true, 12, 0, false, SLOW}},
         200, InstallationState::LeftRunning, 60500, 63500},
        // The same poller beside a step that keeps a processor busy for two minutes.
        {"a_poller_beside_a_step_that_works",
         {{250, {SETUP, AGENT}, false, false, 0, 0, false, REGULAR},
          {120000, {AGENT, STEP}, true, true, 112, 0, false, SLOW},
          {300000, {AGENT}, true, true, 12, 0, false, SLOW}},
         200, InstallationState::LeftRunning, 180000, 188000},
        {"a_step_that_works_longer_than_the_idle_bound",
         {{250, {SETUP, STEP}, false, false, 0, 0, false, REGULAR},
          {120000, {STEP}, true, true, 100, 0, false, REGULAR},
          {121000, {}, true, true, 0, 0, false, REGULAR}},
         200, InstallationState::Over, 120000, 120500},
        {"files_copied_after_the_store",
         {{250, {SETUP, STEP}, false, false, 0, 0, false, REGULAR},
          {100000, {STEP}, true, true, 0, 200 * 1024, false, REGULAR},
          {300000, {STEP}, true, true, 0, 0, false, REGULAR}},
         200, InstallationState::LeftRunning, 160000, 163000},
        // A short burst every half minute (an update check) is no work over seconds.
        {"a_burst_every_half_minute",
         {{250, {SETUP, AGENT}, false, false, 0, 0, false, REGULAR},
          {30000, {AGENT}, true, true, 0, 0, false, REGULAR},
          {31000, {AGENT}, true, true, 100, 0, false, REGULAR},
          {60000, {AGENT}, true, true, 0, 0, false, REGULAR},
          {61000, {AGENT}, true, true, 100, 0, false, REGULAR},
          {200000, {AGENT}, true, true, 0, 0, false, REGULAR}},
         200, InstallationState::LeftRunning, 60500, 61500},
        {"a_process_come_and_gone",
         {{250, {SETUP, AGENT}, false, false, 0, 0, false, REGULAR},
          {40000, {AGENT}, true, true, 0, 0, false, REGULAR},
          {41000, {AGENT, HELPER}, true, true, 0, 0, false, REGULAR},
          {200000, {AGENT}, true, true, 0, 0, false, REGULAR}},
         200, InstallationState::LeftRunning, 101000, 101500},
        // Windows Installer installs in its service while the client waits.
        {"the_installer_service_busy",
         {{250, {SETUP, MSIEXEC}, false, false, 0, 0, false, REGULAR},
          {300000, {MSIEXEC}, true, true, 0, 0, true, REGULAR},
          {500000, {MSIEXEC}, true, true, 0, 0, false, REGULAR}},
         200, InstallationState::LeftRunning, 360000, 360500},
        // Busy for good after the store: the ceiling, ten minutes after the store.
        {"busy_left_over_past_the_ceiling",
         {{250, {SETUP, STEP}, false, false, 0, 0, false, REGULAR},
          {900000, {STEP}, true, true, 100, 0, false, REGULAR}},
         200, InstallationState::Ceiling, 600500, 601000},
        // A page opened after the store is the owner's to read.
        {"a_page_opened_after_the_store_by_the_keys_time",
         {{2000, {SETUP}, false, false, 0, 0, false, REGULAR},
          {3000, {SETUP, BROWSER}, false, true, 0, 0, false, REGULAR},
          {200000, {BROWSER}, true, true, 1, 0, false, REGULAR}},
         2000, InstallationState::LeftRunning, 63000, 63500},
        {"a_page_opened_after_an_upgrade_in_place_by_the_files_time",
         {{2000, {SETUP}, false, false, 0, 0, false, REGULAR},
          {3000, {SETUP, BROWSER}, false, true, 0, 0, false, REGULAR},
          {200000, {BROWSER}, true, true, 1, 0, false, REGULAR}},
         COPIED, InstallationState::LeftRunning, 63000, 63500},
        // A question before the store holds until it is answered, past both idle bounds.
        {"a_question_before_the_store",
         {{200, {SETUP, REAL}, false, false, 0, 0, false, REGULAR},
          {900000, {QUESTION}, true, false, 0, 0, false, REGULAR},
          {902000, {REAL}, true, false, 50, 0, false, REGULAR},
          {905000, {REAL}, true, true, 50, 0, false, REGULAR},
          {906000, {}, true, true, 0, 0, false, REGULAR}},
         902000, InstallationState::Over, 905000, 905500},
        // The installer's own finish page, of a process there before the store: up to the ceiling.
        {"a_finish_page_of_a_process_there_before_the_store",
         {{200, {SETUP, REAL}, false, false, 0, 0, false, REGULAR},
          {5000, {REAL}, true, false, 0, 0, false, REGULAR},
          {900000, {QUESTION}, true, true, 0, 0, false, REGULAR}},
         5000, InstallationState::Ceiling, 605000, 605500},
        {"a_finish_page_in_an_upgrade_in_place_by_the_files_time",
         {{200, {SETUP, REAL}, false, false, 0, 0, false, REGULAR},
          {5000, {REAL}, true, false, 0, 0, false, REGULAR},
          {900000, {QUESTION}, true, true, 0, 0, false, REGULAR}},
         COPIED, InstallationState::Ceiling, 605000, 605500},
        {"nothing_stored_and_idle",
         {{250, {SETUP, AGENT}, false, false, 0, 0, false, REGULAR},
          {900000, {AGENT}, true, false, 0, 0, false, REGULAR}},
         0, InstallationState::GivenUp, 600500, 601000},
    };
    for (const auto& c : cases) {
        const Verdict verdict = Replay(c.stretches, c.storeWrittenMs);
        EXPECT_STREQ(InstallationStateName(c.verdict), InstallationStateName(verdict.state))
            << c.name << " at " << verdict.atMs << " ms";
        EXPECT_GE(verdict.atMs, c.fromMs) << c.name;
        EXPECT_LE(verdict.atMs, c.toMs) << c.name;
    }
}

// What the application's store time is taken from: the key where the value changed, the file
// where only the file did.
TEST(InstallationTimeline, TheStoreIsWhenTheValueOrElseTheFileChanged)
{
    const StoredApplication nothing;
    const StoredApplication old{L"C:\\App\\app.exe", L"C:\\App\\app.exe", 1000, 4096, 500};
    StoredApplication otherValue = old;
    otherValue.stored = L"C:\\App\\app2.exe";
    otherValue.path = L"C:\\App\\app2.exe";
    otherValue.keyWritten = 3000;
    StoredApplication rewritten = old;
    rewritten.lastWrite = 2000;
    const struct {
        const char* name;
        StoredApplication before;
        StoredApplication now;
        const wchar_t* path;
        ULONGLONG written;
    } cases[] = {
        {"fresh_stored", nothing, old, L"C:\\App\\app.exe", 500},
        {"upgrade_value_changed", old, otherValue, L"C:\\App\\app2.exe", 3000},
        {"upgrade_in_place", old, rewritten, L"C:\\App\\app.exe", 2000},
        {"upgrade_unchanged", old, old, L"", 0},
    };
    for (const auto& c : cases) {
        const StoredByInstallation stored = StoredByInstallationNow(c.before, c.now);
        EXPECT_EQ(c.path, stored.path) << c.name;
        EXPECT_EQ(c.written, stored.written) << c.name;
    }
}

ULONGLONG Number(const std::wstring& text)
{
    return std::wcstoull(text.c_str(), nullptr, 10);
}

// One look as the recorder writes it: fields "key=value" separated by ";", a process each
// "p=IMAGE,WINDOW,CREATED".
InstallationLook ParsedLook(const std::wstring& line)
{
    InstallationLook look;
    std::size_t from = 0;
    while (from < line.size()) {
        std::size_t to = line.find(L';', from);
        to = to == std::wstring::npos ? line.size() : to;
        const std::wstring field = line.substr(from, to - from);
        from = to + 1;
        const std::size_t equals = field.find(L'=');
        const std::wstring key = field.substr(0, equals);
        const std::wstring value = equals == std::wstring::npos ? L"" : field.substr(equals + 1);
        if (key == L"at") {
            look.atMs = static_cast<DWORD>(Number(value));
        } else if (key == L"now") {
            look.now = Number(value);
        } else if (key == L"first") {
            look.facts.firstProcessEnded = value == L"1";
        } else if (key == L"started") {
            look.facts.installerStarted = Number(value);
        } else if (key == L"app") {
            look.facts.applicationPath = value;
        } else if (key == L"written") {
            look.storeWritten = Number(value);
        } else if (key == L"busy") {
            look.installerServiceBusy = value == L"1";
        } else if (key == L"cpu") {
            look.work.processorTime = Number(value);
        } else if (key == L"bytes") {
            look.work.transferred = Number(value);
        } else if (key == L"unlisted") {
            look.facts.unlistedProcesses = static_cast<DWORD>(Number(value));
        } else if (key == L"shared") {
            look.facts.sharedFolders.push_back(value);
        } else if (key == L"p") {
            const std::size_t created = value.rfind(L',');
            const std::size_t window = value.rfind(L',', created - 1);
            look.facts.processes.push_back({true, value.substr(0, window),
                                            value.substr(window + 1, created - window - 1) == L"1",
                                            Number(value.substr(created + 1))});
        }
    }
    return look;
}

// Real installers' looks, recorded through the wait's seam (tests/scripts/record-timelines):
// none of them is cut before its end, and each ends as it did.
TEST(InstallationTimeline, RecordedInstallationsEndAsTheyDid)
{
    for (const RecordedTimeline& recorded : RECORDED_TIMELINES) {
        std::vector<InstallationLook> looks;
        const std::wstring text = recorded.looks;
        for (std::size_t from = 0; from < text.size();) {
            std::size_t to = text.find(L'\n', from);
            to = to == std::wstring::npos ? text.size() : to;
            if (to > from) {
                looks.push_back(ParsedLook(text.substr(from, to - from)));
            }
            from = to + 1;
        }
        ASSERT_FALSE(looks.empty()) << recorded.name;
        WaitMemory memory;
        for (std::size_t i = 0; i < looks.size(); ++i) {
            const InstallationState state = JudgeLook(memory, looks[i], BOUNDS);
            const bool last = i + 1 == looks.size();
            EXPECT_STREQ(last ? recorded.ended : "Running", InstallationStateName(state))
                << recorded.name << ": look " << i << " at " << looks[i].atMs << " ms";
            if (state != InstallationState::Running) {
                break;
            }
        }
    }
}

InstallationFacts WithoutApplication(InstallationFacts facts)
{
    facts.applicationPath.clear();
    return facts;
}

TEST(InstallationTimeline, TheCeilingsLineNamesWhatWasLeftRunning)
{
    InstallationFacts facts;
    facts.applicationPath = APP;
    facts.processes = {{true, L"C:\\Agent\\agent.exe"}, {true, L"C:\\App\\helper.exe"}, {true, L""}};
    EXPECT_EQ(L"start.exe: the wait for the installation ends at its ceiling, 10 minutes after the application was "
              L"stored and the installer ended; still running: C:\\Agent\\agent.exe, ?\n",
              CeilingLine(facts, 600000));
    EXPECT_EQ(L"start.exe: the installer ended without storing the application; what it left running did nothing for "
              L"600 s: C:\\Agent\\agent.exe, C:\\App\\helper.exe, ?\n",
              GivenUpLine(WithoutApplication(facts), 600000));
}

} // namespace
