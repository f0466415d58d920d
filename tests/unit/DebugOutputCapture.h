/*
 * Plays the debug monitor's part in the Windows debug-output exchange: the constructor opens the
 * named objects that OutputDebugString uses and starts a thread, which waits for a message, keeps
 * it if this process sent it, and hands the buffer back. Lines() copies what has arrived so far,
 * under the lock the thread writes with.
 */
#pragma once

#include <windows.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Collects this process's debugger output through the system's debug-output buffer,
// as a debug monitor does.
class DebugOutputCapture {
public:
    DebugOutputCapture()
    {
        mutex_ = CreateMutexW(nullptr, FALSE, L"DBWinMutex");
        buffer_ = CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 4096, L"DBWIN_BUFFER");
        bufferReady_ = CreateEventW(nullptr, FALSE, TRUE, L"DBWIN_BUFFER_READY");
        dataReady_ = CreateEventW(nullptr, FALSE, FALSE, L"DBWIN_DATA_READY");
        view_ = static_cast<const char*>(MapViewOfFile(buffer_, FILE_MAP_READ, 0, 0, 4096));
        reader_ = std::thread([this] { Read(); });
    }
    ~DebugOutputCapture()
    {
        stop_ = true;
        SetEvent(dataReady_);
        // Joined before the unmapping below, because the thread reads through view_.
        reader_.join();
        UnmapViewOfFile(view_);
        for (HANDLE h : {dataReady_, bufferReady_, buffer_, mutex_}) {
            CloseHandle(h);
        }
    }

    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(linesMutex_);
        return lines_;
    }

private:
    void Read()
    {
        const DWORD self = GetCurrentProcessId();
        while (WaitForSingleObject(dataReady_, INFINITE) == WAIT_OBJECT_0 && !stop_) {
            DWORD pid = 0;
            memcpy(&pid, view_, sizeof(pid));
            if (pid == self) {
                std::lock_guard<std::mutex> lock(linesMutex_);
                // The text follows the 4-byte process id, so the scan stops after 4092 bytes even
                // if no null ends it.
                lines_.emplace_back(view_ + sizeof(pid), strnlen(view_ + sizeof(pid), 4096 - sizeof(pid)));
            }
            // Done for other processes' messages too, or the next writer would wait for the
            // buffer.
            SetEvent(bufferReady_);
        }
    }

    HANDLE mutex_, buffer_, bufferReady_, dataReady_;
    const char* view_;
    bool volatile stop_ = false;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
    std::thread reader_;
};
