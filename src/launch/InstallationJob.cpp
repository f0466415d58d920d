#include "launch/InstallationJob.h"

#include "common/RunLine.h"
#include "common/TextRules.h"
#include "launch/InstallerRun.h"

#include <tlhelp32.h>

#include <algorithm>

decltype(&::AssignProcessToJobObject) AssignProcessForInstallation = ::AssignProcessToJobObject;
decltype(&::OpenProcess) OpenProcessForInstallation = ::OpenProcess;
decltype(&::CreateJobObjectW) CreateJobForInstallation = ::CreateJobObjectW;
std::wstring (*ImageNameForInstallation)(HANDLE process) = ImageName;
void (*AfterInstallationReads)() = nullptr;
void (*InstallationLookSeen)(const InstallationLook& look) = nullptr;
const wchar_t* InstallerServiceMutexName = L"Global\\_MSIExecute";

namespace {

// Without a message the installation is looked at again this often: a process list read while
// the installer was storing the application's path is read again, and the processes followed
// outside the job send no messages.
const DWORD RECHECK_MS = 500;
// Room for the ids of 64 processes; the job's count tells of any more.
const DWORD LISTED_PROCESSES = 64;
// A snapshot's children, theirs, and so on: each round takes one generation.
const int TAKEN_GENERATIONS = 8;


std::vector<ProcessEntry> SystemProcesses()
{
    std::vector<ProcessEntry> entries;
    const HANDLE opened = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (opened == INVALID_HANDLE_VALUE) {
        return entries;
    }
    UniqueFileHandle snapshot(opened);
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot.get(), &entry); more; more = Process32NextW(snapshot.get(), &entry)) {
        entries.push_back({entry.th32ProcessID, entry.th32ParentProcessID, entry.szExeFile});
    }
    return entries;
}

// The ids that the job lists, as far as its list goes, and its own count of running processes.
std::vector<DWORD> JobProcesses(HANDLE job, DWORD* counted)
{
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[LISTED_PROCESSES - 1];
    } ids = {};
    std::vector<DWORD> listed;
    *counted = 0;
    if (job == nullptr) {
        return listed;
    }
    // A list too long for the room fails with ERROR_MORE_DATA, filled as far as it goes.
    if (!QueryInformationJobObject(job, JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr) &&
        GetLastError() != ERROR_MORE_DATA) {
        // Nothing is known of the job's processes: one of them holds the wait.
        *counted = 1;
        return listed;
    }
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList && i < LISTED_PROCESSES; ++i) {
        listed.push_back(static_cast<DWORD>(ids.list.ProcessIdList[i]));
    }
    JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting = {};
    *counted = QueryInformationJobObject(job, JobObjectBasicAccountingInformation, &accounting, sizeof(accounting),
                                         nullptr)
                   ? accounting.ActiveProcesses
                   : std::max<DWORD>(ids.list.NumberOfAssignedProcesses, static_cast<DWORD>(listed.size()));
    return listed;
}

// The job's processor time and input/output so far, for the processes that it does not list.
WorkSample JobWork(HANDLE job)
{
    WorkSample work;
    JOBOBJECT_BASIC_AND_IO_ACCOUNTING_INFORMATION accounting = {};
    if (job != nullptr && QueryInformationJobObject(job, JobObjectBasicAndIoAccountingInformation, &accounting,
                                                    sizeof(accounting), nullptr)) {
        work.jobProcessorTime = static_cast<ULONGLONG>(accounting.BasicInfo.TotalUserTime.QuadPart) +
                             static_cast<ULONGLONG>(accounting.BasicInfo.TotalKernelTime.QuadPart);
        work.transferred = accounting.IoInfo.ReadTransferCount + accounting.IoInfo.WriteTransferCount;
    }
    return work;
}

BOOL CALLBACK NoteWindowOwner(HWND window, LPARAM owners)
{
    if (IsWindowVisible(window)) {
        DWORD processId = 0;
        GetWindowThreadProcessId(window, &processId);
        reinterpret_cast<std::vector<DWORD>*>(owners)->push_back(processId);
    }
    return TRUE;
}

// The processes that show a visible top-level window.
std::vector<DWORD> WindowOwners()
{
    std::vector<DWORD> owners;
    EnumWindows(NoteWindowOwner, reinterpret_cast<LPARAM>(&owners));
    return owners;
}

// Whether the Windows Installer service runs the execute phase of an installation: it holds this
// mutex for that whole time, in the service's session, where the installation's processes in
// the user's session wait for it without using the processor.
bool InstallerServiceBusy()
{
    UniqueKernelHandle mutex(OpenMutexW(SYNCHRONIZE, FALSE, InstallerServiceMutexName));
    return IsInstallerServiceBusy(static_cast<bool>(mutex), GetLastError());
}

std::wstring EnvironmentFolder(const wchar_t* name)
{
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetEnvironmentVariableW(name, folder, MAX_PATH + 1);
    return length > 0 && length <= MAX_PATH ? std::wstring(folder) : std::wstring();
}

// The folders where an application's folder would be every program's.
std::vector<std::wstring> SharedFolders()
{
    std::vector<std::wstring> folders;
    const std::wstring windows = EnvironmentFolder(L"SystemRoot");
    if (!windows.empty()) {
        folders.push_back(windows);
        folders.push_back(windows + L"\\SysWOW64");
    }
    wchar_t system[MAX_PATH + 1] = {};
    const UINT length = GetSystemDirectoryW(system, MAX_PATH + 1);
    if (length > 0 && length <= MAX_PATH) {
        folders.push_back(system);
    }
    for (const wchar_t* name : {L"ProgramFiles", L"ProgramFiles(x86)", L"ProgramW6432", L"CommonProgramFiles",
                                L"CommonProgramFiles(x86)", L"CommonProgramW6432"}) {
        const std::wstring folder = EnvironmentFolder(name);
        if (!folder.empty()) {
            folders.push_back(folder);
        }
    }
    return folders;
}

bool Contains(const std::vector<DWORD>& ids, DWORD id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

InstallationJob::InstallationJob(std::function<StoredByInstallation()> stored, InstallationBounds bounds)
    : stored(std::move(stored)), bounds(bounds), sharedFolders(SharedFolders()),
      job(CreateJobForInstallation(nullptr, nullptr)),
      port(CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1))
{
    if (!job || !port) {
        job.reset();
        port.reset();
        return;
    }
    JOBOBJECT_ASSOCIATE_COMPLETION_PORT association = {};
    association.CompletionKey = job.get();
    association.CompletionPort = port.get();
    if (!SetInformationJobObject(job.get(), JobObjectAssociateCompletionPortInformation, &association,
                                 sizeof(association))) {
        job.reset();
        port.reset();
        return;
    }
    // No kill-on-close limit: the installation and the application outlive the launcher. A
    // program may start children outside the job, as programs that make jobs of their own must
    // before Windows 8; those children are followed outside it. Without this, such an installer
    // would fail, so a job that refuses it is used all the same.
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof(limits));
}

bool InstallationJob::Adopt(HANDLE process)
{
    const bool inJob = job && AssignProcessForInstallation(job.get(), process);
    const DWORD jobError = job ? GetLastError() : ERROR_INVALID_HANDLE;
    HANDLE duplicate = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), process, GetCurrentProcess(), &duplicate, FollowingAccess(), FALSE, 0)) {
        duplicate = OpenProcessForInstallation(FollowingAccess(), FALSE, GetProcessId(process));
    }
    UniqueKernelHandle handle(duplicate);
    if (!inJob && !handle) {
        WriteRunLine(L"start.exe: the installer can be held neither in a job (error " + DecimalText(jobError) +
                     L") nor by a handle (error " + DecimalText(GetLastError()) +
                     L"): only its own process is waited for\n");
        return false;
    }
    if (!inJob) {
        WriteRunLine(L"start.exe: the installer could not go into the installation's job (error " + DecimalText(jobError) +
                     L"): it and what it starts are followed outside the job\n");
    }
    const ProcessTimes times = TimesOf(handle ? handle.get() : process);
    held.push_back({GetProcessId(process), times, std::move(handle), std::wstring()});
    // The shell hands over its process only once it runs: a starter may have started the real
    // installer already, and may even have ended.
    LookAtInstallation(process, 0);
    return true;
}

void InstallationJob::Hold(DWORD id, UniqueKernelHandle handle)
{
    const ProcessTimes times = TimesOf(handle.get());
    held.push_back({id, times, std::move(handle), std::wstring()});
}

const InstallationJob::HeldProcess* InstallationJob::Held(DWORD id) const
{
    for (const HeldProcess& process : held) {
        if (process.id == id) {
            return &process;
        }
    }
    return nullptr;
}

// Takes the processes whose parent is held and that are not held themselves: into the job where
// it takes them, else followed; generation by generation.
void InstallationJob::TakeDescendants(const std::vector<ProcessEntry>& snapshot, ULONGLONG snapshotTime)
{
    std::vector<DWORD> passedOver;
    for (int generation = 0; generation < TAKEN_GENERATIONS; ++generation) {
        std::vector<DWORD> known = passedOver;
        for (const HeldProcess& process : held) {
            known.push_back(process.id);
        }
        bool taken = false;
        for (const ProcessEntry& child : ChildrenOf(snapshot, known)) {
            if (Contains(passedOver, child.id)) {
                continue;
            }
            const HeldProcess* parent = Held(child.parentId);
            if (parent != nullptr && TakeChild(child, *parent, snapshotTime)) {
                taken = true;
            } else {
                passedOver.push_back(child.id);
            }
        }
        if (!taken) {
            return;
        }
    }
}

bool InstallationJob::TakeChild(const ProcessEntry& child, const HeldProcess& parent, ULONGLONG snapshotTime)
{
    // Followed by its handle alone, never put into the job: it left the job, or was never in it,
    // to run a job of its own (which before Windows 8 a process in this one could not), or it is
    // the application's, whose own children may need jobs of their own for its whole life.
    UniqueKernelHandle opened(OpenProcessForInstallation(FollowingAccess(), FALSE, child.id));
    if (!opened) {
        const DWORD error = GetLastError();
        // A process that no longer exists has no id to open; one that refuses still runs.
        if (error != ERROR_INVALID_PARAMETER && !Contains(unfollowable, child.id)) {
            unfollowable.push_back(child.id);
            WriteRunLine(L"start.exe: " + child.name + L" (process " + DecimalText(child.id) +
                         L"), started by the installation, cannot be followed (error " + DecimalText(error) + L")\n");
        }
        return false;
    }
    if (!IsChildByTime(TimesOf(opened.get()).created, parent.times.created, parent.times.exited, snapshotTime)) {
        return false;
    }
    Hold(child.id, std::move(opened));
    return true;
}

InstallationLook InstallationJob::LookAtInstallation(HANDLE firstProcess, DWORD atMs)
{
    InstallationLook look;
    look.atMs = atMs;
    InstallationFacts& facts = look.facts;
    // First which held processes have ended, then the system's and the job's: a process running
    // at the first read may start another before it ends, unseen by the second; it holds this
    // look, and the next finds its child. So does every process taken in this look.
    facts.firstProcessEnded = WaitForSingleObject(firstProcess, 0) == WAIT_OBJECT_0;
    std::vector<DWORD> endedIds;
    for (const HeldProcess& process : held) {
        if (process.handle && WaitForSingleObject(process.handle.get(), 0) == WAIT_OBJECT_0) {
            endedIds.push_back(process.id);
        }
    }
    const std::vector<ProcessEntry> snapshot = SystemProcesses();
    const ULONGLONG snapshotTime = SystemTimeNow();
    DWORD counted = 0;
    const std::vector<DWORD> listed = JobProcesses(job.get(), &counted);
    if (AfterInstallationReads != nullptr) {
        AfterInstallationReads();
    }
    // What the job took by itself (the children of its processes) is held like the rest.
    for (DWORD id : listed) {
        if (Held(id) == nullptr) {
            UniqueKernelHandle process(OpenProcessForInstallation(FollowingAccess(), FALSE, id));
            if (process) {
                Hold(id, std::move(process));
            }
        }
    }
    for (HeldProcess& process : held) {
        if (process.times.exited == 0 && process.handle) {
            process.times = TimesOf(process.handle.get());
        }
    }
    TakeDescendants(snapshot, snapshotTime);

    runningIds.clear();
    DWORD listedHeld = 0;
    for (HeldProcess& process : held) {
        const bool inList = Contains(listed, process.id);
        listedHeld += inList ? 1 : 0;
        const bool running = process.handle ? !Contains(endedIds, process.id) : inList;
        if (running) {
            // A process started by its 8.3 path carries that name; the stored path is long.
            if (process.image.empty() && process.handle) {
                process.image = LongPath(ImageNameForInstallation(process.handle.get()));
            }
            facts.processes.push_back({true, process.image, false, process.times.created});
            runningIds.push_back(process.id);
        }
    }
    // Listed but not held (it refused to be opened), or counted but not listed: unknown, holding.
    facts.unlistedProcesses = counted > listedHeld ? counted - listedHeld : 0;
    const StoredByInstallation storedNow = stored();
    facts.applicationPath = LongPath(storedNow.path);
    look.storeWritten = storedNow.written;
    look.now = SystemTimeNow();
    facts.sharedFolders = sharedFolders;
    facts.installerStarted = held.empty() ? 0 : held.front().times.created;
    if (facts.firstProcessEnded) {
        const std::vector<DWORD> owners = WindowOwners();
        for (std::size_t i = 0; i < runningIds.size(); ++i) {
            facts.processes[i].visibleWindow = Contains(owners, runningIds[i]);
        }
        // Work counts once the installer's first process has ended.
        const WorkSample work = WorkOfHolding(facts);
        if (workSampled) {
            look.work = WorkBetween(lastWork, work);
        }
        look.installerServiceBusy = work.installerServiceBusy;
        lastWork = work;
        workSampled = true;
    }
    return look;
}

// Processor time and input/output of the processes that hold the wait, their number, and
// whether the Windows Installer service works for them.
WorkSample InstallationJob::WorkOfHolding(const InstallationFacts& facts) const
{
    std::vector<HANDLE> handles;
    std::vector<DWORD> ids;
    for (std::size_t i = 0; i < runningIds.size(); ++i) {
        const HeldProcess* process = Held(runningIds[i]);
        if (process != nullptr && process->handle &&
            !IsApplicationProgram(facts.processes[i].image, facts.applicationPath, facts.sharedFolders)) {
            handles.push_back(process->handle.get());
            ids.push_back(runningIds[i]);
        }
    }
    WorkSample work;
    // Where the job counts processes that it does not list, its own totals tell of them.
    if (facts.unlistedProcesses != 0) {
        work = JobWork(job.get());
    }
    work.processes = HoldingProcesses(facts);
    work.threads = ThreadsOf(ids);
    for (HANDLE handle : handles) {
        work.transferred += BytesTransferred(handle);
    }
    work.installerServiceBusy = work.processes != 0 && InstallerServiceBusy();
    return work;
}

InstallationEnd InstallationJob::WaitForEnd(HANDLE firstProcess)
{
    const DWORD started = GetTickCount();
    WaitMemory memory;
    bool firstEnded = false;
    for (;;) {
        // Every message of the job, also that a job nested in it has emptied, and every pause
        // lead to a fresh look: the decision is taken on the installation's own facts.
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        if (!port || (!GetQueuedCompletionStatus(port.get(), &message, &key, &detail, RECHECK_MS) &&
                      GetLastError() != WAIT_TIMEOUT)) {
            // Without the job's messages: woken by the installer's end, then a pause between looks.
            if (firstEnded) {
                Sleep(RECHECK_MS);
            } else {
                WaitForSingleObject(firstProcess, RECHECK_MS);
            }
        }
        const InstallationLook look = LookAtInstallation(firstProcess, GetTickCount() - started);
        firstEnded = look.facts.firstProcessEnded;
        if (InstallationLookSeen != nullptr) {
            InstallationLookSeen(look);
        }
        const InstallationState judged = JudgeLook(memory, look, bounds);
        if (judged == InstallationState::Running) {
            continue;
        }
        InstallationEnd end;
        end.watched = unfollowable.empty() && judged != InstallationState::Ceiling;
        end.ceilingReached = judged == InstallationState::Ceiling;
        if (judged != InstallationState::Over) {
            end.leftRunning = HoldingProcesses(look.facts);
        }
        if (judged == InstallationState::GivenUp) {
            WriteRunLine(GivenUpLine(look.facts, look.atMs - memory.idleSince));
        } else if (judged == InstallationState::Ceiling) {
            WriteRunLine(CeilingLine(look.facts, bounds.ceilingMs));
        }
        return end;
    }
}
