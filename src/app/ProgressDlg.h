// The notice shown while the batch run converts the selected files.
#pragma once

#include "app/dialog/Dialog.h"

namespace kelvorin {

class CProgressDlg : public ui::Dialog {
public:
    CProgressDlg();

    void DoDataExchange(ui::DataExchange& dx) override;
    // Centres the notice on the primary screen.
    bool OnInitDialog() override;
};

}  // namespace kelvorin
