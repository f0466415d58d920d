// The wait's states by name, as the recorded timelines spell them.
#pragma once

#include "launch/InstallerRun.h"

inline const char* InstallationStateName(InstallationState state)
{
    switch (state) {
    case InstallationState::Running:
        return "Running";
    case InstallationState::Over:
        return "Over";
    case InstallationState::LeftRunning:
        return "LeftRunning";
    case InstallationState::GivenUp:
        return "GivenUp";
    case InstallationState::Ceiling:
        return "Ceiling";
    }
    return "?";
}
