#include "app/dialog/FitHeight.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kelvorin::ui {
namespace {

// A dialog of 600 pixels' client height with a frame of 30: a label above
// the list (index 0), a frame around the list and a button under it (1), the
// list of 200 pixels (2), that button (3) and the OK button at the bottom (4).
const std::vector<Rect> kLayout = {
    {10, 10, 100, 30}, {5, 40, 200, 300}, {10, 60, 190, 260}, {10, 270, 80, 290}, {10, 560, 80, 590},
};

std::vector<Rect> Moved(int give) {
    std::vector<Rect> rects = kLayout;
    rects[1].bottom -= give;
    rects[2].bottom -= give;
    rects[3].top -= give;
    rects[3].bottom -= give;
    rects[4].top -= give;
    rects[4].bottom -= give;
    return rects;
}

TEST(FitHeightTest, TheListGivesUpWhatTheWorkAreaLacksDownToItsLeastHeight) {
    struct Case {
        std::string name;
        int workArea;
        int yielding;
        int minHeight;
        int give;  // what the list gives up
    };
    const Case cases[] = {
        {"fits with room to spare", 1000, 2, 80, 0},
        {"fits exactly", 630, 2, 80, 0},
        {"a pixel too tall", 629, 2, 80, 1},
        {"too tall", 530, 2, 80, 100},
        {"the least height reached", 400, 2, 80, 120},
        {"at the least height already", 500, 2, 200, 0},
        {"least height above the list's", 500, 2, 250, 0},
        {"no yielding control", 500, -1, 80, 0},
        {"yielding index past the controls", 500, 9, 80, 0},
    };
    for (const Case& c : cases) {
        const FitHeightResult result = FitHeight(FitHeightInput{kLayout, 600, 30, c.workArea, c.yielding, c.minHeight});
        EXPECT_EQ(result.clientHeight, 600 - c.give) << c.name;
        EXPECT_EQ(result.controls, Moved(c.give)) << c.name;
        if (c.give > 0 && result.controls[2].bottom - result.controls[2].top > c.minHeight) {
            EXPECT_LE(result.clientHeight + 30, c.workArea) << c.name;
        }
    }
}

}  // namespace
}  // namespace kelvorin::ui
