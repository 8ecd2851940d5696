// The settings dialog: DM file extension and kanji code, the DM file list
// with its selection, and the output options of the batch.
#pragma once

#include <filesystem>

#include <cstdint>
#include <string>

#include "app/dialog/Dialog.h"
#include "batch/DmFileTable.h"
#include "batch/RunRequest.h"

namespace kelvorin::platform {
class RunLock;
}

namespace kelvorin {

struct ConversionRun;
struct OutputChoices;

class CSettingDlg : public ui::Dialog {
public:
    // The dialog lists the DM files into `run`'s table and stores the
    // choices in `run`.
    explicit CSettingDlg(ConversionRun& run);

    void DoDataExchange(ui::DataExchange& dx) override;
    // Shows the stored extension and kanji code, fills the kanji code list,
    // checks the first button of each group and disables what the mode
    // does not use.
    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;

    void OnShowFiles();
    void OnSelectAll();
    void OnClearAll();
    void OnKanjiCodeChange();
    void OnAnnotationStyle(int id);
    void OnSymbolStyle(int id);
    void OnOutputScaling(int id);
    // Runs the options dialog over m_choices.
    void OnMoreOptions();
    // Checks the entries; stores the options, the input settings and the
    // selection flags; ends with kIdOk when at least one file is selected,
    // what the run needs is there (the folder DXF, the tables template, the
    // stroke data it draws with) and the working directory's run lock could
    // be taken.
    void OnOkButton();

    ConversionRun& run() { return m_run; }

    std::string m_extension;
    int m_annotationStyle = 0;
    int m_symbolStyle = 0;
    int m_outputScaling = 0;
    std::int16_t m_kanjiCode = 0;
    std::string m_scaleText;
    double m_scale = 0.0;
    int m_mode = 1;
    int m_kanjiIndex = 0;
    // The options beyond this dialog's (none: the options dialog's button
    // does nothing), and the lock that OK takes for the run (none: OK takes
    // no lock).
    OutputChoices* m_choices = nullptr;
    // The GIS converter a GeoPackage or Shapefile run starts; empty where
    // this program has none.
    std::filesystem::path m_gisConverter;
    platform::RunLock* m_lock = nullptr;
    // The request that OK built from the dialog and the options, as the
    // command line builds it from its arguments.
    RunRequest m_request;

private:
    // The request of the dialog's choices, over the working folder in full.
    RunRequest BuildRequest(const std::string& extension) const;
    // What the run needs before it converts (every rule of the request built
    // with the extension TakeExtension took, then the run lock): false after
    // telling the user.
    bool RunCanStart(const std::string& extension);
    // The extension in the narrow encoding of file names; false (after
    // telling the user) when the request's rule for it refuses it (empty,
    // too long for the stored field, a dot, separator or wildcard).
    bool TakeExtension(std::string& extension);
    // The selected entry of the kanji code list into m_kanjiIndex (0 when
    // none is selected) and m_kanjiCode (1 for an index above 0, else 0).
    void ReadKanjiCode();
    void SelectAllListed(bool select);

    // What the last listing handed out. The arrays belong to the DM file
    // table; they are valid while the count is at least 1.
    struct ListedFiles {
        int count = 0;
        DmFileName* names = nullptr;
        std::int16_t* selected = nullptr;
    };

    ConversionRun& m_run;
    ListedFiles m_listed;
};

}  // namespace kelvorin
