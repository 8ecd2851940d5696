/*
 * Works out by how many pixels a dialog overshoots the work area and takes that height out of one
 * control, shifting or shortening its neighbours by the same amount. The input stays as it is; a
 * changed copy goes back.
 */
#include "app/dialog/FitHeight.h"

#include <algorithm>

namespace kelvorin::ui {

FitHeightResult FitHeight(const FitHeightInput& input) {
    FitHeightResult result{input.controls, input.clientHeight};
    const int excess = input.clientHeight + input.frameHeight - input.workAreaHeight;
    if (excess <= 0 || input.yielding < 0 || static_cast<std::size_t>(input.yielding) >= input.controls.size()) {
        return result;
    }
    Rect& list = result.controls[static_cast<std::size_t>(input.yielding)];
    // Client 700 and frame 40 on a work area of 600 give an excess of 140; a list 200 high with
    // minHeight 100 can give 100, so the dialog stays 40 too tall.
    const int give = std::min(excess, list.bottom - list.top - input.minHeight);
    if (give <= 0) return result;
    // Kept because list refers into the array that the loop changes: later controls must be
    // compared with the old edge.
    const int oldBottom = list.bottom;
    for (std::size_t i = 0; i < result.controls.size(); ++i) {
        Rect& rect = result.controls[i];
        if (static_cast<int>(i) == input.yielding) {
            rect.bottom -= give;
        } else if (rect.top >= oldBottom) {
            rect.top -= give;
            rect.bottom -= give;
        } else if (rect.bottom >= oldBottom) {
            rect.bottom -= give;
        }
    }
    result.clientHeight -= give;
    return result;
}

int YieldingControl(const DialogResource& resource) {
    for (std::size_t i = 0; i < resource.controls.size(); ++i) {
        if ((resource.controls[i].flags & kYieldsHeight) != 0) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace kelvorin::ui
