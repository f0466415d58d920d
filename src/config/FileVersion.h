#pragma once

#include "config/FileVersionRead.h"

#include <windows.h>

#include <string>

// Reads the file's version resource as data: nothing of the file runs.
FileVersionRead ReadFileVersion(const std::wstring& path);
