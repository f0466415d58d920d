#pragma once

#include <string>

// Path rules of the launcher, kept free of Windows calls.

// A text given as a pointer; a null pointer counts as the empty text.
std::wstring TextOrEmpty(const wchar_t* text);

// The folder of a path: drive and directory part as the C runtime's split and join give
// them, keeping both leading backslashes of a network path. "E:\Setup\setup.exe" gives
// "E:\Setup\", "E:setup.exe" gives "E:", "setup.exe" gives "".
std::wstring FolderOfPath(const std::wstring& path);

// Folder and file name joined; the folder gains a backslash when it is non-empty and
// does not end in one.
std::wstring JoinFolderAndName(const std::wstring& folder, const std::wstring& name);

// The whole command line for starting a program by process creation: the program's path
// in double quotes, then a blank and the parameters when there are any. Programs take the
// first word of their command line as their own name and read their arguments after it.
std::wstring QuotedCommandLine(const std::wstring& programPath, const std::wstring& parameters);

// The application's parameter text for a launcher in the given folder: a blank,
// "/DEVICE:" and the drive root made from the folder's first character ("E:\").
std::wstring DeviceParameterText(const std::wstring& programFolder);
