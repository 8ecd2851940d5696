#!/bin/bash
# Takes the screenshots of the dialogs and end messages of the Windows program
# in docs/images (dialog-mode-windows.png, dialog-settings-windows.png,
# dialog-options-windows.png, dialog-progress-windows.png,
# dialog-end-cancelled-windows.png, dialog-end-windows.png,
# dialog-failures-windows.png, dialog-end-failures-windows.png): kelvorin.exe
# of the Windows build under Wine on a virtual X display with a window
# manager, driven with mouse clicks, with a Wine prefix of its own and the
# ANSI code page 932. The program runs from a folder laid out as the zip
# lays it out (its GIS converter in GIS\ beside it). The dialog font
# "ＭＳ Ｐゴシック" is replaced by IPAPGothic, as Windows replaces a face it lacks.
#
#   tests/app/screenshots-wine.sh [windows-build-dir [dpi]]   (default: build/windows 96)
#
# At another DPI than 96 (the system's text size, as Windows' display
# settings set it) the pictures go to <windows-build-dir>/screenshots-<dpi>dpi
# instead, on a screen of 1920 x 1080, to look for clipped text.
#
# Needs wine, xvfb, openbox, xdotool, imagemagick and fonts-ipafont-gothic.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build/windows}
DPI=${2:-96}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
SCREEN=1024x768
OUT="$ROOT/docs/images"
if [ "$DPI" != 96 ]; then
  SCREEN=1920x1080
  OUT="$BUILD/screenshots-${DPI}dpi"
fi

if [ -z "${KELVORIN_SCREENSHOT_DISPLAY:-}" ]; then
  export KELVORIN_SCREENSHOT_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 ${SCREEN}x24" "$0" "$BUILD" "$DPI"
fi

EX="$ROOT/examples"
mkdir -p "$OUT"
WORK=$(mktemp -d)
# The program as the zip holds it: the GIS converter in GIS\ beside it.
mkdir -p "$WORK/program"
cp "$BUILD/src/app/kelvorin.exe" "$WORK/program/"
if [ -d "$BUILD/src/cli/GIS" ]; then cp -r "$BUILD/src/cli/GIS" "$WORK/program/GIS"; fi
EXE="$WORK/program/kelvorin.exe"
export WINEPREFIX="$WORK/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LANG=ja_JP.UTF-8
unset LC_ALL
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$WORK"' EXIT
wineboot -i >/dev/null 2>&1
wineserver -w
wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v 'ＭＳ Ｐゴシック' /d 'IPAPGothic' /f >/dev/null 2>&1
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$DPI" /f >/dev/null 2>&1
wineserver -w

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
  # The windows of the program's last start are gone first, so that they
  # are not taken for this one's.
  while xdotool search --onlyvisible --name '^Kelvorin$' >/dev/null 2>&1; do sleep 0.2; done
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
# next_box [NAME]: waits for the program's next message box (sets box) and
# takes it as NAME where given
next_box() {
  box=$(message_box "$mode")
  sleep 1
  if [ -n "${1:-}" ]; then shot "$1"; fi
}
# answer_ok BOX: its default button
answer_ok() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool key Return
  sleep 1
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
next_box
answer_ok "$box"                    # the list of what was not converted
next_box dialog-end-cancelled-windows
answer_no "$box"
wait $app || true

# A clean run of the sample sheets: the end message.
working "$WORK/c"
cp "$EX"/DM/*.SHI "$WORK/c/DM/"
convert_all "$WORK/c"
next_box dialog-end-windows
answer_no "$box"
wait $app || true

# A run with a failure (a DM file with no header records beside the
# samples): the list of what did not convert, then the end message.
working "$WORK/d"
cp "$EX"/DM/*.SHI "$WORK/d/DM/"
printf 'not a DM file\r\n' > "$WORK/d/DM/09LD350.SHI"
convert_all "$WORK/d"
next_box dialog-failures-windows
answer_ok "$box"
next_box dialog-end-failures-windows
answer_no "$box"
wait $app || true

kill $wm
echo "screenshots written to $OUT"
