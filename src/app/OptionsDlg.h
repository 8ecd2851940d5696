// The options dialog: output format and datum, the DXF's code-page
// declaration, layer styles, the drawing styled for CAD and heights, strictness and the report file. The
// settings dialog opens it; OK stores the choices, Cancel leaves them.
#pragma once

#include <string>

#include "app/OutputChoices.h"
#include "app/dialog/Dialog.h"

namespace kelvorin {

// Whether this program can write reports. Where it cannot, their controls
// stay disabled.
extern const bool kProgramWritesReport;

class COptionsDlg : public ui::Dialog {
public:
    // gisOutput: this program has a GIS converter; without one the GIS
    // formats stay disabled and a note says so.
    COptionsDlg(OutputChoices& choices, bool gisOutput);

    void DoDataExchange(ui::DataExchange& dx) override;
    // Shows the choices; disables what the format does not use.
    bool OnInitDialog() override;
    void OnCommand(int id, ui::Notification code) override;
    // Checks the report name; stores the choices and ends with kIdOk.
    void OnOkButton();

    int m_format = 0;  // 0 DXF, 1 GeoPackage, 2 Shapefile
    int m_datum = 0;   // 0 JGD2011, 1 JGD2000, 2 Tokyo
    bool m_declareCodepage = false;
    bool m_layerStyles = false;
    bool m_styled = false;
    bool m_heights = false;
    bool m_strict = false;
    bool m_writeReport = false;
    std::string m_reportName;

private:
    void UpdateEnabled();
    // The styled drawing includes the code-page declaration and the layer
    // styles: while it is chosen, their boxes show them on and take no
    // click; the user's own choices come back when it is cleared.
    void OnStyled();

    bool m_ownDeclareCodepage = false;
    bool m_ownLayerStyles = false;

    OutputChoices& m_choices;
    bool m_gisOutput;
};

}  // namespace kelvorin
