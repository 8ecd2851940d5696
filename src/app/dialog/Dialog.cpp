/*
 * Turns a dialog template into Qt widgets and runs the result modally or modelessly. Prepare
 * settles the owner, has BuildControls create the widgets on first use and resets the end state;
 * OnInitDialog then runs before the window is shown. Lookups by id go through controls_, which
 * keeps the template order that DDX_Radio also counts by. Clicks and list selections come back
 * through OnCommand, and EndDialog records the result that DoModal returns. The list operations
 * that change a list block its signals, so a change made by code is not reported as the user's.
 */
#include "app/dialog/Dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <algorithm>

#include "app/dialog/Application.h"

namespace kelvorin::ui {

namespace {

bool IsRadio(ControlKind kind) { return kind == ControlKind::AutoRadioButton; }

// The parent owns the new widget and deletes it. A null text counts as empty, and a kind without a
// case gets a plain widget, so the control still has an entry that can be found by id.
QWidget* MakeWidget(const ControlResource& control, QWidget* parent) {
    const QString text = QString::fromUtf8(control.text != nullptr ? control.text : "");
    switch (control.kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
        auto* button = new QPushButton(text, parent);
        button->setDefault(control.kind == ControlKind::DefaultPushButton);
        return button;
    }
    case ControlKind::StaticText:
    case ControlKind::CentredText: {
        auto* label = new QLabel(text, parent);
        label->setAlignment((control.kind == ControlKind::CentredText ? Qt::AlignHCenter : Qt::AlignLeft) |
                            Qt::AlignTop);
        return label;
    }
    case ControlKind::GroupBox: {
        auto* box = new QGroupBox(text, parent);
        // A group box only frames the controls around it: they must stay
        // clickable where the box overlaps them.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        return box;
    }
    case ControlKind::AutoRadioButton:
        return new QRadioButton(text, parent);
    case ControlKind::EditBox: {
        auto* edit = new QLineEdit(text, parent);
        // No length limit here: the dialogs check the length where it matters.
        edit->setMaxLength(32767);
        return edit;
    }
    case ControlKind::SingleListBox:
    case ControlKind::MultipleListBox: {
        auto* list = new QListWidget(parent);
        list->setSelectionMode(control.kind == ControlKind::SingleListBox ? QAbstractItemView::SingleSelection
                                                                          : QAbstractItemView::MultiSelection);
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Lets the view measure one entry instead of all of them, which holds as long as the
        // entries share one height.
        list->setUniformItemSizes(true);
        return list;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        // A range of 0 to 0 would make Qt show a moving busy indicator instead of an empty bar.
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    }
    return new QWidget(parent);
}

}  // namespace

// Only remembers the template. Until Prepare has built the controls, lookups by id find nothing.
Dialog::Dialog(const DialogResource& resource) : QDialog(nullptr), resource_(resource) {
    setObjectName(QString::number(resource.id));
}

Dialog::~Dialog() = default;

// Runs once per object: a dialog that is run again keeps its widgets and their contents, so
// OnInitDialog has to reset what must start fresh.
void Dialog::BuildControls() {
    if (built_) return;
    built_ = true;

    // CustomizeWindowHint switches off the default title bar buttons, leaving those listed here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(resource_.caption));
    // The order matters: the base units are measured from this font, and the dialog size and all
    // control positions are converted with those units.
    setFont(ChooseDialogFont(QString::fromUtf8(resource_.fontFace), resource_.pointSize));
    baseUnits_ = MeasureBaseUnits(font());
    setFixedSize(DialogUnitsToPixels(baseUnits_, 0, 0, resource_.cx, resource_.cy).size());

    // Radio buttons between two controls that start a group belong together.
    int currentGroup = -1;
    bool groupOpen = false;
    std::vector<QWidget*> groupBoxes;
    for (const ControlResource& control : resource_.controls) {
        if ((control.flags & kStartsGroup) != 0) groupOpen = false;
        QWidget* widget = MakeWidget(control, this);
        widget->setObjectName(QString::number(control.id));
        widget->setGeometry(DialogUnitsToPixels(baseUnits_, control.x, control.y, control.cx, control.cy));
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setFocusPolicy(Qt::NoFocus);
            // Wrapping needs room for a second line; a one-line label that is
            // too narrow shows as much of its text as fits, not a cut line.
            label->setWordWrap(label->height() >= 2 * label->fontMetrics().height());
        }
        if (control.kind == ControlKind::GroupBox) groupBoxes.push_back(widget);

        int radioGroup = -1;
        if (IsRadio(control.kind)) {
            // A group is made only when its first radio button turns up. With radio A (starts a
            // group), radio B, a label (starts a group) and radio C, the buttons A and B share
            // group 0 and C opens group 1.
            if (!groupOpen) {
                // Without a button group of their own, all radio buttons with the same parent
                // would exclude each other, across the groups of the template.
                radioGroups_.push_back(new QButtonGroup(this));
                currentGroup = static_cast<int>(radioGroups_.size()) - 1;
                groupOpen = true;
            }
            radioGroup = currentGroup;
            radioGroups_[static_cast<std::size_t>(radioGroup)]->addButton(static_cast<QAbstractButton*>(widget));
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            const int id = control.id;
            // The clicked signal comes from the user, not from setChecked, so filling the radio
            // buttons in a data exchange does not run the command handlers. The id is captured by
            // value because the loop variable is gone by then.
            connect(button, &QAbstractButton::clicked, this, [this, id] { OnCommand(id, Notification::Clicked); });
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            const int id = control.id;
            connect(list, &QListWidget::itemSelectionChanged, this,
                    [this, id] { OnCommand(id, Notification::SelectionChange); });
        }
        // Controls other than radio buttons carry group -1, which DDX_Radio uses to reject them.
        controls_.push_back(Control{control.id, control.kind, widget, radioGroup});
    }
    // Frames go to the back so that they never paint over what they frame;
    // the tab order stays the creation order.
    for (QWidget* box : groupBoxes) box->lower();
}

void Dialog::Prepare(QWidget* owner, bool ownedByMainWindow) {
    if (owner == nullptr && ownedByMainWindow) {
        if (Application* app = Application::Instance(); app != nullptr && app->mainWindow() != this) {
            owner = app->mainWindow();
        }
    }
    // Passing the flags keeps the dialog a window of its own; setParent without them would clear
    // the window type and embed it in the owner.
    if (owner != parentWidget()) setParent(owner, windowFlags());
    BuildControls();
    ended_ = false;
    // The result that stands when a modal run stops without EndDialog, for example because the
    // window was hidden.
    endResult_ = kIdCancel;
    setResult(0);
}

int Dialog::DoModal(QWidget* owner) {
    Prepare(owner, true);
    OnInitDialog();
    // OnInitDialog may already have called EndDialog. Starting exec() regardless would show the
    // dialog and wait for a second end.
    if (ended_) return endResult_;
    setModal(true);
    exec();
    return endResult_;
}

bool Dialog::Create(QWidget* owner) {
    Prepare(owner, false);
    // An owned window stays above its owner but keeps its own enabled
    // state: an owner that is disabled does not grey it out.
    setEnabled(true);
    OnInitDialog();
    if (ended_) return false;
    show();
    return true;
}

// The object and its widgets stay alive, so a later Create shows the same controls again.
void Dialog::DestroyWindow() { hide(); }

// The state is recorded before done(), which hides the window and lets a running exec() return.
// When called during OnInitDialog, the flag is what keeps the dialog from opening.
void Dialog::EndDialog(int result) {
    ended_ = true;
    endResult_ = result;
    done(result);
}

// Qt calls this for Escape and the close button. Passing it on lets an override of OnCancel see
// those too, and EndDialog uses done(), so the call does not come back here.
void Dialog::reject() { OnCancel(); }

bool Dialog::UpdateData(bool saveAndValidate) {
    DataExchange dx{*this, saveAndValidate};
    DoDataExchange(dx);
    return true;
}

void Dialog::DoDataExchange(DataExchange&) {}

void Dialog::OnCommand(int id, Notification code) {
    if (code != Notification::Clicked) return;
    if (id == kIdOk) OnOK();
    if (id == kIdCancel) OnCancel();
}

void Dialog::OnOK() {
    if (UpdateData(true)) EndDialog(kIdOk);
}

void Dialog::OnCancel() { EndDialog(kIdCancel); }

void Dialog::CenterWindow() {
    QWidget* owner = parentWidget();
    QScreen* screen = owner != nullptr ? owner->screen() : this->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // A hidden or minimized owner has no useful place on the screen, so the screen area takes its
    // role.
    const QRect around = owner != nullptr && owner->isVisible() && !owner->isMinimized() ? owner->frameGeometry() : area;
    const QSize size = frameGeometry().size();
    // An owner at x 1700 with width 200 and a dialog of width 400 give 1700 + (200 - 400) / 2 =
    // 1600. On a screen from 0 to 1919 the limit below is 1919 + 1 - 400 = 1520, so the dialog
    // moves left to 1520.
    int x = around.x() + (around.width() - size.width()) / 2;
    int y = around.y() + (around.height() - size.height()) / 2;
    // Keep the whole dialog on the screen.
    x = std::max(area.left(), std::min(x, area.right() + 1 - size.width()));
    // QRect's bottom() is the last row inside, hence the + 1. The outer max wins for a dialog
    // taller than the screen, which keeps its top edge visible.
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - size.height()));
    move(x, y);
}

// When several controls share an id, the first in template order is returned.
const Dialog::Control* Dialog::FindControl(int id) const {
    for (const Control& control : controls_) {
        if (control.id == id) return &control;
    }
    return nullptr;
}

// Null for an unknown id. The callers pass it through qobject_cast, which accepts null, so an
// unknown id and a control of the wrong type are both ignored in the same way.
QWidget* Dialog::GetDlgItem(int id) const {
    const Control* control = FindControl(id);
    return control != nullptr ? control->widget : nullptr;
}

void Dialog::SetProgress(int id, int value, int maximum) {
    if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(id))) {
        // The range is set first because the bar ignores a value outside its current range.
        bar->setRange(0, maximum > 0 ? maximum : 1);
        bar->setValue(value);
    }
}

// The widget's actual type decides where the text goes; lists and progress bars are left
// unchanged.
void Dialog::SetDlgItemText(int id, const QString& text) {
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(text);
    }
}

QString Dialog::GetDlgItemText(int id) const {
    QWidget* widget = GetDlgItem(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    return {};
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* widget = GetDlgItem(id)) widget->setEnabled(enable);
}

QListWidget* Dialog::ListBox(int id) const { return qobject_cast<QListWidget*>(GetDlgItem(id)); }

void Dialog::ListResetContent(int id) {
    if (QListWidget* list = ListBox(id)) {
        // Clearing a list with a selection would otherwise reach OnCommand as a selection change.
        const QSignalBlocker quiet(list);
        list->clear();
    }
}

int Dialog::ListAddString(int id, const QString& text) {
    QListWidget* list = ListBox(id);
    if (list == nullptr) return -1;
    const QSignalBlocker quiet(list);
    list->addItem(text);
    return list->count() - 1;
}

int Dialog::ListGetCount(int id) const {
    QListWidget* list = ListBox(id);
    return list != nullptr ? list->count() : -1;
}

int Dialog::ListGetCurSel(int id) const {
    QListWidget* list = ListBox(id);
    if (list == nullptr) return -1;
    // Asks for the selection and not the current row, since Qt can keep a current row that is not
    // selected.
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

int Dialog::ListSetCurSel(int id, int index) {
    QListWidget* list = ListBox(id);
    if (list == nullptr) return -1;
    const QSignalBlocker quiet(list);
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        return -1;
    }
    // Moves the keyboard position along with the selection, so arrow keys continue from this
    // entry.
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

int Dialog::ListGetSel(int id, int index) const {
    QListWidget* list = ListBox(id);
    if (list == nullptr || index < 0 || index >= list->count()) return -1;
    return list->item(index)->isSelected() ? 1 : 0;
}

int Dialog::ListSetSel(int id, int index, bool select) {
    QListWidget* list = ListBox(id);
    if (list == nullptr || index < 0 || index >= list->count()) return -1;
    // Selecting every entry in a loop would otherwise call OnCommand once per entry.
    const QSignalBlocker quiet(list);
    list->item(index)->setSelected(select);
    return 0;
}

void DDX_Text(DataExchange& dx, int id, QString& value) {
    if (dx.saveAndValidate) {
        value = dx.dialog.GetDlgItemText(id);
    } else {
        dx.dialog.SetDlgItemText(id, value);
    }
}

void DDX_Radio(DataExchange& dx, int firstId, int& index) {
    const auto& controls = dx.dialog.controls_;
    std::size_t first = 0;
    while (first < controls.size() && controls[first].id != firstId) ++first;
    // An unknown id, or one that is not a radio button, leaves the caller's index as it was.
    if (first == controls.size() || controls[first].radioGroup < 0) return;
    const int group = controls[first].radioGroup;

    std::vector<QAbstractButton*> buttons;
    // Counting begins at firstId itself. In a group A, B, C with firstId at B, a checked C gives 1
    // and a checked A gives -1.
    for (std::size_t i = first; i < controls.size(); ++i) {
        if (controls[i].radioGroup == group) buttons.push_back(static_cast<QAbstractButton*>(controls[i].widget));
    }
    if (dx.saveAndValidate) {
        index = -1;
        for (std::size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i]->isChecked()) index = static_cast<int>(i);
        }
        return;
    }
    // An exclusive group keeps one button checked; lift that while setting.
    QButtonGroup* buttonGroup = dx.dialog.radioGroups_[static_cast<std::size_t>(group)];
    buttonGroup->setExclusive(false);
    for (std::size_t i = 0; i < buttons.size(); ++i) buttons[i]->setChecked(static_cast<int>(i) == index);
    // Restored so that the next click unchecks the other buttons again.
    buttonGroup->setExclusive(true);
}

}  // namespace kelvorin::ui
