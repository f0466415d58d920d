#pragma once

// Whether the Windows major version is above 5 (Vista and later); asked once per process.
bool IsWindowsMajorAbove5();
