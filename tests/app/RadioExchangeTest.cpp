// Data exchange with a radio group, on whichever backend the dialogs have.
#include "DialogDriver.h"
#include "app/ModeDlg.h"
#include "app/Resources.h"

namespace kelvorin::test {
namespace {

class RadioExchangeTest : public DialogTest {};

TEST_F(RadioExchangeTest, RadioExchangeUsesMinusOneForNoneChecked) {
    WhenShown(kModeDialogResource, [](ui::Dialog& d) {
        auto& mode = static_cast<CModeDlg&>(d);
        struct Case {
            int set;
            int read;
        };
        for (const Case c : {Case{2, 2}, Case{-1, -1}, Case{0, 0}, Case{3, -1}}) {
            mode.m_modeIndex = c.set;
            mode.UpdateData(false);
            mode.m_modeIndex = 99;
            mode.UpdateData(true);
            EXPECT_EQ(mode.m_modeIndex, c.read) << "set " << c.set;
        }
        // A click checks one button again.
        Click(d, kIdModeMerged);
        mode.UpdateData(true);
        EXPECT_EQ(mode.m_modeIndex, 1);
        EXPECT_FALSE(IsChecked(d, kIdModePerSheet));
        d.EndDialog(ui::kIdCancel);
    });
    CModeDlg dialog(run_);
    dialog.DoModal();
}

}  // namespace
}  // namespace kelvorin::test
