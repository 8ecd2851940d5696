#!/bin/bash
# Takes the screenshots of the dialogs and end messages of the Windows program
# in docs/images (dialog-mode-windows.png, dialog-settings-windows.png,
# dialog-options-windows.png, dialog-progress-windows.png,
# dialog-end-cancelled-windows.png, dialog-end-windows.png): kelvorin.exe of the Windows build under
# Wine on a virtual X display with a window manager, driven with mouse clicks,
# with a Wine prefix of its own and the ANSI code page 932. The dialog font
# "ＭＳ Ｐゴシック" is replaced by IPAPGothic, as Windows replaces a face it lacks.
#
#   tests/app/screenshots-wine.sh [windows-build-dir]   (default: build/windows)
#
# Needs wine, xvfb, openbox, xdotool, imagemagick and fonts-ipafont-gothic.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build/windows}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac

if [ -z "${KELVORIN_SCREENSHOT_DISPLAY:-}" ]; then
  export KELVORIN_SCREENSHOT_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$BUILD"
fi

EXE="$BUILD/src/app/kelvorin.exe"
EX="$ROOT/examples"
OUT="$ROOT/docs/images"
WORK=$(mktemp -d)
export WINEPREFIX="$WORK/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8
unset LC_ALL
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d 'IPAPGothic' /f >/dev/null 2>&1

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

shot() {
  import -window root "$WORK/full.png"
  convert "$WORK/full.png" -bordercolor black -border 1 -trim +repage "$OUT/$1.png"
}
# click WINDOW WIDTH_DU HEIGHT_DU X Y: a click at a point given in dialog
# units, scaled by the window's client size in pixels over its size in units
click() {
  local geometry w h
  geometry=$(xdotool getwindowgeometry --shell "$1")
  w=$(echo "$geometry" | sed -n 's/^WIDTH=//p')
  h=$(echo "$geometry" | sed -n 's/^HEIGHT=//p')
  xdotool mousemove --window "$1" $(($4 * w / $2)) $(($5 * h / $3)) click 1
  sleep 0.4
}
working() {
  mkdir -p "$1/DM" "$1/DXF" "$1/Def"
  cp "$ROOT"/data/Def/*.txt "$ROOT"/data/Def/*.bin "$1/Def/"
}
find_window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
# message_box MAIN: the program's message box (its caption is the program's
# name, as the mode dialog's is), once it is up
message_box() {
  for _ in $(seq 1 600); do
    for w in $(xdotool search --onlyvisible --name '^Kelvorin$' 2>/dev/null); do
      if [ "$w" != "$1" ]; then echo "$w"; return; fi
    done
    sleep 0.1
  done
}
# convert_all DIR: starts the program in DIR, mode 1, every file listed and
# selected, OK; sets app and mode
convert_all() {
  (cd "$1" && exec wine "$EXE") &
  app=$!
  mode=$(find_window '^Kelvorin$')
  sleep 2
  click "$mode" 262 172 55 157        # OK
  setting=$(find_window 'ＤＸＦ変換の設定')
  sleep 2
  click "$setting" 169 426 45 182     # ファイル表示
  click "$setting" 169 426 93 182     # 全選択
  click "$setting" 169 426 39 415     # OK: the batch starts
}
# answer_no BOX: the question's second button
answer_no() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool key Tab Return
  sleep 1
}

# The mode dialog with the third mode, then the settings dialog of that mode
# with the sample sheets listed and selected and a scale typed in; Escape.
working "$WORK/a"
cp "$EX"/DM/*.SHI "$WORK/a/DM/"
(cd "$WORK/a" && exec wine "$EXE") &
app=$!
mode=$(find_window '^Kelvorin$')
sleep 2
click "$mode" 262 172 30 114        # 10104
shot dialog-mode-windows
click "$mode" 262 172 55 157        # OK
setting=$(find_window 'ＤＸＦ変換の設定')
sleep 2
click "$setting" 169 426 45 182     # ファイル表示
click "$setting" 169 426 93 182     # 全選択
click "$setting" 169 426 44 347     # 縮尺指定図面
click "$setting" 169 426 104 362    # scale box
xdotool type --delay 50 2500
sleep 0.5
shot dialog-settings-windows
click "$setting" 169 426 80 393     # 出力の詳細設定…
options=$(find_window '出力の詳細設定')
sleep 2
click "$options" 200 242 22 108     # コードページを宣言する
click "$options" 200 242 22 136     # CAD 向けの書式
click "$options" 200 242 22 150     # 高さ
sleep 0.5
shot dialog-options-windows
xdotool key Escape
sleep 1
xdotool key Escape
wait $app || true

# The notice during a batch long enough to be seen: 5000 copies of the
# sheets, all selected, mode 1; then Cancel and the end message.
working "$WORK/b"
i=0
for n in $(seq 1 5000); do
  for f in "$EX"/DM/*.SHI; do
    i=$((i + 1))
    cp "$f" "$WORK/b/DM/$(printf 'S%05d.SHI' $i)"
  done
done
convert_all "$WORK/b"
# Captured once the notice is mapped and has painted its sheet line and
# bar, while the batch still runs.
find_window '処理中ダイアログ' >/dev/null
sleep 1
shot dialog-progress-windows
if [ -z "$(xdotool search --onlyvisible --name '処理中ダイアログ' 2>/dev/null)" ]; then
  echo "the batch may have ended before the notice was captured: look at dialog-progress-windows.png" >&2
fi
notice=$(find_window '処理中ダイアログ')
click "$notice" 221 86 110 71       # Cancel
box=$(message_box "$mode")
sleep 1
xdotool windowactivate --sync "$box" 2>/dev/null || true
xdotool key Return                  # the list of what was not converted
sleep 1
box=$(message_box "$mode")
sleep 1
shot dialog-end-cancelled-windows
answer_no "$box"
wait $app || true

# A clean run of the sample sheets: the end message.
working "$WORK/c"
cp "$EX"/DM/*.SHI "$WORK/c/DM/"
convert_all "$WORK/c"
box=$(message_box "$mode")
sleep 1
shot dialog-end-windows
answer_no "$box"
wait $app || true

kill $wm
echo "screenshots written to $OUT"
