// The Win32 backend: the dialogs made from the in-memory templates hold every
// control of their table in table order, with its id, window class, style,
// text and rectangle (dialog units mapped by the dialog's font), the font the
// table asks for, and the table order as tab order.
#include "app/dialog/win32/WindowsApi.h"

#include <cstdio>
#include <string>
#include <vector>

#include "DialogDriver.h"
#include "app/ModeDlg.h"
#include "app/OptionsDlg.h"
#include "app/ProgressDlg.h"
#include "app/Resources.h"
#include "app/SettingDlg.h"
#include "app/dialog/FitHeight.h"
#include "app/dialog/win32/Win32Dialog.h"
#include "batch/ConversionOptions.h"
#include "platform/TextEncoding.h"

namespace kelvorin::test {
namespace {

using ui::ControlKind;

class Win32DialogLayerTest : public DialogTest {};

std::wstring Wide(const char* text) { return platform::Widen(text, platform::NarrowEncoding::Utf8); }

std::wstring WindowText(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return name;
}

// The window class and the style bits a control of the kind must have.
struct Expected {
    const wchar_t* windowClass;
    DWORD typeMask;  // the bits that hold the control's type
    DWORD type;
    DWORD flags;     // further bits that must be set
};

Expected ExpectedOf(const ui::ControlResource& c) {
    switch (c.kind) {
    case ControlKind::DefaultPushButton: return {L"Button", BS_TYPEMASK, BS_DEFPUSHBUTTON, WS_TABSTOP};
    case ControlKind::PushButton: return {L"Button", BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP};
    case ControlKind::StaticText:
        return {L"Static", SS_TYPEMASK, static_cast<DWORD>(c.cy < 16 ? SS_LEFTNOWORDWRAP : SS_LEFT), SS_NOPREFIX};
    case ControlKind::CentredText: return {L"Static", SS_TYPEMASK, SS_CENTER, SS_NOPREFIX};
    case ControlKind::GroupBox: return {L"Button", BS_TYPEMASK, BS_GROUPBOX, 0};
    case ControlKind::AutoRadioButton: return {L"Button", BS_TYPEMASK, BS_AUTORADIOBUTTON, 0};
    case ControlKind::AutoCheckBox: return {L"Button", BS_TYPEMASK, BS_AUTOCHECKBOX, WS_TABSTOP};
    // The list boxes show their scroll bar as their entries need it.
    case ControlKind::EditBox: return {L"Edit", 0, 0, ES_AUTOHSCROLL | WS_TABSTOP};
    case ControlKind::SingleListBox: return {L"ListBox", LBS_MULTIPLESEL, 0, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP};
    case ControlKind::MultipleListBox:
        return {L"ListBox", LBS_MULTIPLESEL, LBS_MULTIPLESEL, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_TABSTOP};
    case ControlKind::ProgressBar: return {L"msctls_progress32", 0, 0, 0};
    }
    return {L"", 0, 0, 0};
}

TEST_F(Win32DialogLayerTest, ControlsAreBuiltFromTheTemplates) {
    LookAtEveryDialog([](ui::Dialog& d) {
        const ui::DialogResource& resource = d.resource();
        HWND window = ui::Win32WindowOf(d);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(WindowText(window), Wide(resource.caption));
        RECT size{0, 0, resource.cx, resource.cy};
        MapDialogRect(window, &size);
        RECT client;
        GetClientRect(window, &client);
        // The template's size, or larger in proportion where a text of
        // the font present needed more room.
        EXPECT_GE(client.right, size.right);
        EXPECT_GE(client.bottom, size.bottom);
        const double growX = static_cast<double>(client.right) / size.right;
        const double growY = static_cast<double>(client.bottom) / size.bottom;

        // The font the table asks for, at its point size.
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(window, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(std::wstring(font.lfFaceName), Wide(resource.fontFace));
        HDC screen = GetDC(nullptr);
        EXPECT_EQ(font.lfHeight, -MulDiv(resource.pointSize, GetDeviceCaps(screen, LOGPIXELSY), 72));
        ReleaseDC(nullptr, screen);

        // The children in creation (table) order.
        std::vector<HWND> built;
        for (HWND child = GetWindow(window, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
            built.push_back(child);
        }
        ASSERT_EQ(built.size(), resource.controls.size());
        for (std::size_t i = 0; i < built.size(); ++i) {
            const ui::ControlResource& c = resource.controls[i];
            const std::string where = std::to_string(resource.id) + " control " + std::to_string(c.id) + " " + c.text;
            HWND w = built[i];
            EXPECT_EQ(GetDlgCtrlID(w), c.id == ui::kIdStatic ? 0xFFFF : c.id) << where;
            const Expected expected = ExpectedOf(c);
            EXPECT_EQ(ClassOf(w), expected.windowClass) << where;
            const DWORD style = static_cast<DWORD>(GetWindowLongW(w, GWL_STYLE));
            EXPECT_EQ(style & expected.typeMask, expected.type) << where;
            EXPECT_EQ(style & expected.flags, expected.flags) << where;
            EXPECT_EQ((style & WS_GROUP) != 0, (c.flags & ui::kStartsGroup) != 0) << where;
            if (c.kind == ControlKind::EditBox || c.kind == ControlKind::SingleListBox ||
                c.kind == ControlKind::MultipleListBox) {
                // A border; the three-dimensional look draws it sunken.
                const DWORD exStyle = static_cast<DWORD>(GetWindowLongW(w, GWL_EXSTYLE));
                EXPECT_TRUE((style & WS_BORDER) != 0 || (exStyle & WS_EX_CLIENTEDGE) != 0) << where;
            }
            if (c.kind != ControlKind::EditBox && c.id != kIdProgressText && c.id != kIdProgressSheet &&
                c.id != kIdFormatNote &&
                c.kind != ControlKind::SingleListBox && c.kind != ControlKind::MultipleListBox &&
                c.kind != ControlKind::ProgressBar) {
                EXPECT_EQ(WindowText(w), Wide(c.text)) << where;
            }
            // The dialog manager maps the position and the size each.
            RECT place{c.x, c.y, c.cx, c.cy};
            MapDialogRect(window, &place);
            const RECT expectedRect{place.left, place.top, place.left + place.right, place.top + place.bottom};
            RECT rect;
            GetWindowRect(w, &rect);
            MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rect), 2);
            EXPECT_NEAR(rect.left, expectedRect.left * growX, 1.0) << where;
            EXPECT_NEAR(rect.top, expectedRect.top * growY, 1.0) << where;
            EXPECT_NEAR(rect.right, expectedRect.right * growX, 1.0) << where;
            EXPECT_NEAR(rect.bottom, expectedRect.bottom * growY, 1.0) << where;
        }
    });
}

TEST_F(Win32DialogLayerTest, TabOrderIsTemplateOrder) {
    SetInputSettings(run_.options, 0, "SHI");
    WhenShown(kSettingDialogResource, [](ui::Dialog& d) {
        HWND window = ui::Win32WindowOf(d);
        std::vector<int> order;
        HWND control = GetDlgItem(window, kIdSettingOk);
        for (int i = 0; i < 12 && control != nullptr; ++i) {
            order.push_back(GetDlgCtrlID(control));
            control = GetNextDlgTabItem(window, control, FALSE);
        }
        // Disabled controls (the output group in mode 1) take no tab stop.
        EXPECT_EQ(order, std::vector<int>({10201, 2, 10202, 10203, 10204, 10205, 10206, 10207, 10211, 10213, 10220, 10201}));
        d.EndDialog(ui::kIdCancel);
    });
    CSettingDlg dialog(run_);
    dialog.m_mode = 1;
    dialog.DoModal();
}

// On a screen lower than the settings dialog (the work area of a 1080-pixel
// screen at 144 DPI less its task bar, in this screen's pixels), the file
// list gets shorter and the controls below it move up, so that the window
// and its OK button lie within the work area; the list keeps a few rows.
TEST_F(Win32DialogLayerTest, SettingDialogFitsALowWorkArea) {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    const LowWorkArea low(dpi);
    const int workArea = low.height;
    SetInputSettings(run_.options, 0, "SHI");
    WhenShown(kSettingDialogResource, [workArea](ui::Dialog& d) {
        HWND window = ui::Win32WindowOf(d);
        RECT frame;
        GetWindowRect(window, &frame);
        RECT ok;
        GetWindowRect(GetDlgItem(window, kIdSettingOk), &ok);
        RECT list;
        GetWindowRect(GetDlgItem(window, kIdFileList), &list);
        RECT listTemplate{0, 0, 1, 80};
        MapDialogRect(window, &listTemplate);
        RECT client;
        GetClientRect(window, &client);
        RECT clientTemplate{0, 0, 1, 426};
        MapDialogRect(window, &clientTemplate);
        std::printf("settings dialog: %ld pixels of client as laid out, %ld in a work area of %d\n",
                    clientTemplate.bottom, client.bottom, workArea);
        ASSERT_GT(clientTemplate.bottom + (frame.bottom - frame.top - client.bottom), workArea);
        // The window's frame and the OK button within a work area from the window's top.
        EXPECT_LE(frame.bottom - frame.top, workArea);
        EXPECT_LE(ok.bottom - frame.top, workArea);
        EXPECT_GE(ok.top, list.bottom);
        EXPECT_LT(list.bottom - list.top, listTemplate.bottom);
        const auto row = static_cast<LONG>(SendMessageW(GetDlgItem(window, kIdFileList), LB_GETITEMHEIGHT, 0, 0));
        EXPECT_GE(list.bottom - list.top, ui::kMinVisibleRows * row);
        d.EndDialog(ui::kIdCancel);
    });
    CSettingDlg dialog(run_);
    dialog.m_mode = 1;
    dialog.DoModal();
}

// A template whose text does not fit with the font present: the dialog and
// every control grow by the same factor, so that the text fits and the
// layout keeps its proportions.
TEST_F(Win32DialogLayerTest, ATooNarrowTemplateGrowsInProportion) {
    static constexpr ui::ControlResource kControls[] = {
        {ui::kIdCancel, ControlKind::PushButton, "Cancel", 10, 10, 50, 14, ui::kNoFlags},
        {1001, ControlKind::AutoRadioButton, "ＤＭファイルを図郭毎に変換します", 10, 30, 40, 12, ui::kStartsGroup},
    };
    static constexpr ui::DialogResource kNarrow{199, "narrow", "ＭＳ Ｐゴシック", 9, 80, 50, kControls};
    ui::Dialog dialog(kNarrow);
    WhenShown(199, [](ui::Dialog& d) {
        HWND window = ui::Win32WindowOf(d);
        RECT size{0, 0, 80, 50};
        MapDialogRect(window, &size);
        RECT client;
        GetClientRect(window, &client);
        EXPECT_GT(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom) << "the height needed no more room";
        HWND radio = GetDlgItem(window, 1001);
        RECT rect;
        GetClientRect(radio, &rect);
        HDC dc = GetDC(radio);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(radio, WM_GETFONT, 0, 0)));
        const std::wstring text = WindowText(radio);
        SIZE extent{};
        GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(radio, dc);
        EXPECT_LE(extent.cx + GetSystemMetrics(SM_CXMENUCHECK), rect.right);
        d.EndDialog(ui::kIdCancel);
    });
    dialog.DoModal();
}

// With the font the dialogs actually got (the requested face, or the one
// the system puts in its place), every control shows its whole text: the
// text's extent fits the control less its check box or frame, a one-line
// label holds its line, and the kanji code list its entries.
TEST_F(Win32DialogLayerTest, EveryTextFitsItsControl) {
    LookAtEveryDialog([](ui::Dialog& d) {
        if (d.resource().id == kProgressDialogResource) {
            d.SetDlgItemText(kIdProgressText, "ＤＸＦ変換を実行中です・・・");
            d.SetDlgItemText(kIdProgressSheet, "1200 / 1201: 09LD_351_ＡＢＣ.SHI");
        }
        HWND window = ui::Win32WindowOf(d);
        const ui::DialogResource& resource = d.resource();
        RECT frame;
        GetWindowRect(window, &frame);
        HDC screen = GetDC(nullptr);
        std::printf("dialog %d at %d DPI: %ld x %ld pixels\n", resource.id, GetDeviceCaps(screen, LOGPIXELSY),
                    frame.right - frame.left, frame.bottom - frame.top);
        ReleaseDC(nullptr, screen);
        std::size_t index = 0;
        for (HWND w = GetWindow(window, GW_CHILD); w != nullptr && index < resource.controls.size();
             w = GetWindow(w, GW_HWNDNEXT), ++index) {
            const ui::ControlResource& c = resource.controls[index];
            const std::string where = std::to_string(resource.id) + " control " + std::to_string(c.id) + " " + c.text;
            HDC dc = GetDC(w);
            HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(w, WM_GETFONT, 0, 0)));
            TEXTMETRICW metrics{};
            GetTextMetricsW(dc, &metrics);
            const auto extent = [dc](const std::wstring& text) {
                RECT r{0, 0, 0, 0};
                DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
                return r;
            };
            RECT client;
            GetClientRect(w, &client);
            const std::wstring text = WindowText(w);
            switch (c.kind) {
            case ControlKind::AutoRadioButton:
            case ControlKind::AutoCheckBox:
                EXPECT_LE(extent(text).right + GetSystemMetrics(SM_CXMENUCHECK), client.right) << where;
                EXPECT_LE(metrics.tmHeight, client.bottom) << where;
                break;
            case ControlKind::DefaultPushButton:
            case ControlKind::PushButton:
                EXPECT_LE(extent(text).right + 4 * GetSystemMetrics(SM_CXEDGE), client.right) << where;
                break;
            case ControlKind::StaticText:
            case ControlKind::CentredText:
                if (c.cy >= 16 || text.empty()) break;
                EXPECT_LE(extent(text).right, client.right) << where;
                // The whole line, underscores below the base line included.
                EXPECT_LE(metrics.tmHeight, client.bottom) << where;
                break;
            case ControlKind::GroupBox:
                EXPECT_LE(extent(text).right + 2 * metrics.tmAveCharWidth, client.right) << where;
                break;
            case ControlKind::SingleListBox:
                for (int i = 0; i < d.ListGetCount(c.id); ++i) {
                    const std::string entry = d.ListGetText(c.id, i);
                    EXPECT_LE(extent(Wide(entry.c_str())).right, client.right) << where << " " << entry;
                }
                break;
            default: break;
            }
            SelectObject(dc, old);
            ReleaseDC(w, dc);
        }
    });
}

}  // namespace
}  // namespace kelvorin::test
