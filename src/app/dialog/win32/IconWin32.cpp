/*
 * Loads one icon resource at the system's big and small sizes and hands both handles over in a
 * shared image, whose destructor releases them.
 */
#include "app/dialog/win32/WindowsApi.h"

#include <memory>

#include "app/dialog/win32/Win32Icon.h"

namespace kelvorin::ui {

Icon LoadIconResource(int resourceId) {
    auto image = std::make_shared<Icon::Image>();
    HINSTANCE module = GetModuleHandleW(nullptr);
    image->big = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON), 0));
    // Without LR_SHARED the handles belong to the caller, so the image must destroy them; an early
    // return below does that too.
    image->small = static_cast<HICON>(LoadImageW(module, MAKEINTRESOURCEW(resourceId), IMAGE_ICON,
                                                 GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    // A program without the resource (a test) shows the default icon.
    if (image->big == nullptr) return Icon();
    return Icon(std::move(image));
}

}  // namespace kelvorin::ui
