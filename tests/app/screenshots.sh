#!/bin/bash
# Takes the screenshots of the dialogs and the end messages in docs/images
# from the running program: starts a virtual X display with a window manager,
# drives kelvorin with mouse clicks and key presses and captures the screen.
#
#   tests/app/screenshots.sh [build-dir]      (default: build)
#
# Needs xvfb, openbox, xdotool and imagemagick (apt-get install xvfb openbox
# xdotool imagemagick). Positions are given in dialog units and converted with
# the base units of the dialog font IPAPGothic 9 pt (7 x 13 pixels).
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac

if [ -z "${KELVORIN_SCREENSHOT_DISPLAY:-}" ]; then
  export KELVORIN_SCREENSHOT_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$BUILD"
fi

BIN="$BUILD/src/app/kelvorin"
EX="$ROOT/examples"
OUT="$ROOT/docs/images"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

openbox >/dev/null 2>&1 &
wm=$!
sleep 1

# shot NAME: the whole screen, trimmed to the windows on it (frames included)
shot() {
  import -window root "$WORK/full.png"
  convert "$WORK/full.png" -bordercolor black -border 1 -trim +repage "$OUT/$1.png"
}
# click WINDOW X Y: a click at a point of the window given in dialog units
click() {
  xdotool mousemove --window "$1" $(($2 * 7 / 4)) $(($3 * 13 / 8)) click 1
  sleep 0.3
}
# working DIR: a working directory with the support files
working() {
  mkdir -p "$1/DM" "$1/DXF" "$1/Def"
  cp "$ROOT"/data/Def/* "$1/Def/"
}
find_window() { xdotool search --sync --onlyvisible --name "$1" | head -1; }
# convert_all DIR [PREFIX...]: starts the program in DIR (through PREFIX),
# mode 1, every file listed and selected, OK; sets app and mode
convert_all() {
  local dir=$1
  shift
  (cd "$dir" && exec "$@" "$BIN") &
  app=$!
  mode=$(find_window '^Kelvorin$')
  sleep 1
  click "$mode" 55 157        # OK
  setting=$(find_window 'ＤＸＦ変換の設定')
  sleep 1
  click "$setting" 45 182     # ファイル表示
  click "$setting" 93 182     # 全選択
  click "$setting" 39 415     # OK: the batch starts
}
# close_box BOX: Escape, which is OK for a message and No for the question
close_box() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool key Escape
  sleep 1
}
# message_box MAIN: the message box of the program (its caption is the
# program's name, as the mode dialog's is), once it is up
message_box() {
  for _ in $(seq 1 600); do
    for w in $(xdotool search --onlyvisible --name '^Kelvorin$' 2>/dev/null); do
      if [ "$w" != "$1" ]; then echo "$w"; return; fi
    done
    sleep 0.1
  done
}

# The mode dialog with the third mode, then the settings dialog of that mode
# with the sample sheets listed and selected and a scale typed in; Escape.
working "$WORK/a"
cp "$EX"/DM/*.SHI "$WORK/a/DM/"
(cd "$WORK/a" && exec "$BIN") &
app=$!
mode=$(find_window '^Kelvorin$')
sleep 1
click "$mode" 30 114        # 10104
shot dialog-mode
click "$mode" 55 157        # OK
setting=$(find_window 'ＤＸＦ変換の設定')
sleep 1
click "$setting" 45 182     # ファイル表示
click "$setting" 93 182     # 全選択
click "$setting" 44 347     # 縮尺指定図面
click "$setting" 104 362    # scale box
xdotool type --delay 50 2500
sleep 0.5
shot dialog-settings
click "$setting" 80 393     # 出力の詳細設定…
options=$(find_window '出力の詳細設定')
sleep 1
click "$options" 22 108     # コードページを宣言する
click "$options" 22 136     # CAD 向けの書式
click "$options" 22 150     # 高さ
sleep 0.5
shot dialog-options
xdotool key Escape
sleep 0.5
xdotool key Escape
wait $app || true

# The notice during a batch long enough to be seen: 5000 copies of the
# sheets, converted on one processor.
working "$WORK/b"
i=0
for n in $(seq 1 5000); do
  for f in "$EX"/DM/*.SHI; do
    i=$((i + 1))
    cp "$f" "$WORK/b/DM/$(printf 'S%04d.SHI' $i)"
  done
done
convert_all "$WORK/b" taskset -c 0
# The notice is captured once it is mapped and has painted its sheet line
# and bar, and only while the batch still runs: a capture after the run has
# ended shows an empty screen.
find_window '処理中ダイアログ' >/dev/null
sleep 0.5
shot dialog-progress
if [ -z "$(xdotool search --onlyvisible --name '処理中ダイアログ' 2>/dev/null)" ]; then
  echo "the batch may have ended before the notice was captured: look at dialog-progress.png" >&2
fi
# Cancel: the list of what was not converted, then the end message.
notice=$(find_window '処理中ダイアログ')
click "$notice" 110 71      # Cancel
box=$(message_box "$mode")
sleep 0.5
close_box "$box"                   # the list of what was not converted
box=$(message_box "$mode")
sleep 0.5
shot dialog-end-cancelled
close_box "$box"
wait $app || true

# A clean run of the sample sheets: the end message.
working "$WORK/c"
cp "$EX"/DM/*.SHI "$WORK/c/DM/"
convert_all "$WORK/c"
box=$(message_box "$mode")
sleep 0.5
shot dialog-end
close_box "$box"
wait $app || true
kill $wm
echo "screenshots written to $OUT"
