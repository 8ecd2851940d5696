// The Qt backend of the dialog layer: a QDialog per dialog, with widgets
// built from the template in table order (so table order is also tab order).
#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QStyle>
#include <QUrl>
#include <QWindow>
#include <algorithm>
#include <cmath>
#include <vector>

#include "app/dialog/Application.h"
#include "app/dialog/Backend.h"
#include "app/dialog/Dialog.h"
#include "app/dialog/FitHeight.h"
#include "app/dialog/qt/DialogFont.h"
#include "app/dialog/qt/QtDialog.h"
#include "app/dialog/qt/QtIcon.h"

namespace kelvorin::ui {

namespace {

// Both directions go through UTF-8, the encoding of the dialog layer's strings.
QString Text(const std::string& text) { return QString::fromStdString(text); }
std::string Text(const QString& text) { return text.toStdString(); }

// The parent owns the widget that comes back. Each kind yields some widget, a plain QWidget at the
// least, so that Build's widget list keeps the same indexes as the template's controls.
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
    case ControlKind::AutoCheckBox:
        return new QCheckBox(text, parent);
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
        // There is no sideways scrolling, so a row wider than the list is not shown whole.
        list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // All rows have one text line of the same font; telling Qt so spares it measuring each row
        // of a long list.
        list->setUniformItemSizes(true);
        return list;
    }
    case ControlKind::ProgressBar: {
        auto* bar = new QProgressBar(parent);
        // A range of 0 to 0 would make Qt show a busy animation, so an idle bar gets 0 to 1.
        bar->setRange(0, 1);
        bar->setValue(0);
        bar->setTextVisible(false);
        return bar;
    }
    }
    return new QWidget(parent);
}

// The pixels a control needs to show its whole text in one line: width and
// height (0 where the control's text sets no bound, as in edit boxes, lists,
// bars and labels of several lines).
QSize TextNeed(const ControlResource& control, QWidget* widget) {
    // The widget has the dialog's font by now, inherited from the window, so the measurement
    // matches what is drawn.
    const QFontMetrics metrics(widget->font());
    const QString text = QString::fromUtf8(control.text != nullptr ? control.text : "");
    if (text.isEmpty()) return QSize(0, 0);
    const int advance = metrics.horizontalAdvance(text);
    QStyle* style = widget->style();
    switch (control.kind) {
    case ControlKind::DefaultPushButton:
    case ControlKind::PushButton: {
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, widget);
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, widget);
        // A text 50 pixels wide with a frame of 2 and a margin of 6 needs 50 + 2 * (2 + 6) = 66
        // pixels.
        return QSize(advance + 2 * (frame + margin), metrics.height() + 2 * frame);
    }
    case ControlKind::AutoRadioButton:
    case ControlKind::AutoCheckBox: {
        const bool radio = control.kind == ControlKind::AutoRadioButton;
        const int indicator =
            style->pixelMetric(radio ? QStyle::PM_ExclusiveIndicatorWidth : QStyle::PM_IndicatorWidth, nullptr, widget);
        const int spacing = style->pixelMetric(radio ? QStyle::PM_RadioButtonLabelSpacing : QStyle::PM_CheckBoxLabelSpacing,
                                               nullptr, widget);
        // The focus frame around the text takes a pixel on each side.
        return QSize(indicator + spacing + advance + 4, metrics.height());
    }
    case ControlKind::StaticText:
    case ControlKind::CentredText: {
        const auto* label = static_cast<QLabel*>(widget);
        // Relies on Build having decided on word wrap before it asks for the fitted units.
        if (label->wordWrap()) return QSize(0, 0);
        return QSize(advance + 1, metrics.height());
    }
    case ControlKind::GroupBox:
        // The title bounds only the width; the box's height follows from the controls it frames.
        return QSize(static_cast<QGroupBox*>(widget)->minimumSizeHint().width(), 0);
    default:
        return QSize(0, 0);
    }
}

// Base units widened (or heightened) so that every control's text fits: each
// direction grows by the largest shortfall of any control, so that the
// layout keeps its proportions in that direction.
BaseUnits FittedUnits(const DialogResource& resource, const std::vector<QWidget*>& widgets, BaseUnits units) {
    double growX = 1.0;
    double growY = 1.0;
    // widgets[i] must belong to resource.controls[i]; Build creates them in that order.
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const ControlResource& control = resource.controls[i];
        const QSize need = TextNeed(control, widgets[i]);
        const QRect rect = DialogUnitsToPixels(units, control.x, control.y, control.cx, control.cy);
        // A control without width in the template is skipped: it would divide by zero below.
        if (rect.width() > 0 && need.width() > rect.width()) {
            growX = std::max(growX, static_cast<double>(need.width()) / rect.width());
        }
        if (rect.height() > 0 && need.height() > rect.height()) {
            growY = std::max(growY, static_cast<double>(need.height()) / rect.height());
        }
    }
    // The rounding of each rectangle may lose a pixel: the units grow by the
    // factor and one unit's share more.
    if (growX > 1.0) units.width = static_cast<int>(std::ceil(units.width * growX + 0.05));
    if (growY > 1.0) units.height = static_cast<int>(std::ceil(units.height * growY + 0.05));
    return units;
}

}  // namespace

// The Qt side of one Dialog, which holds it by unique_ptr. Events come in here and go on to the
// Dialog's virtual handlers; the Dialog's methods reach their controls through Find, Item and
// List.
struct Dialog::Window final : QDialog {
    struct Control {
        int id;
        ControlKind kind;
        QWidget* widget;
        QButtonGroup* group;  // radio buttons only
    };

    explicit Window(Dialog& owner) : QDialog(nullptr), dialog(owner) {}

    // Qt calls this for Escape and for the close button. The base class is left out on purpose of
    // the route: the window stays open unless OnCancel ends the dialog.
    void reject() override { dialog.OnCancel(); }

    void Build();
    void Prepare(QWidget* owner, bool ownedByMainWindow);
    // Of several controls with the same id the first in template order is found. The pointer goes
    // into the controls vector, which Build fills once.
    const Control* Find(int id) const {
        for (const Control& control : controls) {
            if (control.id == id) return &control;
        }
        return nullptr;
    }
    QWidget* Item(int id) const {
        const Control* control = Find(id);
        return control != nullptr ? control->widget : nullptr;
    }
    // Null both for an unknown id and for a control that is no list; the List methods test for
    // that one case.
    QListWidget* List(int id) const { return qobject_cast<QListWidget*>(Item(id)); }

    Dialog& dialog;
    std::vector<Control> controls;
    // A placeholder until Build has measured the font.
    BaseUnits units{1, 1};
    // Prepare runs at each opening, but the widgets are made at the first one only.
    bool built = false;
    // Tells DoModal and Create that EndDialog was called, which may happen in OnInitDialog, before
    // the window is shown.
    bool ended = false;
    int endResult = kIdCancel;
};

// The steps depend on each other: the font comes before the widgets that inherit it, the widgets
// before the units that must fit their texts, the units before the pixel rectangles, and those
// before the height rule that has the last word on the geometry.
void Dialog::Window::Build() {
    if (built) return;
    built = true;
    const DialogResource& resource = dialog.resource();

    // CustomizeWindowHint switches off Qt's default decorations, so the window has just the ones
    // named here.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromUtf8(resource.caption));
    setFont(ChooseDialogFont(QString::fromUtf8(resource.fontFace), resource.pointSize));
    BaseUnits fontUnits = MeasureBaseUnits(font());

    // Radio buttons between two controls that start a group belong together.
    QButtonGroup* currentGroup = nullptr;
    // While false, the next radio button opens a new button group.
    bool groupOpen = false;
    std::vector<QWidget*> groupBoxes;
    std::vector<QWidget*> widgets;
    for (const ControlResource& control : resource.controls) {
        // If radio A starts a group, radio B follows, and radio C starts a group again, then A and
        // B exclude each other and C stands in a group of its own. Other kinds of control between
        // radio buttons do not close the group unless they carry the flag.
        if ((control.flags & kStartsGroup) != 0) groupOpen = false;
        QWidget* widget = MakeWidget(control, this);
        widget->setObjectName(QString::number(control.id));
        widgets.push_back(widget);
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setFocusPolicy(Qt::NoFocus);
            // Text shows as it is: no markup, and an underscore or ampersand
            // is a character like any other.
            label->setTextFormat(Qt::PlainText);
            // Wrapping needs room for a second line.
            const int height = DialogUnitsToPixels(fontUnits, 0, 0, control.cx, control.cy).height();
            // Measured with the units before any growth. With a line height of 16 and a unit
            // height of 16, a label 8 units high gets 16 pixels and stays on one line; one 16
            // units high gets 32 and wraps.
            label->setWordWrap(height >= 2 * label->fontMetrics().height());
        }
        if (control.kind == ControlKind::GroupBox) groupBoxes.push_back(widget);

        QButtonGroup* group = nullptr;
        if (control.kind == ControlKind::AutoRadioButton) {
            if (!groupOpen) {
                currentGroup = new QButtonGroup(this);
                groupOpen = true;
            }
            group = currentGroup;
            group->addButton(static_cast<QAbstractButton*>(widget));
        }
        const int id = control.id;
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            // Qt emits clicked when the user clicks but not for setChecked, so CheckDlgButton does
            // not come back through OnCommand. The id is captured by value because the loop
            // variable is gone by then.
            connect(button, &QAbstractButton::clicked, this, [this, id] { dialog.OnCommand(id, Notification::Clicked); });
        } else if (auto* list = qobject_cast<QListWidget*>(widget)) {
            connect(list, &QListWidget::itemSelectionChanged, this,
                    [this, id] { dialog.OnCommand(id, Notification::SelectionChange); });
        }
        // group stays null for anything but a radio button; CheckDlgButton tests it.
        controls.push_back(Control{control.id, control.kind, widget, group});
    }
    // Frames go to the back so that they never paint over what they frame;
    // the tab order stays the creation order.
    for (QWidget* box : groupBoxes) box->lower();

    // Where the font actually present needs more room than the template
    // gives, the dialog and its controls grow.
    units = FittedUnits(resource, widgets, fontUnits);
    // Frame, work area and least height start at 0 and are filled in below, once the screen is
    // known.
    FitHeightInput fit{{}, DialogUnitsToPixels(units, 0, 0, resource.cx, resource.cy).height(), 0, 0,
                       YieldingControl(resource), 0};
    for (const ControlResource& control : resource.controls) {
        const QRect rect = DialogUnitsToPixels(units, control.x, control.y, control.cx, control.cy);
        // QRect's right and bottom name the last pixel inside, Rect's the first one outside: left
        // 10 and width 50 give right() 59, stored as 60.
        fit.controls.push_back(Rect{rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1});
    }
    // A dialog taller than the work area of its screen gives up height from
    // its list box, which scrolls. The window manager's frame is not known
    // before the window is shown: the style's title bar and borders stand
    // in for it.
    QScreen* where = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    // Without any screen the height is 0, which the test below takes as unknown.
    const int available = where != nullptr ? where->availableGeometry().height() : 0;
    fit.workAreaHeight = WorkAreaHeight(available);
    if (fit.yielding >= 0 && fit.workAreaHeight > 0) {
        QWidget* list = widgets[static_cast<std::size_t>(fit.yielding)];
        const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, list);
        fit.frameHeight = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + 2 * border;
        // Each row counts as the font's height and 2 pixels more: with a font 16 high and a border
        // of 1 that is 4 * 18 + 2 = 74 pixels.
        fit.minHeight = kMinVisibleRows * (list->fontMetrics().height() + 2) + 2 * border;
    } else {
        // Makes the excess 0, so FitHeight changes nothing. A work area left at 0 would count as a
        // dialog far too tall and squeeze the list.
        fit.workAreaHeight = fit.clientHeight + fit.frameHeight;
    }
    const FitHeightResult fitted = FitHeight(fit);
    for (std::size_t i = 0; i < widgets.size(); ++i) {
        const Rect& r = fitted.controls[i];
        widgets[i]->setGeometry(QRect(r.left, r.top, r.right - r.left, r.bottom - r.top));
    }
    // The width comes straight from the units, the height from the rule. The size is fixed because
    // the controls have absolute positions and would not follow a resize.
    setFixedSize(DialogUnitsToPixels(units, 0, 0, resource.cx, resource.cy).width(), fitted.clientHeight);
}

// Runs before each opening, so that a Dialog object can be opened again: it settles the owner,
// builds the widgets if need be and clears the outcome of the last run.
void Dialog::Window::Prepare(QWidget* owner, bool ownedByMainWindow) {
    if (owner == nullptr && ownedByMainWindow) {
        // The main window may be the very dialog that is opening; it must not become its own
        // parent.
        if (Application* app = Application::Instance();
            app != nullptr && app->mainWindow() != nullptr && app->mainWindow() != &dialog) {
            owner = &app->mainWindow()->window();
        }
    }
    // The flags are passed along because setParent without them would turn the window into a child
    // widget inside its owner. Changing the parent hides a window, so it is done only when the
    // owner differs.
    if (owner != parentWidget()) setParent(owner, windowFlags());
    Build();
    // A leftover true from the last run would make DoModal return at once.
    ended = false;
    endResult = kIdCancel;
    setResult(0);
}

// No control exists until the first Prepare: setters called before DoModal or Create find no
// widget and do nothing. Initial contents therefore belong in OnInitDialog.
Dialog::Dialog(const DialogResource& resource) : resource_(resource), window_(std::make_unique<Window>(*this)) {
    window_->setObjectName(QString::number(resource.id));
    DialogRegistry().push_back(this);
}

Dialog::~Dialog() {
    auto& registry = DialogRegistry();
    registry.erase(std::remove(registry.begin(), registry.end(), this), registry.end());
}

// A missing owner is replaced by the main window, if there is one. OnInitDialog runs with the
// controls built but the window still hidden; if it calls EndDialog, the window is not shown at
// all.
int Dialog::DoModal(Dialog* owner) {
    window_->Prepare(owner != nullptr ? owner->window_.get() : nullptr, true);
    OnInitDialog();
    if (window_->ended) return window_->endResult;
    window_->setModal(true);
    window_->exec();
    // Not exec's own value: endResult stays kIdCancel when the loop ends without EndDialog.
    return window_->endResult;
}

// The modeless counterpart of DoModal: it returns while the window is open, and without an owner
// the window stands alone. False means that OnInitDialog has ended the dialog already.
bool Dialog::Create(Dialog* owner) {
    window_->Prepare(owner != nullptr ? owner->window_.get() : nullptr, false);
    // An owned window stays above its owner but keeps its own enabled
    // state: an owner that is disabled does not grey it out.
    window_->setEnabled(true);
    OnInitDialog();
    if (window_->ended) return false;
    window_->show();
    return true;
}

// Only hides: the widgets and their contents stay, and a later Create shows the same ones.
void Dialog::DestroyWindow() { window_->hide(); }

// The outcome is stored first, since done closes the window and makes a running exec return to
// DoModal, which reads it.
void Dialog::EndDialog(int result) {
    window_->ended = true;
    window_->endResult = result;
    window_->done(result);
}

void Dialog::CenterWindow() {
    QWidget* owner = window_->parentWidget();
    QScreen* screen = owner != nullptr ? owner->screen() : window_->screen();
    if (screen == nullptr) screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    // A hidden or minimised owner has no useful place on the screen, so the work area takes its
    // part.
    const QRect around = owner != nullptr && owner->isVisible() && !owner->isMinimized() ? owner->frameGeometry() : area;
    const QSize size = window_->frameGeometry().size();
    // An owner at x 100, 800 wide, and a dialog 400 wide give 100 + (800 - 400) / 2 = 300.
    int x = around.x() + (around.width() - size.width()) / 2;
    int y = around.y() + (around.height() - size.height()) / 2;
    // Keep the whole dialog on the screen.
    x = std::max(area.left(), std::min(x, area.right() + 1 - size.width()));
    // The upper edge wins because max is applied last: on an area of 1040 from 0, a dialog 1100
    // high has its limit at -60 and is put at 0, so its title bar stays in reach.
    y = std::max(area.top(), std::min(y, area.bottom() + 1 - size.height()));
    window_->move(x, y);
}

Rect Dialog::GetWindowRect() const {
    const QRect frame = window_->frameGeometry();
    // Built from width and height because QRect's own right and bottom are one pixel short of the
    // outer edge.
    return Rect{frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()};
}

void Dialog::MoveWindow(int x, int y) { window_->move(x, y); }

void Dialog::EnableWindow(bool enable) { window_->setEnabled(enable); }

bool Dialog::IsWindowEnabled() const { return window_->isEnabled(); }

bool Dialog::IsWindowVisible() const { return window_->isVisible(); }

void Dialog::SetIcon(const Icon& icon) {
    // An icon without an image leaves the window's present one in place.
    if (icon.image() != nullptr) window_->setWindowIcon(icon.image()->icon);
}

// Waits in rounds of up to 20 ms until the window system reports the window as exposed, and gives
// up after about 500 ms, so a window that stays hidden costs the whole wait.
void Dialog::UpdateWindow() {
    // The window must be on the screen before the caller blocks the event
    // loop; user input stays queued.
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    } while ((window_->windowHandle() == nullptr || !window_->windowHandle()->isExposed()) && timer.elapsed() < 500);
    // One more round, so that the paint events that follow the exposure are carried out too.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Other kinds of control and unknown ids are ignored. The layout is not measured again, so a text
// longer than the template's may not fit. In buttons and group titles an ampersand marks the
// shortcut letter; labels show it as it is.
void Dialog::SetDlgItemText(int id, const std::string& text) {
    QWidget* widget = window_->Item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(Text(text));
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(Text(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(Text(text));
    } else if (auto* box = qobject_cast<QGroupBox*>(widget)) {
        box->setTitle(Text(text));
    }
}

// An empty result may mean an empty text, an unknown id or a control without text.
std::string Dialog::GetDlgItemText(int id) const {
    QWidget* widget = window_->Item(id);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return Text(edit->text());
    if (auto* label = qobject_cast<QLabel*>(widget)) return Text(label->text());
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return Text(button->text());
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return Text(box->title());
    return {};
}

void Dialog::SetProgress(int id, int value, int maximum) {
    if (auto* bar = qobject_cast<QProgressBar*>(window_->Item(id))) {
        // The range goes first because Qt ignores a value outside the current one: with 0 to 1
        // still set, a value of 50 would be dropped. A maximum of 0 becomes 1, as in MakeWidget,
        // to keep the busy animation away.
        bar->setRange(0, maximum > 0 ? maximum : 1);
        bar->setValue(value);
    }
}

// Lets windows repaint during long work. Clicks and keys stay queued, so no handler is entered
// again through them.
void ProcessPendingEvents() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

// Queued delivery works from any thread; it ends the wait in RunEventsUntil.
void WakeUiThread() {
    // An empty call queued on the application object wakes its event loop.
    if (QCoreApplication* app = QCoreApplication::instance()) QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
}

// Runs the UI while work goes on elsewhere. Tasks run before done is asked, so that it sees their
// effects. Whoever changes what done reads from another thread must also cause an event, as
// WakeUiThread does, or the loop sleeps on.
void RunEventsUntil(const std::function<bool()>& done) {
    MarkUiThread();
    for (;;) {
        RunPostedTasks();
        if (done()) return;
        // User input is handled here, unlike in ProcessPendingEvents. A wake-up queued after the
        // check above is not lost: it is a pending event and ends the wait at once.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
}

bool OpenFolderInFileManager(const std::string& narrowPath) {
    const QString path = QString::fromStdString(narrowPath);
    // Without this test a path to a file would open the file in its own program.
    if (!QFileInfo(path).isDir()) return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void Dialog::EnableDlgItem(int id, bool enable) {
    if (QWidget* widget = window_->Item(id)) widget->setEnabled(enable);
}

// False also while the whole window is disabled, since Qt counts the children of a disabled window
// as disabled.
bool Dialog::IsDlgItemEnabled(int id) const {
    QWidget* widget = window_->Item(id);
    return widget != nullptr && widget->isEnabled();
}

bool Dialog::IsDlgButtonChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(window_->Item(id));
    return button != nullptr && button->isChecked();
}

// While exclusivity is lifted, checking one radio button leaves the others as they are, so a
// caller that moves the mark clears the old button as well.
void Dialog::CheckDlgButton(int id, bool check) {
    const Window::Control* control = window_->Find(id);
    if (control == nullptr) return;
    auto* button = qobject_cast<QAbstractButton*>(control->widget);
    if (button == nullptr) return;
    // An exclusive group keeps one button checked; lift that while setting.
    if (control->group != nullptr) control->group->setExclusive(false);
    button->setChecked(check);
    if (control->group != nullptr) control->group->setExclusive(true);
}

void Dialog::ListResetContent(int id) {
    if (QListWidget* list = window_->List(id)) {
        // Qt reports selection changes made by code like those of the user; blocking the signals
        // keeps OnCommand for the user's own. The other methods that change a list do the same.
        const QSignalBlocker quiet(list);
        list->clear();
    }
}

int Dialog::ListAddString(int id, const std::string& text) {
    QListWidget* list = window_->List(id);
    if (list == nullptr) return -1;
    const QSignalBlocker quiet(list);
    list->addItem(Text(text));
    return list->count() - 1;
}

// Adds all rows in one insertion, which is quicker for long lists than a call of ListAddString for
// each. The result is the number of rows added, 0 when there is no such list.
int Dialog::ListAddStrings(int id, const std::vector<std::string>& texts) {
    QListWidget* list = window_->List(id);
    if (list == nullptr) return 0;
    const QSignalBlocker quiet(list);
    QStringList items;
    items.reserve(static_cast<qsizetype>(texts.size()));
    for (const std::string& text : texts) items << Text(text);
    list->addItems(items);
    return static_cast<int>(texts.size());
}

// -1 tells a missing list from an empty one.
int Dialog::ListGetCount(int id) const {
    QListWidget* list = window_->List(id);
    return list != nullptr ? list->count() : -1;
}

std::string Dialog::ListGetText(int id, int index) const {
    QListWidget* list = window_->List(id);
    if (list == nullptr || index < 0 || index >= list->count()) return {};
    return Text(list->item(index)->text());
}

// Goes by the selection, not by Qt's current row, which can exist without being selected.
int Dialog::ListGetCurSel(int id) const {
    QListWidget* list = window_->List(id);
    if (list == nullptr) return -1;
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.front());
}

// An index out of range, such as -1, is the way to select nothing.
int Dialog::ListSetCurSel(int id, int index) {
    QListWidget* list = window_->List(id);
    if (list == nullptr) return -1;
    const QSignalBlocker quiet(list);
    if (index < 0 || index >= list->count()) {
        list->clearSelection();
        return -1;
    }
    // ClearAndSelect drops the earlier selection in a multiple-selection list too, where a plain
    // row change might keep it.
    list->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
    return index;
}

// Three answers: 1 selected, 0 not selected, -1 no such list or row.
int Dialog::ListGetSel(int id, int index) const {
    QListWidget* list = window_->List(id);
    if (list == nullptr || index < 0 || index >= list->count()) return -1;
    return list->item(index)->isSelected() ? 1 : 0;
}

void Dialog::ListSetSelAll(int id, bool select) {
    QListWidget* list = window_->List(id);
    if (list == nullptr) return;
    const QSignalBlocker quiet(list);
    if (select) {
        list->selectAll();
    } else {
        list->clearSelection();
    }
}

std::vector<int> Dialog::ListGetSelItems(int id) const {
    std::vector<int> rows;
    QListWidget* list = window_->List(id);
    if (list == nullptr) return rows;
    for (const QModelIndex& index : list->selectionModel()->selectedIndexes()) rows.push_back(index.row());
    // Qt gives the selected indexes in no particular order; callers get the rows ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Changes one row and returns 0, or -1 when the list or the row does not exist.
int Dialog::ListSetSel(int id, int index, bool select) {
    QListWidget* list = window_->List(id);
    if (list == nullptr || index < 0 || index >= list->count()) return -1;
    const QSignalBlocker quiet(list);
    list->item(index)->setSelected(select);
    return 0;
}

// The whole screen with task bars and panels, unlike the available area that CenterWindow and
// Build use.
Size PrimaryScreenSize() {
    QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return Size{0, 0};
    return Size{screen->size().width(), screen->size().height()};
}

QDialog* QtWindowOf(const Dialog& dialog) { return &dialog.window(); }

// The units after growth to fit the texts, or 1 by 1 while the dialog is not yet built.
BaseUnits QtUnitsOf(const Dialog& dialog) { return dialog.window().units; }

// Null until the dialog is built, and for unknown ids. The window keeps ownership.
QWidget* QtControlOf(const Dialog& dialog, int id) { return dialog.window().Item(id); }

Dialog* DialogOfWindow(QWidget* window) {
    // Window has no Q_OBJECT macro, so qobject_cast cannot tell it from other dialogs;
    // dynamic_cast can, and it passes null through.
    auto* own = dynamic_cast<Dialog::Window*>(window);
    return own != nullptr ? &own->dialog : nullptr;
}

}  // namespace kelvorin::ui
