// The mode dialog: the program's main window. OK runs the settings dialog and
// then the batch conversion under a progress notice.
#pragma once

#include "app/dialog/Dialog.h"

namespace kelvorin {

struct ConversionRun;

class CModeDlg : public ui::Dialog {
public:
    // The dialog sets the mode of `run`, hands it to the settings dialog and
    // converts it.
    explicit CModeDlg(ConversionRun& run);

    void DoDataExchange(ui::DataExchange& dx) override;
    // Sets the icon, centres the dialog and checks the first mode.
    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;

    // The run sequence: mode, settings dialog, batch run under the notice.
    void OnOkButton();
    const ui::Icon& OnQueryDragIcon() const { return m_hIcon; }

    int m_modeIndex = 0;  // 0, 1, 2 for the buttons 10102, 10103, 10104
    ui::Icon m_hIcon;
    // After a run: whether every selected sheet converted (and the merged
    // drawing of mode 2 was written). True when nothing ran.
    bool m_allConverted = true;

private:
    ConversionRun& m_run;
};

}  // namespace kelvorin
