// The Win32 backend's icon: the program's icon resource at the big and the
// small system size.
#pragma once

#include "app/dialog/win32/WindowsApi.h"

#include "app/dialog/Dialog.h"

namespace kelvorin::ui {

struct Icon::Image {
    HICON big = nullptr;
    HICON small = nullptr;
    ~Image() {
        if (big != nullptr) DestroyIcon(big);
        if (small != nullptr) DestroyIcon(small);
    }
};

}  // namespace kelvorin::ui
