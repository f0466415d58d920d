#pragma once

#include <windows.h>

#include <atomic>

// Binds one window to one object: every message of the window reaches the object's
// dispatch, unhandled ones go on to the default procedure, and after the window's last
// message the handle is null and the final-message hook runs.
class WindowBase {
public:
    WindowBase() = default;
    virtual ~WindowBase() = default;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    // May be read from another thread, which only ever sends messages to it.
    HWND GetHwnd() const { return hwnd.load(); }

protected:
    // Returns true when the message was handled, with its result in `result`.
    virtual bool ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                      LRESULT& result) = 0;
    // The procedure to register with the window class.
    virtual WNDPROC GetWindowProc() { return StartWindowProc; }
    virtual void OnFinalMessage(HWND) {}

    // Call around CreateWindowExW: the window's first message binds it to this object.
    class CreationScope {
    public:
        explicit CreationScope(WindowBase* window);
        ~CreationScope();
        CreationScope(const CreationScope&) = delete;
        CreationScope& operator=(const CreationScope&) = delete;
    };

    void SetHwnd(HWND window) { hwnd.store(window); }

private:
    static LRESULT CALLBACK StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    std::atomic<HWND> hwnd{nullptr};
    WNDPROC defaultProc = DefWindowProcW;
};
