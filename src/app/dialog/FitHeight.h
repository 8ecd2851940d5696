// The layout rule that keeps a tall dialog on its monitor: where the dialog,
// after its controls have grown to fit their texts, is taller than the work
// area, the control that may yield height (a list box: it scrolls) gets
// shorter and the controls below it move up by as much, down to a smallest
// height that still shows a few rows. Backend-free: the backends measure,
// this decides.
#pragma once

#include <cstddef>
#include <vector>

#include "app/dialog/Dialog.h"

namespace kelvorin::ui {

// The rows a yielding list box keeps at least.
inline constexpr int kMinVisibleRows = 4;

struct FitHeightInput {
    std::vector<Rect> controls;  // client pixels, in template order
    int clientHeight;            // the dialog's client area
    int frameHeight;             // title bar and borders: window height less client height
    int workAreaHeight;          // of the monitor the dialog opens on
    int yielding;                // index of the control that may get shorter, or -1
    int minHeight;               // the least height that control keeps
};

struct FitHeightResult {
    std::vector<Rect> controls;
    int clientHeight;
};

// The layout after the rule: unchanged when the dialog fits, when there is
// no yielding control or when that control is at its least height already.
// A control below the yielding one moves up; one that reaches below it from
// above (a frame around it) gets shorter with it.
FitHeightResult FitHeight(const FitHeightInput& input);

// The index of the control whose template carries kYieldsHeight, or -1.
int YieldingControl(const DialogResource& resource);

// The work area's height that the rule works with, given the one the
// backend measured: that one. It stands alone in WorkArea.cpp so that the
// tests can link a lower work area in its place.
int WorkAreaHeight(int measured);

}  // namespace kelvorin::ui
