/*
 * Scans the arguments from left to right and turns the first help switch or unknown option into
 * startup text and an exit status. A plain argument, such as the working folder, is passed over
 * without being checked or stored. The display is asked about only after the whole scan, so help
 * and option errors need no screen.
 */
#include "app/StartOptions.h"

#include <string_view>

#include "platform/Console.h"

namespace kelvorin {

namespace {

bool IsHelp(std::string_view argument) {
    return argument == "--help" || argument == "-h" || platform::IsSystemHelpSwitch(argument);
}

}  // namespace

std::string ProgramUsage() {
    return "使い方: kelvorin [作業フォルダ]\n"
           "\n"
           "ＤＭ標準ファイルをＤＸＦに変換します。作業フォルダ（省略すると今のフォルダ）の\n"
           "DM フォルダのファイルを読み、DXF フォルダに書きます。Def フォルダには dxfhdr.txt と\n"
           "線形状のファイルを置きます。変換の方法は画面で選びます。\n"
           "\n"
           "  --help, -h   この説明を表示して終わります\n"
           "\n"
           "終了状態: 0 選んだファイルをすべて変換した、1 変換できなかったファイルがある・中止した、\n"
           "2 始められなかった（作業フォルダがない、画面がない）\n"
           "画面なしで変換するには kelvorin-convert を使います（kelvorin-convert --help）。\n";
}

int HandleStartOptions(int argc, char** argv) {
    // The first match decides: "--help --foo" returns 0, while "--foo --help" returns 2.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
        const std::string_view argument(argv[i]);
        if (IsHelp(argument)) {
            platform::WriteStartupText(ProgramUsage(), false);
            return 0;
        }
        // The size test keeps front() off an empty argument and lets a lone "-" pass as a plain
        // argument.
        if (argument.size() > 1 && argument.front() == '-') {
            platform::WriteStartupText("kelvorin: 知らないオプションです: " + std::string(argument) + "\n\n" + ProgramUsage(),
                                       true);
            return 2;
        }
    }
    if (!platform::DisplayAvailable()) {
        platform::WriteStartupText(
            "kelvorin: 画面（ディスプレイ）がないため始められません。画面なしで変換するには kelvorin-convert を使います\n",
            true);
        return 2;
    }
    return kGoOnToDialogs;
}

}  // namespace kelvorin
