#include "app/dialog/Dialog.h"

#include <QAbstractButton>
#include <QDialog>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <cstdio>

#include "DialogDriver.h"
#include "app/dialog/FitHeight.h"
#include "app/dialog/qt/DialogFont.h"
#include "app/dialog/qt/QtDialog.h"
#include "app/ModeDlg.h"
#include "app/OptionsDlg.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "batch/ConversionOptions.h"

namespace kelvorin::test {
namespace {

using ui::ControlKind;

class DialogLayerTest : public DialogTest {};

// Push and radio buttons both derive from QAbstractButton, so one cast covers them. Widgets
// without a caption, such as lists and progress bars, give a null QString, which compares equal to
// an empty template text.
QString ShownText(QWidget* widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text();
    if (auto* box = qobject_cast<QGroupBox*>(widget)) return box->title();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text();
    return {};
}

bool HasKind(QWidget* widget, ControlKind kind) {
    switch (kind) {
    case ControlKind::DefaultPushButton: {
        auto* button = qobject_cast<QPushButton*>(widget);
        return button != nullptr && button->isDefault();
    }
    case ControlKind::PushButton: {
        // A push button with the focus is the default while it has it.
        auto* button = qobject_cast<QPushButton*>(widget);
        return button != nullptr && (!button->isDefault() || button->hasFocus());
    }
    case ControlKind::StaticText: return qobject_cast<QLabel*>(widget) != nullptr;
    case ControlKind::CentredText: {
        auto* label = qobject_cast<QLabel*>(widget);
        return label != nullptr && (label->alignment() & Qt::AlignHCenter) != 0;
    }
    case ControlKind::GroupBox: return qobject_cast<QGroupBox*>(widget) != nullptr;
    case ControlKind::AutoRadioButton: return qobject_cast<QRadioButton*>(widget) != nullptr;
    case ControlKind::AutoCheckBox: return qobject_cast<QCheckBox*>(widget) != nullptr;
    case ControlKind::EditBox: return qobject_cast<QLineEdit*>(widget) != nullptr;
    case ControlKind::SingleListBox: {
        auto* list = qobject_cast<QListWidget*>(widget);
        return list != nullptr && list->selectionMode() == QAbstractItemView::SingleSelection;
    }
    case ControlKind::MultipleListBox: {
        auto* list = qobject_cast<QListWidget*>(widget);
        return list != nullptr && list->selectionMode() == QAbstractItemView::MultiSelection;
    }
    case ControlKind::ProgressBar: return qobject_cast<QProgressBar*>(widget) != nullptr;
    }
    return false;
}

// The Qt backend: every control of every template is built in template order with its id as
// object name, its kind, its text and its rectangle converted from dialog
// units with the dialog's base units (its font's, or larger where a text
// needed more room).
TEST_F(DialogLayerTest, ControlsAreBuiltFromTheTemplates) {
    LookAtEveryDialog([](ui::Dialog& shown) {
        QDialog& d = *ui::QtWindowOf(shown);
        const ui::DialogResource& resource = shown.resource();
        const ui::BaseUnits font = ui::MeasureBaseUnits(d.font());
        const ui::BaseUnits units = ui::QtUnitsOf(shown);
        EXPECT_GE(units.width, font.width);
        EXPECT_GE(units.height, font.height);
        EXPECT_GE(units.width, 5);
        EXPECT_GE(units.height, 10);
        EXPECT_EQ(d.objectName(), QString::number(resource.id));
        EXPECT_EQ(d.windowTitle(), QString::fromUtf8(resource.caption));
        EXPECT_EQ(d.size(), QSize(resource.cx * units.width / 4, resource.cy * units.height / 8));

        // Frames are lowered behind the controls, so the children's order
        // is not the template's: find each control by id and text (edit
        // boxes and the notice's text hold data once the dialog is up).
        const QList<QWidget*> built = d.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        EXPECT_EQ(built.size(), static_cast<qsizetype>(resource.controls.size()));
        for (const ui::ControlResource& c : resource.controls) {
            const std::string where = std::to_string(resource.id) + " control " + std::to_string(c.id) + " " + c.text;
            QWidget* w = nullptr;
            for (QWidget* candidate : built) {
                if (candidate->objectName() == QString::number(c.id) &&
                    (c.kind == ControlKind::EditBox || c.id == kIdProgressText || c.id == kIdFormatNote ||
                     ShownText(candidate) == QString::fromUtf8(c.text))) {
                    w = candidate;
                }
            }
            ASSERT_NE(w, nullptr) << where;
            EXPECT_TRUE(HasKind(w, c.kind)) << where;
            EXPECT_EQ(w->geometry(), QRect(c.x * units.width / 4, c.y * units.height / 8, c.cx * units.width / 4,
                                           c.cy * units.height / 8))
                << where;
        }
    });
}

// With the fonts actually present, every control shows its whole text: the
// contents rectangle that the style gives a button's, radio button's or
// check box's text holds its advance, a label holds its line, a group box
// its title, and the kanji code list its entries.
TEST_F(DialogLayerTest, EveryTextFitsItsControl) {
    LookAtEveryDialog([](ui::Dialog& shown) {
        if (shown.resource().id == kProgressDialogResource) {
            shown.SetDlgItemText(kIdProgressText, "ＤＸＦ変換を実行中です・・・");
            shown.SetDlgItemText(kIdProgressSheet, "1200 / 1201: 09LD_351_ＡＢＣ.SHI");
        }
        QDialog& d = *ui::QtWindowOf(shown);
        std::printf("dialog %d: %d x %d pixels\n", shown.resource().id, d.width(), d.height());
        for (QWidget* w : d.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
            const QFontMetrics metrics(w->font());
            const std::string where = std::to_string(shown.resource().id) + " control " + w->objectName().toStdString();
            QStyle* style = w->style();
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                QStyleOptionButton option;
                option.initFrom(button);
                option.text = button->text();
                const QStyle::SubElement contents = qobject_cast<QRadioButton*>(w) != nullptr
                                                        ? QStyle::SE_RadioButtonContents
                                                    : qobject_cast<QCheckBox*>(w) != nullptr
                                                        ? QStyle::SE_CheckBoxContents
                                                        : QStyle::SE_PushButtonContents;
                const QRect room = style->subElementRect(contents, &option, button);
                EXPECT_LE(metrics.horizontalAdvance(button->text()), room.width()) << where << " " << button->text().toStdString();
                EXPECT_LE(metrics.height(), room.height() + 2) << where;
            } else if (auto* label = qobject_cast<QLabel*>(w)) {
                if (label->wordWrap() || label->text().isEmpty()) continue;
                EXPECT_LE(metrics.horizontalAdvance(label->text()), label->contentsRect().width()) << where;
                // The whole line, underscores below the base line included.
                EXPECT_LE(metrics.height(), label->contentsRect().height()) << where;
            } else if (auto* box = qobject_cast<QGroupBox*>(w)) {
                EXPECT_LE(metrics.horizontalAdvance(box->title()) + 2 * metrics.averageCharWidth(), box->width()) << where;
            } else if (auto* list = qobject_cast<QListWidget*>(w)) {
                for (int i = 0; i < list->count(); ++i) {
                    EXPECT_LE(metrics.horizontalAdvance(list->item(i)->text()), list->viewport()->width())
                        << where << " " << list->item(i)->text().toStdString();
                }
            }
        }
    });
}

// A template whose text does not fit with the font present: the dialog and
// every control grow by the same factor, so that the text fits and the
// layout keeps its proportions.
TEST_F(DialogLayerTest, ATooNarrowTemplateGrowsInProportion) {
    static constexpr ui::ControlResource kControls[] = {
        {ui::kIdCancel, ControlKind::PushButton, "Cancel", 10, 10, 50, 14, ui::kNoFlags},
        {1001, ControlKind::AutoRadioButton, "ＤＭファイルを図郭毎に変換します", 10, 30, 40, 12, ui::kStartsGroup},
    };
    static constexpr ui::DialogResource kNarrow{199, "narrow", "ＭＳ Ｐゴシック", 9, 80, 50, kControls};
    ui::Dialog dialog(kNarrow);
    WhenShown(199, [](ui::Dialog& shown) {
        QDialog& d = *ui::QtWindowOf(shown);
        const ui::BaseUnits font = ui::MeasureBaseUnits(d.font());
        const ui::BaseUnits units = ui::QtUnitsOf(shown);
        EXPECT_GT(units.width, font.width);
        EXPECT_EQ(units.height, font.height) << "the height needed no more room";
        EXPECT_EQ(d.size(), QSize(80 * units.width / 4, 50 * units.height / 8));
        auto* radio = qobject_cast<QRadioButton*>(ui::QtControlOf(shown, 1001));
        ASSERT_NE(radio, nullptr);
        EXPECT_EQ(radio->geometry(), QRect(10 * units.width / 4, 30 * units.height / 8, 40 * units.width / 4, 12 * units.height / 8));
        QStyleOptionButton option;
        option.initFrom(radio);
        option.text = radio->text();
        EXPECT_LE(QFontMetrics(radio->font()).horizontalAdvance(radio->text()),
                  radio->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, radio).width());
        shown.EndDialog(ui::kIdCancel);
    });
    dialog.DoModal();
}

TEST_F(DialogLayerTest, TabOrderIsTemplateOrder) {
    SetInputSettings(run_.options, 0, "SHI");
    WhenShown(kSettingDialogResource, [](ui::Dialog& dialog) {
        QStringList order;
        Focus(dialog, kIdSettingOk);
        for (int i = 0; i < 12 && QApplication::focusWidget() != nullptr; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(order, QStringList({"10201", "2", "10202", "10203", "10204", "10205", "10206", "10207", "10211",
                                      "10213", "10220", "10201"}));
        dialog.EndDialog(ui::kIdCancel);
    });
    CSettingDlg dialog(run_);
    dialog.m_mode = 1;
    dialog.DoModal();
}

// On a screen lower than the settings dialog (the work area of a 1080-pixel
// screen at 144 DPI less its task bar, in this screen's pixels), the file
// list gets shorter and the controls below it move up, so that the OK row
// stays on the screen; the list keeps a few rows.
TEST_F(DialogLayerTest, SettingDialogFitsALowWorkArea) {
    EnsureApplication();
    const LowWorkArea low(QGuiApplication::primaryScreen()->logicalDotsPerInchY());
    const int workArea = low.height;
    SetInputSettings(run_.options, 0, "SHI");
    WhenShown(kSettingDialogResource, [workArea](ui::Dialog& shown) {
        QDialog& d = *ui::QtWindowOf(shown);
        const ui::BaseUnits units = ui::QtUnitsOf(shown);
        QWidget* ok = d.findChild<QWidget*>(QString::number(kIdSettingOk));
        QWidget* list = d.findChild<QWidget*>(QString::number(kIdFileList));
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(list, nullptr);
        const int frame = d.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &d) +
                          2 * d.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, list);
        const int templateHeight = 426 * units.height / 8;
        std::printf("settings dialog: %d pixels tall as laid out, %d in a work area of %d\n", templateHeight,
                    d.height(), workArea);
        ASSERT_GT(templateHeight + frame, workArea);
        EXPECT_LE(d.height() + frame, workArea);
        EXPECT_LE(ok->geometry().bottom() + 1 + frame, workArea);
        EXPECT_GE(ok->geometry().top(), list->geometry().bottom());
        const int listHeight = 80 * units.height / 8;
        EXPECT_EQ(templateHeight - d.height(), listHeight - list->height());
        EXPECT_GE(list->height(), ui::kMinVisibleRows * list->fontMetrics().height());
        shown.EndDialog(ui::kIdCancel);
    });
    CSettingDlg dialog(run_);
    dialog.m_mode = 1;
    dialog.DoModal();
}

}  // namespace
}  // namespace kelvorin::test
