// Dialogs built from a dialog template, with a modal run that ends with a
// result, data exchange between members and controls, and the control
// operations the program's dialogs use. Controls are addressed by id; each
// widget's object name is its id ("10202"), so tests can find it.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "app/dialog/DialogFont.h"
#include "app/dialog/DialogResource.h"

class QButtonGroup;
class QListWidget;

namespace kelvorin::ui {

class Dialog;

// One direction of a data exchange: controls to members when saveAndValidate
// is true, members to controls otherwise.
struct DataExchange {
    Dialog& dialog;
    bool saveAndValidate;
};

// Text of an edit box or label.
void DDX_Text(DataExchange& dx, int id, QString& value);
// The radio group that holds firstId, counted from firstId: the index of the
// checked button, or -1 when none is checked; -1 (or any index past the
// group) unchecks them all.
void DDX_Radio(DataExchange& dx, int firstId, int& index);

// What a control reports to its dialog.
enum class Notification {
    Clicked,          // a push button or radio button was clicked
    SelectionChange,  // the user changed the selection of a list box
};

class Dialog : public QDialog {
public:
    explicit Dialog(const DialogResource& resource);
    ~Dialog() override;

    // Creates the controls, runs OnInitDialog and then the dialog modally
    // until EndDialog; returns the value given to EndDialog. Without an
    // owner, the application's main window owns the dialog (unless this is
    // the main window).
    int DoModal(QWidget* owner = nullptr);
    // Creates the controls, runs OnInitDialog and shows the dialog without a
    // modal run, above its owner (without one, a window of its own). It stays
    // enabled when the owner is disabled. False when the dialog was ended
    // during OnInitDialog.
    bool Create(QWidget* owner = nullptr);
    // Hides a dialog made by Create.
    void DestroyWindow();
    // Ends the modal run (or hides a modeless dialog) with result.
    void EndDialog(int result);
    // Runs DoDataExchange in the given direction. True when it completed.
    bool UpdateData(bool saveAndValidate = true);

    // Called once the controls exist and before the dialog is shown.
    virtual bool OnInitDialog() { return true; }
    virtual void DoDataExchange(DataExchange& dx);
    // Routes a control's notification; the base handles the standard buttons
    // (kIdOk to OnOK, kIdCancel to OnCancel).
    virtual void OnCommand(int id, Notification code);
    // Transfers the controls to the members and ends with kIdOk.
    virtual void OnOK();
    // Ends with kIdCancel; also what Escape and the window's close button do.
    virtual void OnCancel();

    // Centres the dialog over its owner, or on the screen when it has none.
    void CenterWindow();

    QWidget* GetDlgItem(int id) const;
    void SetDlgItemText(int id, const QString& text);
    QString GetDlgItemText(int id) const;
    void EnableDlgItem(int id, bool enable);
    // Progress bar: value of maximum (a maximum below 1 counts as 1).
    void SetProgress(int id, int value, int maximum);

    // List box operations. Indexes count from 0; -1 means none or failure.
    void ListResetContent(int id);
    // Appends text; the new entry's index, or -1 when it could not be added.
    int ListAddString(int id, const QString& text);
    int ListGetCount(int id) const;
    // Single-selection list: the selected entry, or -1.
    int ListGetCurSel(int id) const;
    // Single-selection list: selects index; an index outside the list clears
    // the selection and returns -1.
    int ListSetCurSel(int id, int index);
    // Multiple-selection list: 1 when the entry is selected, 0 when not, -1
    // when there is no such entry.
    int ListGetSel(int id, int index) const;
    // Multiple-selection list: sets the selection state of one entry; -1 when
    // there is no such entry.
    int ListSetSel(int id, int index, bool select);

    const DialogResource& resource() const { return resource_; }
    const BaseUnits& baseUnits() const { return baseUnits_; }

protected:
    void reject() override;

private:
    struct Control {
        int id;
        ControlKind kind;
        QWidget* widget;
        int radioGroup;  // index into radioGroups_, -1 for other controls
    };

    void BuildControls();
    void Prepare(QWidget* owner, bool ownedByMainWindow);
    const Control* FindControl(int id) const;
    QListWidget* ListBox(int id) const;

    const DialogResource& resource_;
    BaseUnits baseUnits_{1, 1};
    std::vector<Control> controls_;
    std::vector<QButtonGroup*> radioGroups_;
    bool built_ = false;
    bool ended_ = false;
    int endResult_ = kIdCancel;

    friend void DDX_Radio(DataExchange& dx, int firstId, int& index);
};

}  // namespace kelvorin::ui
