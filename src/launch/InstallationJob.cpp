#include "launch/InstallationJob.h"

#include "launch/InstallerRun.h"

#include <psapi.h>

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

InstallationProcess Inspect(DWORD processId, QueryImageName queryImage)
{
    const DWORD access = queryImage != nullptr ? SYNCHRONIZE | QUERY_LIMITED_INFORMATION
                                               : SYNCHRONIZE | PROCESS_QUERY_INFORMATION | PROCESS_VM_READ;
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

} // namespace

InstallationJob::InstallationJob(std::function<std::wstring()> applicationPath)
    : applicationPath(std::move(applicationPath)), job(CreateJobObjectW(nullptr, nullptr)),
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
    return job && AssignProcessToJobObject(job.get(), process) != FALSE;
}

bool InstallationJob::WaitForEnd() const
{
    if (!job) {
        return false;
    }
    for (;;) {
        DWORD message = 0;
        ULONG_PTR key = 0;
        LPOVERLAPPED detail = nullptr;
        const BOOL received = GetQueuedCompletionStatus(port.get(), &message, &key, &detail, RECHECK_MS);
        if (received && message == JOB_OBJECT_MSG_ACTIVE_PROCESS_ZERO) {
            return true;
        }
        if (!received && GetLastError() != WAIT_TIMEOUT) {
            return false;
        }
        if (IsOver()) {
            return true;
        }
    }
}

bool InstallationJob::IsOver() const
{
    // Room for the ids of 64 processes; an installation with more is not over.
    struct {
        JOBOBJECT_BASIC_PROCESS_ID_LIST list;
        ULONG_PTR more[63];
    } ids = {};
    if (!QueryInformationJobObject(job.get(), JobObjectBasicProcessIdList, &ids, sizeof(ids), nullptr)) {
        return false;
    }
    const QueryImageName queryImage = ImageNameQuery();
    std::vector<InstallationProcess> processes;
    const ULONG_PTR* id = ids.list.ProcessIdList;
    for (DWORD i = 0; i < ids.list.NumberOfProcessIdsInList && i < 64; ++i) {
        processes.push_back(Inspect(static_cast<DWORD>(id[i]), queryImage));
    }
    return IsInstallationOver(processes, LongPath(applicationPath()));
}
