// The mode dialog: the program's main window. OK runs the settings dialog and
// then the batch conversion under a progress notice, and ends with a message
// on what the run did.
#pragma once

#include <filesystem>

#include "app/dialog/Dialog.h"
#include "batch/RunRequest.h"
#include "platform/RunLock.h"

namespace kelvorin {

struct ConversionRun;
struct OutputChoices;

class CModeDlg : public ui::Dialog {
public:
    // The dialog sets the mode of `run`, hands it to the settings dialog and
    // converts it; `choices` (none: the defaults) are the options beyond the
    // settings dialog's.
    explicit CModeDlg(ConversionRun& run, OutputChoices* choices = nullptr);

    void DoDataExchange(ui::DataExchange& dx) override;
    // Sets the icon, centres the dialog and checks the first mode.
    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;

    // The run sequence: mode, settings dialog, batch run under the notice,
    // the messages at its end.
    void OnOkButton();
    const ui::Icon& OnQueryDragIcon() const { return m_hIcon; }

    int m_modeIndex = 0;  // 0, 1, 2 for the buttons 10102, 10103, 10104
    ui::Icon m_hIcon;
    // After a run: whether every selected sheet converted (and the merged
    // drawing of mode 2 was written; with strictness, without warnings) and
    // the run was neither cancelled nor interrupted. True when nothing ran.
    bool m_allConverted = true;
    // The working directory's run lock: taken by the settings dialog's OK,
    // released when the run is over.
    platform::RunLock m_lock;
    // The GIS converter that GeoPackage and Shapefile runs start.
    std::filesystem::path m_gisConverter;

private:
    // A GIS run: the converter as a child under the notice, then the end
    // message from its results and exit status.
    void RunGisRequest(const RunRequest& request);

    ConversionRun& m_run;
    OutputChoices* m_choices;
};

}  // namespace kelvorin
