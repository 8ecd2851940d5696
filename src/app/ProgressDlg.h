// The notice shown while the batch run converts the selected files, with a
// Cancel button that stops the run.
#pragma once

#include "app/dialog/Dialog.h"

namespace kelvorin {

class CProgressDlg : public ui::Dialog {
public:
    CProgressDlg();

    void DoDataExchange(ui::DataExchange& dx) override;
    // Centres the notice on the primary screen.
    bool OnInitDialog() override;
    // Cancel, Escape and the close button: the run stops as an interrupt
    // stops it (the sheet being converted is discarded, finished sheets
    // stay); the notice stays up until the run has stopped.
    void OnCancel() override;

    bool m_cancelled = false;
};

}  // namespace kelvorin
