#include "launch/InstallationJob.h"

#include "launch/InstallerRun.h"

#include <psapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <vector>

namespace {

// Without a message the job is looked at again this often: a process list read while the
// installer was storing the application's path is read again.
const DWORD RECHECK_MS = 500;
// Vista's access right for the image name, which even an elevated process grants.
const DWORD QUERY_LIMITED_INFORMATION = 0x1000;

using QueryImageName = BOOL(WINAPI*)(HANDLE, DWORD, LPWSTR, PDWORD);

// Windows Vista and later have QueryFullProcessImageNameW, which also reads a 64-bit process;
// XP has only psapi's module name.
QueryImageName ImageNameQuery()
{
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr ? reinterpret_cast<QueryImageName>(
                                   reinterpret_cast<void*>(GetProcAddress(kernel, "QueryFullProcessImageNameW")))
                             : nullptr;
}

// What reading a process's facts needs: Vista's limited right, which even an elevated process
// grants, or on XP the full one.
DWORD QueryAccess(QueryImageName queryImage)
{
    return queryImage != nullptr ? QUERY_LIMITED_INFORMATION : PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
}

InstallationProcess Inspect(DWORD processId, QueryImageName queryImage)
{
    const DWORD access = SYNCHRONIZE | QueryAccess(queryImage);
    UniqueKernelHandle process(OpenProcess(access, FALSE, processId));
    if (!process) {
        // A process that no longer exists has no id to open; one that refuses still runs.
        return {GetLastError() != ERROR_INVALID_PARAMETER, std::wstring()};
    }
    if (WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0) {
        return {false, std::wstring()};
    }
    wchar_t image[MAX_PATH + 1] = {};
    DWORD size = MAX_PATH;
    const bool read = queryImage != nullptr ? queryImage(process.get(), 0, image, &size) != FALSE
                                            : GetModuleFileNameExW(process.get(), nullptr, image, MAX_PATH) != 0;
    return {true, read ? std::wstring(image) : std::wstring()};
}

// The long form of a path, as a process's image name gives it; the path itself when the
// file cannot be found.
std::wstring LongPath(const std::wstring& path)
{
    wchar_t longPath[MAX_PATH + 1] = {};
    const DWORD length = path.empty() ? 0 : GetLongPathNameW(path.c_str(), longPath, MAX_PATH);
    return length > 0 && length < MAX_PATH ? std::wstring(longPath) : path;
}

ULONGLONG CreationTime(HANDLE process)
{
    FILETIME created = {};
    FILETIME exited = {};
    FILETIME kernel = {};
    FILETIME user = {};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) {
        return 0;
    }
    return (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

std::vector<ProcessEntry> SystemProcesses()
{
    std::vector<ProcessEntry> entries;
    UniqueFileHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot) {
        return entries;
    }
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        entries.push_back({entry.th32ProcessID, entry.th32ParentProcessID});
    }
    return entries;
}

// The job's own count of running processes; where it cannot be read, the number it lists.
DWORD ActiveProcesses(HANDLE job, DWORD listed)
{
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    return QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                     nullptr)
               ? accounting.ActiveProcesses
               : listed;
}

// Room for the ids of 64 processes; the job's count tells of any more.
const DWORD LISTED_PROCESSES = 64;
// A starter's children, theirs, and so on: each round of a snapshot adopts one generation.
const int ADOPTED_GENERATIONS = 8;

} // namespace

InstallationJob::InstallationJob(std::function<std::wstring()> applicationPath, DWORD leftRunningWaitMs)
    : applicationPath(std::move(applicationPath)), leftRunningWaitMs(leftRunningWaitMs),
      job(CreateJobObjectW(nullptr, nullptr)),
      port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1))
{
    if (!job || !port) {
        job.reset();
        return;
    }
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {};
    association.CompletionKey = job.get();
    association.CompletionPort = port.get();
    if (!SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof(association))) {
        job.reset();
        return;
    }
    // No kill-on-close limit: the installation and the application outlive the launcher. A
    // program may start children outside the job, as programs that make jobs of their own must
    // before Windows 8; those children are not waited for. Without this, such an installer
    // would fail, so a job that refuses it is used all the same.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}

bool InstallationJob::Adopt(HANDLE process)
{
    if (!job || !AssignProcessToJobObject(job.get(), process)) {
        return false;
    }
    AdoptStartedChildren(process);
    return true;
}

// A process created suspended has started nothing, but the shell hands over its process only
// once it runs: a starter may have started the real installer already, outside the job.
void InstallationJob::AdoptStartedChildren(HANDLE process)
{
    const DWORD access = PROCESS_SET_QUOTA | PROCESS_TERMINATE | QueryAccess(ImageNameQuery());
    std::vector<DWORD> known{GetProcessId(process)};
    std::vector<ULONGLONG> created{CreationTime(process)};
    std::vector<DWORD> passedOver;
    for (int generation = 0; generation < ADOPTED_GENERATIONS; ++generation) {
        bool adopted = false;
        for (const ProcessEntry& child : ChildrenOf(SystemProcesses(), known)) {
            if (std::find(passedOver.begin(), passedOver.end(), child.id) != passedOver.end()) {
                continue;
            }
            UniqueKernelHandle opened(OpenProcess(access, FALSE, child.id));
            const ULONGLONG childCreated = opened ? CreationTime(opened.get()) : 0;
            const std::size_t parent = static_cast<std::size_t>(
                std::find(known.begin(), known.end(), child.parentId) - known.begin());
            // A process older than its parent is not its child: the parent's id was in use before.
            if (childCreated == 0 || childCreated < created[parent]) {
                passedOver.push_back(child.id);
                continue;
            }
            AssignProcessToJobObject(job.get(), opened.get());
            known.push_back(child.id);
            created.push_back(childCreated);
            adopted = true;
        }
        if (!adopted) {
            return;
        }
    }
}

InstallationEnd InstallationJob::WaitForEnd(HANDLE firstProcess) const
{
    InstallationEnd end;
    if (!job) {
        return end;
    }
    bool settled = false;
    DWORD settledSince = 0;
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        // Every message, also that a job nested in this one has emptied, and every pause lead to
        // a fresh look: the decision is taken on the job's own facts.
        if (!GetQueuedCompletionStatus(port.get(), &message, &key, &detail, RECHECK_MS) &&
            GetLastError() != WAIT_TIMEOUT) {
            return end;
        }
        InstallationFacts facts = LookAtInstallation(firstProcess);
        if (facts.firstProcessEnded && !facts.applicationPath.empty()) {
            if (!settled) {
                settled = true;
                settledSince = GetTickCount();
            }
            facts.settledMs = GetTickCount() - settledSince;
        } else {
            settled = false;
        }
        const InstallationState state = JudgeInstallation(facts, leftRunningWaitMs);
        if (state != InstallationState::Running) {
            end.watched = true;
            end.leftRunning = state == InstallationState::LeftRunning ? HoldingProcesses(facts) : 0;
            end.applicationRunning = IsApplicationRunning(facts.processes, facts.applicationPath);
            return end;
        }
    }
}

InstallationFacts InstallationJob::LookAtInstallation(HANDLE firstProcess) const
{
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[LISTED_PROCESSES - 1];
    } ids = {};
    InstallationFacts facts;
    const bool listed =
        QueryInformationJobObject(job.get(), JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr) != FALSE;
    const QueryImageName queryImage = ImageNameQuery();
    const ULONG_PTR* id = ids.list.ProcessIdList;
    for (DWORD i = 0; listed && i < ids.list.NumberOfProcessIdsInList && i < LISTED_PROCESSES; ++i) {
        facts.processes.push_back(Inspect(static_cast<DWORD>(id[i]), queryImage));
    }
    // A list that cannot be read counts one process that holds the wait.
    facts.activeProcesses = listed ? ActiveProcesses(job.get(), static_cast<DWORD>(facts.processes.size())) : 1;
    if (!listed) {
        facts.processes.push_back({true, std::wstring()});
    }
    facts.applicationPath = LongPath(applicationPath());
    facts.firstProcessEnded = WaitForSingleObject(firstProcess, 0) == WAIT_OBJECT_0;
    return facts;
}
