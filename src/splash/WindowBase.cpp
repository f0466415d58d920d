#include "splash/WindowBase.h"

namespace {

// The object whose window is being created on this thread; the window's first message
// picks it up. No creation data is passed, so the binding does not depend on it.
thread_local WindowBase* windowBeingCreated = nullptr;

} // namespace

WindowBase::CreationScope::CreationScope(WindowBase* window)
{
    windowBeingCreated = window;
}

WindowBase::CreationScope::~CreationScope()
{
    windowBeingCreated = nullptr;
}

LRESULT CALLBACK WindowBase::StartWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    WindowBase* self = windowBeingCreated;
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }
    windowBeingCreated = nullptr;
    self->SetHwnd(window);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(WindowProc));
    return WindowProc(window, message, wParam, lParam);
}

LRESULT CALLBACK WindowBase::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<WindowBase*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wParam, lParam);
    }

    LRESULT result = 0;
    const bool handled = self->ProcessWindowMessage(window, message, wParam, lParam, result);
    if (!handled) {
        result = CallWindowProcW(self->defaultProc, window, message, wParam, lParam);
    }

    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->SetHwnd(nullptr);
        self->OnFinalMessage(window);
    }
    return result;
}
