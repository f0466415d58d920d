// Looks of real installations as the wait saw them, one a line, written by
// tests/scripts/record-timelines: what it ran, and where, is in each timeline's name.
#pragma once

struct RecordedTimeline {
    const char* name;
    // How the wait ended: "Over", "LeftRunning" ...
    const char* ended;
    const wchar_t* looks;
};

const RecordedTimeline RECORDED_TIMELINES[] = {
    {"none_yet", "Over", L"at=500;now=1;first=1;started=1\n"},
};
