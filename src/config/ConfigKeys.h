#pragma once

#include <cstddef>

// The names in the configuration file and how much of a value counts: the one home of
// these facts for the launcher, which reads the file, and the drive checker, which checks
// a file against them. Section and key names compare without case.

inline constexpr const wchar_t* DEVICE_SECTION = L"Device";
inline constexpr const wchar_t* ERROR_SECTION = L"DeviceError";
// Optional: the text shown when the installer has run and the application is still not there.
inline constexpr const wchar_t* INSTALL_ERROR_SECTION = L"InstallError";

inline constexpr const wchar_t* FORCE_KEY = L"Force";
inline constexpr const wchar_t* VID_KEY = L"VID";
inline constexpr const wchar_t* PID_KEY = L"PID";
inline constexpr const wchar_t* APP_NAME_KEY = L"AppName";
inline constexpr const wchar_t* CMD_NAME_KEY = L"CmdName";
inline constexpr const wchar_t* CMD_PARAM_KEY = L"CmdParam";
// 0 turns off the log that the launcher keeps of each run in the user's own folder.
inline constexpr const wchar_t* LOG_KEY = L"Log";
// Optional: the version of the application that the drive's installer installs.
inline constexpr const wchar_t* APP_VERSION_KEY = L"AppVersion";
// Every key of [Device].
inline constexpr const wchar_t* DEVICE_KEYS[] = {FORCE_KEY,     VID_KEY,         PID_KEY, APP_NAME_KEY, CMD_NAME_KEY,
                                                 CMD_PARAM_KEY, APP_VERSION_KEY, LOG_KEY};

// [DeviceError] and [InstallError] hold a text under each language code of the language
// table, and under this key the text for every language without one of its own.
inline constexpr const wchar_t* DEFAULT_TEXT_KEY = L"Default";

// A value is read into a buffer of this many characters, its terminator included, so at
// most MAX_VALUE_CHARS characters of it count.
inline constexpr std::size_t VALUE_BUFFER_CHARS = 2000;
inline constexpr std::size_t MAX_VALUE_CHARS = VALUE_BUFFER_CHARS - 1;

// A configuration file is a few kilobytes (the sample's has 13,546 bytes); one larger than this is
// not one. The launcher reads it as missing, and so never hands it to Windows' INI reader, which
// reads the whole file at every call; the checker reports it. Its detached signature is bound alike.
inline constexpr unsigned long CONFIG_SIZE_BOUND = 1024 * 1024;
