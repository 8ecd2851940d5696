#include "DialogDriver.h"

#include <deque>

#include "app/dialog/MessageBox.h"

namespace kelvorin::test {

namespace {

struct PendingStep {
    int resourceId;
    std::function<void(ui::Dialog&)> step;
};

std::deque<PendingStep> pendingSteps;
bool polling = false;

constexpr int kPollMs = 10;
constexpr int kGiveUpMs = 10000;
int waitedMs = 0;

// Runs inside whatever modal run is active. A step is taken off the queue
// before it runs, since it may open a nested modal run in which the polls go
// on. A dialog that stays up with no step for it (a step failed half-way) is
// cancelled after a while, so that a failing test ends instead of hanging.
void PollSteps() {
    ui::Dialog* shown = backend::ShownModalDialog();
    if (!pendingSteps.empty()) {
        if (shown != nullptr && shown->resource().id == pendingSteps.front().resourceId) {
            PendingStep next = std::move(pendingSteps.front());
            pendingSteps.pop_front();
            waitedMs = 0;
            next.step(*shown);
            return;
        }
    } else if (shown == nullptr) {
        waitedMs = 0;
        return;
    }
    waitedMs += kPollMs;
    if (waitedMs < kGiveUpMs) return;
    waitedMs = 0;
    if (!pendingSteps.empty()) {
        ADD_FAILURE() << "dialog " << pendingSteps.front().resourceId << " never came up";
        pendingSteps.clear();
    } else {
        ADD_FAILURE() << "a dialog stayed open with nothing left to do";
    }
    backend::CancelShownModalDialog();
}

}  // namespace

void DialogTest::SetUp() {
    ScratchDirTest::SetUp();
    EnsureApplication();
    messages_.clear();
    ui::SetMessageHook([this](const std::string& text) { messages_.push_back(text); });
    pendingSteps.clear();
    waitedMs = 0;
    if (!polling) {
        polling = true;
        backend::StartPolling(PollSteps);
    }
}

void DialogTest::TearDown() {
    EXPECT_TRUE(pendingSteps.empty()) << pendingSteps.size() << " step(s) never ran";
    pendingSteps.clear();
    ui::SetMessageHook({});
    ScratchDirTest::TearDown();
}

void DialogTest::WhenShown(int resourceId, std::function<void(ui::Dialog&)> step) {
    pendingSteps.push_back(PendingStep{resourceId, std::move(step)});
}

}  // namespace kelvorin::test
