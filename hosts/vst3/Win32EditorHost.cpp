// SPDX-License-Identifier: AGPL-3.0-or-later
#include "Win32EditorHost.h"

#include "EditorView.h"

namespace vst3host
{

// The host's side of the view: a request for another size resizes the window's client area.
class Win32EditorWindow::Frame final : public U::Implements<U::Directly<IPlugFrame>>
{
public:
    explicit Frame (Win32EditorWindow& w) : owner (w) {}

    // The window is resized and the new size recorded before the view hears of it through onSize,
    // so the view lays itself out in a window that already fits.
    tresult PLUGIN_API resizeView (IPlugView* requesting, ViewRect* newSize) override
    {
        if (requesting == nullptr || newSize == nullptr || owner.window == nullptr)
            return kInvalidArgument;

        RECT bounds { 0, 0, newSize->getWidth(), newSize->getHeight() };
        AdjustWindowRectEx (&bounds, style, FALSE, exStyle);
        // Only the size changes: position, stacking order and focus stay as they are. The size is
        // a difference of edges because the adjustment may move left and top too.
        SetWindowPos (owner.window, nullptr, 0, 0, bounds.right - bounds.left, bounds.bottom - bounds.top,
                      SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        owner.size = *newSize;
        return requesting->onSize (newSize);
    }

    // Shared with createHostWindow(), so that creating and resizing derive the outer size from the
    // same styles.
    static constexpr DWORD style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN;
    // Topmost keeps ordinary windows from covering the editor, which matters because capture()
    // reads the screen.
    static constexpr DWORD exStyle = WS_EX_TOPMOST;

private:
    // A plain reference: the window must outlive the frame's use, which close() sees to by
    // detaching it from the view.
    Win32EditorWindow& owner;
};

namespace
{
    const wchar_t* windowClass()
    {
        // A static initialised by a lambda registers the class once, however many windows are
        // opened.
        static const auto* name = []
        {
            WNDCLASSEXW description {};
            description.cbSize = sizeof (description);
            description.lpfnWndProc = DefWindowProcW;
            description.hInstance = GetModuleHandleW (nullptr);
            description.hCursor = LoadCursorW (nullptr, (LPCWSTR) IDC_ARROW);
            description.hbrBackground = (HBRUSH) GetStockObject (BLACK_BRUSH);
            description.lpszClassName = L"Vst3HostEditorWindow";
            RegisterClassExW (&description);
            return L"Vst3HostEditorWindow";
        }();

        return name;
    }
} // namespace

Win32EditorWindow::~Win32EditorWindow()
{
    close();
}

bool Win32EditorWindow::open (Vst::IEditController& controller, std::string& error, double scale)
{
    view = createEditorView (controller, kPlatformTypeHWND, scale, size, error);

    if (view == nullptr)
        return false;

    window = createHostWindow (size.getWidth(), size.getHeight());

    if (window == nullptr)
    {
        error = "CreateWindowEx failed";
        return false;
    }

    frame = owned (new Frame (*this));
    // Set before attached(), so the view can already ask for another size while it attaches.
    view->setFrame (frame.get());

    if (view->attached (window, kPlatformTypeHWND) != kResultOk)
    {
        error = "attached failed";
        return false;
    }

    // Read again because attaching may have changed the view's size.
    view->getSize (&size);
    return true;
}

HWND Win32EditorWindow::createHostWindow (int width, int height)
{
    RECT bounds { 0, 0, width, height };
    AdjustWindowRectEx (&bounds, Frame::style, FALSE, Frame::exStyle);
    return CreateWindowExW (Frame::exStyle, windowClass(), L"ToviDrell", Frame::style, 0, 0, bounds.right - bounds.left,
                            bounds.bottom - bounds.top, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
}

void Win32EditorWindow::close()
{
    // The view leaves the window before the window is destroyed, and lets go of the frame before
    // the frame is released. Cleared pointers make a second call harmless.
    if (view != nullptr)
    {
        view->removed();
        view->setFrame (nullptr);
        view = nullptr;
    }

    frame = nullptr;

    if (window != nullptr)
    {
        DestroyWindow (window);
        window = nullptr;
        // Gives messages left over from the destruction a chance to be handled.
        pump (std::chrono::milliseconds (20));
    }
}

void Win32EditorWindow::pump (std::chrono::milliseconds duration)
{
    const auto end = std::chrono::steady_clock::now() + duration;

    // The queue is emptied at least once, even for a duration of zero.
    do
    {
        MSG message;

        // The null window handle takes messages for all windows of the calling thread, including
        // children the plug-in made, so call this on the thread that opened the editor.
        while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage (&message);
            DispatchMessageW (&message);
        }

        // Yields between passes instead of spinning; the total may therefore run slightly over the
        // duration.
        Sleep (5);
    } while (std::chrono::steady_clock::now() < end);
}

std::vector<uint32_t> Win32EditorWindow::capture (int& width, int& height) const
{
    // Callers see 0 by 0 together with the empty result when no window is open.
    width = height = 0;

    if (window == nullptr)
        return {};

    RECT client {};
    GetClientRect (window, &client);
    POINT origin { 0, 0 };
    // The copy below reads from the screen, so the client area's corner is needed in screen
    // coordinates.
    ClientToScreen (window, &origin);
    width = client.right - client.left;
    height = client.bottom - client.top;

    // From the screen, as the user sees it: whatever the editor's renderer drew there.
    auto* screen = GetDC (nullptr);
    auto* memory = CreateCompatibleDC (screen);
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof (info.bmiHeader);
    info.bmiHeader.biWidth = width;
    // A negative height asks for rows from top to bottom; a positive one would return the picture
    // upside down.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits the rows have no padding, so pixel (x, y) is at y * width + x: at width 400, (3,
    // 2) is element 803.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    auto* bitmap = CreateDIBSection (screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    auto* previous = SelectObject (memory, bitmap);
    BitBlt (memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY | CAPTUREBLT);
    // GDI may batch its drawing; the flush completes the copy before bits is read directly.
    GdiFlush();

    std::vector<uint32_t> pixels ((size_t) width * (size_t) height);

    // Clears the top byte, which carries no colour: 0xff102030 becomes 0x00102030, so captures
    // compare by colour alone.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<const uint32_t*> (bits)[i] & 0x00ffffffu;

    // A bitmap must be deselected before it can be deleted, and deleting it frees bits, so both
    // come after the pixels are copied.
    SelectObject (memory, previous);
    DeleteObject (bitmap);
    DeleteDC (memory);
    ReleaseDC (nullptr, screen);
    return pixels;
}

} // namespace vst3host
