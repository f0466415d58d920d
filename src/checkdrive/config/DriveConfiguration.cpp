/*
 * Members are built in declaration order: the file's bytes, then a copy of them, then the
 * configuration parsed from that copy.
 */
#include "checkdrive/config/DriveConfiguration.h"

#include "config/ConfigKeys.h"
#include "config/ConfigValues.h"

DriveConfiguration::DriveConfiguration(const std::wstring& folder)
    : file(folder.empty() ? std::wstring() : ConfigFilePath(folder), CONFIG_SIZE_BOUND),
      copy(file.GetState() == DriveFile::State::Read ? file.GetBytes() : std::string()),
      config(copy.GetPath())
{
}
