/*
 * Drives the settings dialog through its controls, as a user would, and checks the messages it
 * shows, what it stores and how it ends. A test hands Run a callback that works the controls while
 * the dialog is open; the results are then read from run_, where options holds the settings and
 * table holds the listed files with their selection flags. DM files are made in a scratch folder,
 * and the stroke files and the template check are replaced by doubles set through StrokeCalls().
 * run_, the doubles and messages() last for a whole test, so a test that opens several dialogs
 * resets what it compares or notes the message count first.
 */
#include "app/SettingDlg.h"

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "DialogDriver.h"
#include "Doubles.h"
#include "app/OutputChoices.h"
#include "app/Resources.h"
#include "batch/ConversionOptions.h"
#include "batch/DmFileTable.h"

namespace kelvorin::test {
namespace {

// The messages are compared whole, so a change of wording in the dialog has to be made here as
// well.
const std::string kNothingSelected = std::string("変換すべきファイルがありません");
const std::string kBadScale =
    std::string("縮尺母数の設定が不適切です\n\n縮尺 １：Ｎ の Ｎ を１０以上の数で入力してください（例：2500）");
const std::string kNoExtension = std::string("拡張子の設定がされていません");
const std::string kExtensionTooLong = std::string("拡張子は７文字以内で設定してください");
const std::string kWildcardInExtension = std::string("拡張子に * や ? は使えません");
// First paragraph only: FileDisplayMessages appends the folder and the extension that was searched
// for.
const std::string kNoDmFiles = std::string("ＤＭ標準ファイルがありません");
const std::string kNothingListed = std::string("ファイルが表示されていません");
// The messages that name a folder of the scratch directory name it in full.
std::string InFull(const std::filesystem::path& dir, const std::string& name) {
    // Normalising also turns the slash in a name such as Def/dxfhdr.txt into the platform's
    // preferred separator; joining alone would keep it as written and the comparison could fail.
    return (dir / name).lexically_normal().string();
}
std::string NoKanjiFont(const std::filesystem::path& dir) {
    return "注記を線形状に変換するファイル（" + InFull(dir, "Def") + " の kstidx.bin と kstrok.bin）がありません";
}
std::string NoSymbolLibrary(const std::filesystem::path& dir) {
    return "地図記号を線形状に変換するファイル（" + InFull(dir, "Def") + " の dmstidx.bin、dmhcode.bin、dmstrok.bin）がありません";
}
// Unlike NoKanjiFont, this is for files that are there but hold nothing that can be drawn. The
// dialog tells the two cases apart.
std::string EmptyKanjiFont(const std::filesystem::path& dir) {
    return "注記を線形状に変換するファイル（" + InFull(dir, "Def") + " の kstidx.bin と kstrok.bin）に描ける文字がありません";
}
std::string EmptySymbolLibrary(const std::filesystem::path& dir) {
    return "地図記号を線形状に変換するファイル（" + InFull(dir, "Def") + " の dmstidx.bin、dmhcode.bin、dmstrok.bin）に描ける記号がありません";
}

// Values that no dialog writes, to see whether the options were stored.
constexpr int kUntouched = 7;

class SettingDlgTest : public DialogTest {
protected:
    void SetUp() override {
        // An override replaces the base version, so the base has to be called by hand, and first,
        // before run_ is changed.
        DialogTest::SetUp();
        ResetDoubles();
        // After this an option that still reads 7 was not stored, while a 0 or 1 in a style or in
        // the scaling must have come from OK.
        SetConversionOptions(run_.options, kUntouched, kUntouched, kUntouched, kUntouched);
    }

    // Runs the dialog in the given mode; steps runs while it is shown.
    int Run(int mode, std::function<void(ui::Dialog&)> steps, OutputChoices* choices = nullptr) {
        // Registered before DoModal, which returns only once the dialog has ended; steps therefore
        // also has to close the dialog.
        WhenShown(kSettingDialogResource, std::move(steps));
        CSettingDlg dialog(run_);
        // Mode and choices are set before the dialog opens, because the control states at opening
        // already depend on the mode.
        dialog.m_mode = mode;
        // The dialog gets only a pointer, so the caller's object has to outlive this call. By
        // default there are no choices at all.
        dialog.m_choices = choices;
        return dialog.DoModal();
    }

    // Eight bytes hold the longest extension the dialog accepts, seven characters, and its
    // terminator. The conversion to a string stops at that terminator and relies on it being
    // there.
    std::string Extension() {
        std::int16_t code = 0;
        char extension[8];
        GetInputSettings(run_.options, &code, extension);
        return extension;
    }
    // The code equals the position in the dialog's list: 0 is ＪＩＳ, 1 is シフトＪＩＳ.
    int KanjiCode() {
        std::int16_t code = 0;
        char extension[8];
        GetInputSettings(run_.options, &code, extension);
        return code;
    }
    // Copies one flag per listed file, in list order and widened to int, so that a whole selection
    // compares with a list such as {1, 0, 1}. An empty table gives an empty vector.
    std::vector<int> Flags() {
        const DmFileTable& table = run_.table;
        return std::vector<int>(table.selected, table.selected + table.count);
    }
    // Three files match the extension SHI. The fourth must stay out of that list and turns up only
    // when DM is searched for.
    void PutDmFiles() {
        PutFile("DM/A1.SHI", "x");
        PutFile("DM/B2.SHI", "x");
        PutFile("DM/C3.SHI", "x");
        PutFile("DM/D4.DM", "x");
    }
};

// Modes 1 and 2 offer no choice of output, so the whole group is disabled; mode 3 enables it. The
// scale box stays disabled even in mode 3, because real length is what is checked at opening.
TEST_F(SettingDlgTest, OpensWithStoredSettingsAndControlStatesOfTheMode) {
    struct Case {
        int mode;
        bool outputEnabled;
    };
    for (const Case c : {Case{1, false}, Case{2, false}, Case{3, true}}) {
        // Neither value is the default (0 and "SHI"), so finding them in the controls shows that
        // they were read from the options.
        SetInputSettings(run_.options, 1, "DM");
        const int result = Run(c.mode, [&](ui::Dialog& d) {
            EXPECT_EQ(d.GetDlgItemText(kIdExtension), "DM");
            EXPECT_EQ(ListEntries(d, kIdKanjiCodeList),
                      Texts({std::string("ＪＩＳ"), std::string("シフトＪＩＳ")}));
            EXPECT_EQ(d.ListGetCurSel(kIdKanjiCodeList), 1);
            EXPECT_TRUE(ListEntries(d, kIdFileList).empty());
            for (int id : {kIdAnnotationText, kIdSymbolPoint, kIdRealLength}) EXPECT_TRUE(IsChecked(d, id)) << id;
            for (int id : {kIdAnnotationStrokes, kIdSymbolStrokes, kIdScaledDrawing}) EXPECT_FALSE(IsChecked(d, id)) << id;
            for (int id : {kIdRealLength, kIdScaledDrawing, kIdOutputGroup}) {
                EXPECT_EQ(IsEnabled(d, id), c.outputEnabled) << "mode " << c.mode << " control " << id;
            }
            EXPECT_FALSE(IsEnabled(d, kIdScale));
            EXPECT_FALSE(IsEnabled(d, kIdScaleLabel));
            Click(d, ui::kIdCancel);
        });
        EXPECT_EQ(result, ui::kIdCancel);
    }
    EXPECT_TRUE(messages().empty());
}

// The scale box and its label go together: enabled while the scaled drawing is checked, disabled
// again on the way back to real length.
TEST_F(SettingDlgTest, ScaleBoxFollowsTheOutputChoice) {
    Run(3, [](ui::Dialog& d) {
        Click(d, kIdScaledDrawing);
        EXPECT_TRUE(IsEnabled(d, kIdScale));
        EXPECT_TRUE(IsEnabled(d, kIdScaleLabel));
        Click(d, kIdRealLength);
        EXPECT_FALSE(IsEnabled(d, kIdScale));
        EXPECT_FALSE(IsEnabled(d, kIdScaleLabel));
        Click(d, ui::kIdCancel);
    });
}

// Arrow keys move the check within a radio group without a mouse click, so the scale box has to
// follow the check however it was moved.
TEST_F(SettingDlgTest, ArrowKeysInTheOutputGroupMoveTheScaleBoxToo) {
    Run(3, [](ui::Dialog& d) {
        Focus(d, kIdRealLength);
        PressKey(d, Key::Down);
        EXPECT_TRUE(IsChecked(d, kIdScaledDrawing));
        EXPECT_TRUE(IsEnabled(d, kIdScale));
        EXPECT_TRUE(IsEnabled(d, kIdScaleLabel));
        PressKey(d, Key::Up);
        EXPECT_TRUE(IsChecked(d, kIdRealLength));
        EXPECT_FALSE(IsEnabled(d, kIdScale));
        EXPECT_FALSE(IsEnabled(d, kIdScaleLabel));
        Click(d, ui::kIdCancel);
    });
}

// The rows fix the order of the checks at OK: empty extension, length, wildcard, scale, then
// storing, then the selection. A row usually breaks several rules at once and only the first may
// be reported: "A*CDEFGH" with scale 5 has eight characters, a wildcard and a bad scale, but gives
// just the length message. No row selects a file, so even good settings end in a refusal, by then
// already stored.
TEST_F(SettingDlgTest, OkChecksRunInOrderAndStorePastTheScaleCheck) {
    PutDmFiles();
    struct Case {
        const char* extension;
        const char* scale;
        // Whether the files are listed first. With nothing selected the message is the same either
        // way.
        bool list;
        std::string message;
        bool stored;  // options and input settings stored before the refusal
    };
    const Case cases[] = {
        {"", "5", true, kNoExtension, false},
        {"ABCDEFGH", "5", true, kExtensionTooLong, false},
        {"A*CDEFGH", "5", true, kExtensionTooLong, false},  // the length is checked first
        {"*", "5", true, kWildcardInExtension, false},
        {"S?I", "2500", true, kWildcardInExtension, false},
        {"DM", "5", true, kBadScale, false},
        {"DM", "2500", false, kNothingSelected, true},
        {"DM", "2500", true, kNothingSelected, true},
    };
    for (const Case& c : cases) {
        // All rows share run_. Starting each from SHI, code 0 and the 7s keeps a value stored by
        // one row from passing for a value stored by the next.
        SetInputSettings(run_.options, 0, "SHI");
        SetConversionOptions(run_.options, kUntouched, kUntouched, kUntouched, kUntouched);
        const std::size_t before = messages().size();
        bool stayedOpen = false;
        Run(3, [&](ui::Dialog& d) {
            // Listed while the box still holds SHI. After typing the row's extension, the listing
            // could itself be refused and add a second message.
            if (c.list) Click(d, kIdShowFiles);
            Type(d, kIdExtension, c.extension);
            ClickEntry(d, kIdKanjiCodeList, 1);
            Click(d, kIdScaledDrawing);
            Type(d, kIdScale, c.scale);
            Click(d, kIdSettingOk);
            // Read before Cancel closes the dialog; afterwards a refused OK could no longer be
            // told from an accepted one.
            stayedOpen = d.IsWindowVisible();
            Click(d, ui::kIdCancel);
        });
        const std::string where = std::string("extension \"") + c.extension + "\" scale " + c.scale;
        EXPECT_TRUE(stayedOpen) << where;
        // Exactly one message may have been added, which shows that the checks stop at the first
        // refusal.
        EXPECT_EQ(Since(messages(), before), Texts({c.message})) << where;
        const ConversionOptions& options = run_.options;
        if (c.stored) {
            EXPECT_EQ(Extension(), "DM") << where;
            EXPECT_EQ(KanjiCode(), 1) << where;
            EXPECT_EQ(options.outputScaling, 1) << where;
            EXPECT_EQ(options.scaleDenominator, 2500.0) << where;
        } else {
            EXPECT_EQ(Extension(), "SHI") << where;
            EXPECT_EQ(KanjiCode(), 0) << where;
            EXPECT_EQ(options.outputScaling, kUntouched) << where;
            EXPECT_EQ(options.scaleDenominator, kUntouched) << where;
        }
    }
}

// Accepted is a finite number of at least 10 that fills the box apart from a leading space. "9.99"
// lies just below the limit. "nan" and "inf" need care in the check: every comparison with a NaN
// is false, so a test for less than 10 would let it through, and infinity is greater than 10.
TEST_F(SettingDlgTest, ScaleIsCheckedAtOk) {
    struct Case {
        const char* text;
        bool accepted;
        double scale;
    };
    const Case cases[] = {
        {"10", true, 10.0},      {"2500", true, 2500.0},  {" 2500.5", true, 2500.5}, {"9.99", false, 0},
        {"", false, 0},          {"1:2500", false, 0},    {"nan", false, 0},
        {"inf", false, 0},       {"-2500", false, 0},
        // Full-width digits and full stop, as a Japanese input method types them.
        {"２５００", true, 2500.0}, {"１０．５", true, 10.5},  {"９", false, 0},         {"１：２５００", false, 0},
    };
    PutDmFiles();
    for (const Case& c : cases) {
        SetConversionOptions(run_.options, kUntouched, kUntouched, kUntouched, kUntouched);
        int messageCount = static_cast<int>(messages().size());
        bool refusedAndOpen = false;
        const int result = Run(3, [&](ui::Dialog& d) {
            Click(d, kIdShowFiles);
            // With all files selected the scale is the only thing left to refuse, so a good one
            // has to end the dialog with OK.
            Click(d, kIdSelectAll);
            // Only the symbols are switched to strokes. The stored pair 0 and 1 then shows that
            // the annotation and symbol styles are not swapped.
            Click(d, kIdSymbolStrokes);
            Click(d, kIdScaledDrawing);
            Type(d, kIdScale, c.text);
            Click(d, kIdSettingOk);
            // An accepted OK has already closed the dialog, so Cancel is clicked only after a
            // refusal.
            if (d.IsWindowVisible()) {
                refusedAndOpen = true;
                Click(d, ui::kIdCancel);
            }
        });
        const ConversionOptions& options = run_.options;
        if (c.accepted) {
            EXPECT_EQ(result, ui::kIdOk) << c.text;
            EXPECT_EQ(options.outputScaling, 1) << c.text;
            // An exact comparison is fine here: 2500.5 and 10.5 have exact binary values.
            EXPECT_EQ(options.scaleDenominator, c.scale) << c.text;
            EXPECT_EQ(options.annotationStyle, 0) << c.text;
            EXPECT_EQ(options.symbolStyle, 1) << c.text;
            EXPECT_EQ(messages().size(), messageCount) << c.text;
        } else {
            EXPECT_TRUE(refusedAndOpen) << c.text;
            EXPECT_EQ(result, ui::kIdCancel) << c.text;
            // Stops the test if no message was added, since back() would then show the message of
            // an earlier row.
            ASSERT_EQ(messages().size(), messageCount + 1) << c.text;
            EXPECT_EQ(messages().back(), kBadScale) << c.text;
            EXPECT_EQ(options.scaleDenominator, kUntouched) << c.text;
            EXPECT_EQ(options.outputScaling, kUntouched) << c.text;
        }
    }
}

TEST_F(SettingDlgTest, OkWithoutSelectedFileStoresTheSettingsButStaysOpen) {
    PutDmFiles();
    struct Case {
        bool list;
        bool selectThenClear;
    };
    for (const Case c : {Case{false, false}, Case{true, false}, Case{true, true}}) {
        // Fresh options drop the extension and kanji code stored by the pass before; the 7s are
        // then put back.
        run_.options = ConversionOptions{};
        SetConversionOptions(run_.options, kUntouched, kUntouched, kUntouched, kUntouched);
        bool stayedOpen = false;
        const int result = Run(1, [&](ui::Dialog& d) {
            if (c.list) Click(d, kIdShowFiles);
            // Clearing has to take the flags back to 0 and not just remove the highlight in the
            // list.
            if (c.selectThenClear) {
                Click(d, kIdSelectAll);
                Click(d, kIdClearAll);
            }
            // Typed after the listing, so the three SHI files stay in the table although the
            // stored extension becomes DM.
            Type(d, kIdExtension, "DM");
            ClickEntry(d, kIdKanjiCodeList, 1);
            Click(d, kIdAnnotationStrokes);
            Click(d, kIdSettingOk);
            stayedOpen = d.IsWindowVisible();
            Click(d, ui::kIdCancel);
        });
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(result, ui::kIdCancel);
        ASSERT_FALSE(messages().empty());
        EXPECT_EQ(messages().back(), kNothingSelected);
        EXPECT_EQ(Extension(), "DM");
        EXPECT_EQ(KanjiCode(), 1);
        const ConversionOptions& options = run_.options;
        EXPECT_EQ(options.annotationStyle, 1);
        // Real length is stored as scaling 0 with denominator 0.0. Both replace the 7s even in
        // mode 1, where the output group is disabled.
        EXPECT_EQ(options.outputScaling, 0);
        EXPECT_EQ(options.scaleDenominator, 0.0);
        // Without a listing there are no flags to compare.
        if (c.list) {
            EXPECT_EQ(Flags(), std::vector<int>({0, 0, 0}));
        }
    }
}

// Also the styled drawing of the options: its blocks need the symbol
// library, and its blocks and joined annotations exclude the strokes.
TEST_F(SettingDlgTest, OkRefusesStrokesThatCannotBeDrawn) {
    PutDmFiles();
    struct Case {
        // Whether the font and the symbol library are available at all; fontEmpty and libraryEmpty
        // below cover files that are there but draw nothing.
        bool font;
        bool library;
        bool strokeAnnotations;
        bool strokeSymbols;
        bool selectFiles;
        std::string message;  // empty: the dialog closes with OK
        bool fontEmpty = false;     // available, but without a glyph that draws
        bool libraryEmpty = false;  // available, but without a symbol that draws
        bool styled = false;        // the options ask for the styled drawing
    };
    const std::string blocksOrStrokes = "地図記号はブロックか線形状のどちらか一方にしてください";
    const std::string textOrStrokes = "注記は一つの文字列か線形状のどちらか一方にしてください";
    const std::string noBlockLibrary =
        "地図記号のブロックを作るファイル（" + InFull(dir(), "Def") + " の dmstidx.bin、dmhcode.bin、dmstrok.bin）がありません";
    // A file is required only by a choice that uses it. Missing font and library pass when nothing
    // is drawn as strokes, yet the styled drawing needs the library even then, for its blocks.
    // With both files missing and no file selected, the selection is reported, so that check comes
    // before the stroke checks. The trailing values are fontEmpty, libraryEmpty and styled, in
    // that order.
    const Case cases[] = {
        {false, true, true, false, true, NoKanjiFont(dir())},
        {true, true, true, false, true, EmptyKanjiFont(dir()), true},
        {true, true, false, true, true, EmptySymbolLibrary(dir()), false, true},
        {true, true, false, false, true, {}, true, true},  // not needed without strokes
        {true, false, false, true, true, NoSymbolLibrary(dir())},
        {false, false, true, true, true, NoKanjiFont(dir()) + "\n\n" + NoSymbolLibrary(dir())},  // both, the font first
        {false, false, true, true, false, kNothingSelected},  // after the existing checks
        {false, false, false, false, true, {}},  // not needed without strokes
        {true, true, true, true, true, {}},
        {false, true, false, false, true, {}, false, false, true},  // no font needed
        {true, false, false, false, true, noBlockLibrary, false, false, true},
        {true, true, false, true, true, blocksOrStrokes, false, false, true},
        {true, true, true, false, true, textOrStrokes, false, false, true},
    };
    for (const Case& c : cases) {
        // The doubles keep their state between rows, so they are reset first and then set to what
        // this row asks for.
        ResetDoubles();
        // Declared outside the call because the dialog holds a pointer to it while it runs.
        OutputChoices choices;
        choices.styled = c.styled;
        StrokeCalls().fontAvailable = c.font;
        StrokeCalls().libraryAvailable = c.library;
        StrokeCalls().fontEmpty = c.fontEmpty;
        StrokeCalls().libraryEmpty = c.libraryEmpty;
        const std::size_t before = messages().size();
        bool stayedOpen = false;
        const int result = Run(1, [&](ui::Dialog& d) {
            Click(d, kIdShowFiles);
            if (c.selectFiles) Click(d, kIdSelectAll);
            // Strokes are clicked only where wanted, because a new dialog opens with text and
            // point symbols checked. The row that stores both strokes is followed by a styled row
            // that must pass without them.
            if (c.strokeAnnotations) Click(d, kIdAnnotationStrokes);
            if (c.strokeSymbols) Click(d, kIdSymbolStrokes);
            Click(d, kIdSettingOk);
            stayedOpen = d.IsWindowVisible();
            if (stayedOpen) Click(d, ui::kIdCancel);
        }, &choices);
        if (c.message.empty()) {
            EXPECT_EQ(result, ui::kIdOk);
            EXPECT_EQ(messages().size(), before);
        } else {
            EXPECT_TRUE(stayedOpen) << c.message;
            EXPECT_EQ(result, ui::kIdCancel);
            // Guards the next line: without a new message, back() would compare the text left by
            // an earlier row.
            ASSERT_GT(messages().size(), before);
            EXPECT_EQ(messages().back(), c.message);
        }
    }
}

// What the run cannot start without is refused at OK, naming the folder or
// file in full, and the dialog stays open; the extension's dot is refused
// as soon as the files are listed.
TEST_F(SettingDlgTest, OkRefusesWhatTheRunCannotStartWithout) {
    PutDmFiles();
    struct Case {
        const char* what;
        // Takes away or spoils one thing just before the dialog opens; all the rest is in order,
        // so only that one may be reported.
        std::function<void()> prepare;
        std::string message;
    };
    // In the last row the template file exists, but the double reports a problem with it, and the
    // dialog has to quote that reason in its message. The first row relies on DXF being empty,
    // since remove does not delete a folder with contents.
    const Case cases[] = {
        {"no DXF folder", [this] { std::filesystem::remove(dir() / "DXF"); },
         "フォルダ " + InFull(dir(), "DXF") + " がありません"},
        {"no template", [this] { std::filesystem::remove(dir() / "Def" / "dxfhdr.txt"); },
         "ＤＸＦのテンプレート " + InFull(dir(), "Def/dxfhdr.txt") + " がありません"},
        {"an unusable template", [] { StrokeCalls().templateProblem = "it does not end with 0 SECTION / 2 ENTITIES"; },
         "ＤＸＦのテンプレート " + InFull(dir(), "Def/dxfhdr.txt") +
             " からは読めるＤＸＦが作れません（it does not end with 0 SECTION / 2 ENTITIES）"},
    };
    for (const Case& c : cases) {
        ResetDoubles();
        // Puts back what an earlier row removed: the first row deletes the DXF folder, the second
        // the template. Creating a folder that exists does nothing, so this suits every row. It
        // has to come before prepare.
        std::filesystem::create_directories(dir() / "DXF");
        PutFile("Def/dxfhdr.txt", "x");
        c.prepare();
        const std::size_t before = messages().size();
        bool stayedOpen = false;
        const int result = Run(1, [&](ui::Dialog& d) {
            Click(d, kIdShowFiles);
            Click(d, kIdSelectAll);
            Click(d, kIdSettingOk);
            stayedOpen = d.IsWindowVisible();
            if (stayedOpen) Click(d, ui::kIdCancel);
        });
        EXPECT_TRUE(stayedOpen) << c.what;
        EXPECT_EQ(result, ui::kIdCancel) << c.what;
        EXPECT_EQ(Since(messages(), before), Texts({c.message})) << c.what;
    }
    // Clears the template problem left by the last row before the dialog is opened once more.
    ResetDoubles();
    const std::size_t before = messages().size();
    Run(1, [&](ui::Dialog& d) {
        // Refused by the listing itself, without waiting for OK; the list stays empty.
        Type(d, kIdExtension, "S.HI");
        Click(d, kIdShowFiles);
        EXPECT_TRUE(ListEntries(d, kIdFileList).empty());
        Click(d, ui::kIdCancel);
    });
    EXPECT_EQ(Since(messages(), before), Texts({std::string("拡張子に . や / や \\ は使えません")}));
}

// The flags stand at the list positions: clicks on entries 0 and 2 give {1, 0, 1}. D4.DM is not
// listed and so has no flag.
TEST_F(SettingDlgTest, SelectionFlagsFollowTheFileList) {
    PutDmFiles();
    struct Case {
        std::function<void(ui::Dialog&)> select;
        std::vector<int> flags;
    };
    const Case cases[] = {
        {[](ui::Dialog& d) { Click(d, kIdSelectAll); }, {1, 1, 1}},
        {[](ui::Dialog& d) {
             ClickEntry(d, kIdFileList, 0);
             ClickEntry(d, kIdFileList, 2);
         },
         {1, 0, 1}},
        {[](ui::Dialog& d) {
             Click(d, kIdSelectAll);
             ClickEntry(d, kIdFileList, 0);  // a click toggles
         },
         {0, 1, 1}},
    };
    for (const Case& c : cases) {
        const int result = Run(2, [&](ui::Dialog& d) {
            // Each pass lists anew and has to start with nothing selected. The first pass leaves
            // {1, 1, 1}, and the second would not get its {1, 0, 1} if those flags survived.
            Click(d, kIdShowFiles);
            EXPECT_EQ(ListEntries(d, kIdFileList), Texts({"A1.SHI", "B2.SHI", "C3.SHI"}));
            c.select(d);
            Click(d, kIdSettingOk);
        });
        EXPECT_EQ(result, ui::kIdOk);
        EXPECT_EQ(Flags(), c.flags);
    }
    // Three accepted OKs in mode 2: no message at all, and the options for real length.
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(run_.options.scaleDenominator, 0.0);
    EXPECT_EQ(run_.options.outputScaling, 0);
}

// When no entry is selected, OK stores 0 and not the old code: a stored 5 opens with selection -1
// and, without a click, becomes 0. With a click on entry 1 it becomes 1.
TEST_F(SettingDlgTest, KanjiCodeStoredAtOk) {
    PutDmFiles();
    struct Case {
        int stored;
        int click;  // list entry to click, -1 for none
        int selectedAtOpen;
        int expected;
    };
    const Case cases[] = {
        {0, 1, 0, 1},   // "シフトＪＩＳ"
        {1, 0, 1, 0},   // "ＪＩＳ"
        {5, -1, -1, 0}, // a stored code outside the list selects nothing
        {5, 1, -1, 1},
        {-1, -1, -1, 0},
    };
    // Listing and selecting the files is needed in every row only so that OK is accepted and the
    // dialog closes.
    for (const Case& c : cases) {
        SetInputSettings(run_.options, static_cast<std::int16_t>(c.stored), "SHI");
        Run(1, [&](ui::Dialog& d) {
            EXPECT_EQ(d.ListGetCurSel(kIdKanjiCodeList), c.selectedAtOpen) << "stored " << c.stored;
            if (c.click >= 0) ClickEntry(d, kIdKanjiCodeList, c.click);
            Click(d, kIdShowFiles);
            Click(d, kIdSelectAll);
            Click(d, kIdSettingOk);
        });
        EXPECT_EQ(KanjiCode(), c.expected) << "stored " << c.stored << " clicked " << c.click;
    }
}

// A folder of 10,000 DM files lists in under a second, and OK with all of
// them selected passes in under half a second (the notice comes right
// after it).
TEST_F(SettingDlgTest, TenThousandFilesListAndPassOkAtOnce) {
    constexpr int kFiles = 10000;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        // Five digits give every name the same length, from S00000.SHI to S09999.SHI.
        std::snprintf(name, sizeof name, "DM/S%05d.SHI", i);
        PutFile(name, "");
    }
    double listingSeconds = 0;
    double okSeconds = 0;
    const int result = Run(1, [&](ui::Dialog& d) {
        // A steady clock cannot be set back or forward, so the differences are real durations. The
        // times are taken around the clicks and count on a click returning only when its work is
        // done.
        const auto start = std::chrono::steady_clock::now();
        Click(d, kIdShowFiles);
        const auto listed = std::chrono::steady_clock::now();
        // Selecting lies between the two measured spans and counts in neither.
        Click(d, kIdSelectAll);
        const auto selected = std::chrono::steady_clock::now();
        Click(d, kIdSettingOk);
        const auto passed = std::chrono::steady_clock::now();
        listingSeconds = std::chrono::duration<double>(listed - start).count();
        okSeconds = std::chrono::duration<double>(passed - selected).count();
        EXPECT_EQ(d.ListGetCount(kIdFileList), kFiles);
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_LT(listingSeconds, 1.0);
    EXPECT_LT(okSeconds, 0.5);
    EXPECT_EQ(Flags(), std::vector<int>(kFiles, 1));
    // Printed on success too, so that a slow drift towards the limits can be seen.
    std::printf("listing %d files: %.3f s; OK with all selected: %.3f s\n", kFiles, listingSeconds, okSeconds);
}

TEST_F(SettingDlgTest, FileDisplayMessages) {
    PutDmFiles();
    Run(1, [&](ui::Dialog& d) {
        // Before any listing both buttons have nothing to act on, and each gives its own message.
        Click(d, kIdSelectAll);
        Click(d, kIdClearAll);
        EXPECT_EQ(messages(), Texts({kNothingListed, kNothingListed}));

        Type(d, kIdExtension, "");
        Click(d, kIdShowFiles);
        EXPECT_EQ(messages().back(), kNoExtension);

        Type(d, kIdExtension, "SHI");
        Click(d, kIdShowFiles);
        // A search without a match empties the table but leaves the three old entries on show, so
        // the list box and the table differ until the next successful listing.
        Type(d, kIdExtension, "XYZ");
        Click(d, kIdShowFiles);
        EXPECT_EQ(messages().back(), kNoDmFiles + "\n\nフォルダ " + InFull(dir(), "DM") + " に拡張子 XYZ のファイルがありません");
        EXPECT_EQ(ListEntries(d, kIdFileList).size(), 3) << "the list keeps what it showed";
        // The failed listing emptied the table: nothing can be selected now.
        Click(d, kIdSelectAll);
        EXPECT_EQ(messages().back(), kNothingListed);

        Type(d, kIdExtension, "dm");  // the search ignores case
        Click(d, kIdShowFiles);
        EXPECT_EQ(ListEntries(d, kIdFileList), Texts({"D4.DM"}));
        Click(d, ui::kIdCancel);
    });
    // Two from the buttons, then one each for the empty extension, the search for XYZ and the
    // selection after it. The successful listings add none.
    EXPECT_EQ(messages().size(), 5);
}

// The two files differ only in the eighth character of the extension. Cutting ABCDEFGH to seven
// would list the wrong file, and matching by prefix would list both for ABCDEFG.
TEST_F(SettingDlgTest, ExtensionLongerThanSevenCharactersIsRefused) {
    PutFile("DM/A1.ABCDEFG", "x");
    PutFile("DM/A1.ABCDEFGH", "x");
    const int result = Run(1, [&](ui::Dialog& d) {
        Type(d, kIdExtension, "ABCDEFGH");
        Click(d, kIdShowFiles);
        EXPECT_EQ(messages().back(), kExtensionTooLong);
        EXPECT_TRUE(ListEntries(d, kIdFileList).empty());

        Type(d, kIdExtension, "ABCDEFG");
        Click(d, kIdShowFiles);
        EXPECT_EQ(ListEntries(d, kIdFileList), Texts({"A1.ABCDEFG"}));
        Click(d, kIdSelectAll);

        // OK checks the text now in the box, not the extension that was listed, so the valid
        // selection does not help.
        Type(d, kIdExtension, "ABCDEFGH");
        Click(d, kIdSettingOk);
        EXPECT_EQ(messages().back(), kExtensionTooLong);
        EXPECT_TRUE(d.IsWindowVisible());
        EXPECT_EQ(run_.options.annotationStyle, kUntouched) << "nothing stored";
        EXPECT_EQ(Extension(), "SHI");

        // The refused OK left list and selection alone: with the extension corrected, OK passes
        // without a new listing.
        Type(d, kIdExtension, "ABCDEFG");
        Click(d, kIdSettingOk);
    });
    EXPECT_EQ(result, ui::kIdOk);
    EXPECT_EQ(Extension(), "ABCDEFG");
    // One refusal at the listing and one at OK.
    EXPECT_EQ(messages().size(), 2);
}

TEST_F(SettingDlgTest, KeyboardEndsTheDialog) {
    // Enter in the extension box presses OK; Escape and the close button cancel.
    PutDmFiles();
    EXPECT_EQ(Run(1,
                  [](ui::Dialog& d) {
                      Click(d, kIdShowFiles);
                      Click(d, kIdSelectAll);
                      // The focus has to be in the edit box; with a button focused, Enter could
                      // press that button.
                      Focus(d, kIdExtension);
                      PressKey(d, Key::Return);
                  }),
              ui::kIdOk);
    // Cancelling needs neither a listing nor a selection, and gives no message.
    EXPECT_EQ(Run(1, [](ui::Dialog& d) { PressKey(d, Key::Escape); }), ui::kIdCancel);
    EXPECT_EQ(Run(1, [](ui::Dialog& d) { CloseWindow(d); }), ui::kIdCancel);
    EXPECT_TRUE(messages().empty());
}

}  // namespace
}  // namespace kelvorin::test
