#pragma once

#include <string>
#include <vector>

// The sections and keys that the launcher reads (config/ConfigKeys.h), as the checker
// looks them up. Names compare without case.
enum class KnownSection { None, Device, DeviceError };

KnownSection SectionNamed(const std::wstring& name);
const wchar_t* SectionName(KnownSection section);

bool IsKnownKey(KnownSection section, const std::wstring& key);

// The launcher's thirty language codes, in lower case as they stand in the file, in the
// order of its language table.
const std::vector<std::wstring>& LauncherLanguageCodes();

// A known name that the given one is most likely a typo of, or empty.
std::wstring LikelySection(const std::wstring& name);
std::wstring LikelyKey(KnownSection section, const std::wstring& key);
