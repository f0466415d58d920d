// What start.exe, built without exceptions (see CMakeLists.txt), gives the C++ library in
// place of the library's own: how a failure inside the library ends the launcher, the global
// operator new, and the strings' members. The library's own would throw, and bring its
// exception machinery with them.
#include <windows.h>

#include <cstdlib>
#include <cwchar>
#include <iterator>
#include <new>
#include <string>

namespace {

// abort()'s exit code, without the box that the C runtime's abort() shows.
const UINT EXIT_LIBRARY_FAILURE = 3;

// The launcher's choice when the library fails: no code of it catches, so nothing could go on.
// It ends at once, like abort() but silently, after a debugger line for support. Out of memory
// is the one way here that a correct launcher can take; the others would be its own fault.
[[noreturn]] void EndOnLibraryFailure(const wchar_t* what)
{
    // Put together without allocating: memory may be what ran out.
    wchar_t line[80] = L"start.exe: ended by the C++ library: ";
    const std::size_t prefix = wcslen(line);
    lstrcpynW(line + prefix, what, static_cast<int>(std::size(line) - prefix - 1));
    const std::size_t length = wcslen(line);
    line[length] = L'\n';
    line[length + 1] = L'\0';
    OutputDebugStringW(line);
    // Not ExitProcess: from the install worker it would run the DLLs' detach code while the
    // splash's thread may hold the loader's lock, and hang instead of ending.
    TerminateProcess(GetCurrentProcess(), EXIT_LIBRARY_FAILURE);
    __builtin_unreachable();
}

} // namespace

void* operator new(std::size_t size)
{
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        return memory;
    }
    EndOnLibraryFailure(L"out of memory");
}

// Every helper through which the library's templates throw: were one of them missing, the
// library's object holding them all would join the link and clash with these.
namespace std {

void __throw_bad_alloc() { EndOnLibraryFailure(L"out of memory"); }
void __throw_bad_array_new_length() { EndOnLibraryFailure(L"out of memory"); }
void __throw_bad_exception() { EndOnLibraryFailure(L"bad_exception"); }
void __throw_bad_cast() { EndOnLibraryFailure(L"bad_cast"); }
void __throw_bad_typeid() { EndOnLibraryFailure(L"bad_typeid"); }
void __throw_bad_function_call() { EndOnLibraryFailure(L"bad_function_call"); }
void __throw_logic_error(const char*) { EndOnLibraryFailure(L"logic_error"); }
void __throw_domain_error(const char*) { EndOnLibraryFailure(L"domain_error"); }
void __throw_invalid_argument(const char*) { EndOnLibraryFailure(L"invalid_argument"); }
void __throw_length_error(const char*) { EndOnLibraryFailure(L"length_error"); }
void __throw_out_of_range(const char*) { EndOnLibraryFailure(L"out_of_range"); }
void __throw_out_of_range_fmt(const char*, ...) { EndOnLibraryFailure(L"out_of_range"); }
void __throw_runtime_error(const char*) { EndOnLibraryFailure(L"runtime_error"); }
void __throw_range_error(const char*) { EndOnLibraryFailure(L"range_error"); }
void __throw_overflow_error(const char*) { EndOnLibraryFailure(L"overflow_error"); }
void __throw_underflow_error(const char*) { EndOnLibraryFailure(L"underflow_error"); }

} // namespace std

// The strings' members, compiled here: the headers leave them to the library's own copies (an
// explicit instantiation), which come with unwind tables that bring the exception machinery,
// some 150 KB. The linker keeps only the members in use, so the narrow string costs nothing
// until some code of the launcher uses it.
template class std::basic_string<wchar_t>;
template class std::basic_string<char>;
