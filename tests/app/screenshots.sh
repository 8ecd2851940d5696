#!/bin/bash
# Takes the screenshots of the dialogs and the end messages in docs/images
# (dialog-mode.png, dialog-settings.png, dialog-options.png,
# dialog-progress.png, dialog-end-cancelled.png, dialog-end.png,
# dialog-failures.png, dialog-end-failures.png) from the running program: starts a virtual X display with a window manager,
# drives kelvorin with mouse clicks and key presses and captures the screen.
#
#   tests/app/screenshots.sh [build-dir [dpi]]      (default: build 96)
#
# Needs xvfb, openbox, xdotool and imagemagick (apt-get install xvfb openbox
# xdotool imagemagick). Positions are given in dialog units and converted
# with the window's size in pixels over its size in dialog units. At another
# DPI than 96 (the fonts' resolution, QT_FONT_DPI) the pictures go to
# <build-dir>/screenshots-<dpi>dpi instead, on a screen of 1920 x 1080, to
# look for clipped text.
set -eu
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${1:-build}
DPI=${2:-96}
case "$BUILD" in /*) ;; *) BUILD="$ROOT/$BUILD" ;; esac
SCREEN=1024x768
OUT="$ROOT/docs/images"
if [ "$DPI" != 96 ]; then
  SCREEN=1920x1080
  OUT="$BUILD/screenshots-${DPI}dpi"
  export QT_FONT_DPI=$DPI
fi

if [ -z "${KELVORIN_SCREENSHOT_DISPLAY:-}" ]; then
  export KELVORIN_SCREENSHOT_DISPLAY=1
  exec xvfb-run -a -s "-screen 0 ${SCREEN}x24" "$0" "$BUILD" "$DPI"
fi

BIN="$BUILD/src/app/kelvorin"
EX="$ROOT/examples"
mkdir -p "$OUT"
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
# click WINDOW WIDTH_DU HEIGHT_DU X Y: a click at a point given in dialog
# units, scaled by the window's size in pixels over its size in units
click() {
  local geometry w h
  geometry=$(xdotool getwindowgeometry --shell "$1")
  w=$(echo "$geometry" | sed -n 's/^WIDTH=//p')
  h=$(echo "$geometry" | sed -n 's/^HEIGHT=//p')
  xdotool mousemove --window "$1" $(($4 * w / $2)) $(($5 * h / $3)) click 1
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
  # The windows of the program's last start are gone first, so that they
  # are not taken for this one's.
  while xdotool search --onlyvisible --name '^Kelvorin$' >/dev/null 2>&1; do sleep 0.2; done
  local dir=$1
  shift
  (cd "$dir" && exec "$@" "$BIN") &
  app=$!
  mode=$(find_window '^Kelvorin$')
  sleep 1
  click "$mode" 262 172 55 157        # OK
  setting=$(find_window 'ＤＸＦ変換の設定')
  sleep 1
  click "$setting" 169 426 45 182     # ファイル表示
  click "$setting" 169 426 93 182     # 全選択
  click "$setting" 169 426 39 415     # OK: the batch starts
}
# close_box BOX: Escape, which is OK for a message and No for the question
close_box() {
  xdotool windowactivate --sync "$1" 2>/dev/null || true
  xdotool key Escape
  sleep 1
}
# next_box [NAME]: waits for the program's next message box (sets box) and
# takes it as NAME where given
next_box() {
  box=$(message_box "$mode")
  sleep 0.5
  if [ -n "${1:-}" ]; then shot "$1"; fi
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
click "$mode" 262 172 30 114        # 10104
shot dialog-mode
click "$mode" 262 172 55 157        # OK
setting=$(find_window 'ＤＸＦ変換の設定')
sleep 1
click "$setting" 169 426 45 182     # ファイル表示
click "$setting" 169 426 93 182     # 全選択
click "$setting" 169 426 44 347     # 縮尺指定図面
click "$setting" 169 426 104 362    # scale box
xdotool type --delay 50 2500
sleep 0.5
shot dialog-settings
click "$setting" 169 426 80 393     # 出力の詳細設定…
options=$(find_window '出力の詳細設定')
sleep 1
click "$options" 200 242 22 108     # コードページを宣言する
click "$options" 200 242 22 136     # CAD 向けの書式
click "$options" 200 242 22 150     # 高さ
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
click "$notice" 221 86 110 71      # Cancel
next_box
close_box "$box"                   # the list of what was not converted
next_box dialog-end-cancelled
close_box "$box"
wait $app || true

# A clean run of the sample sheets: the end message.
working "$WORK/c"
cp "$EX"/DM/*.SHI "$WORK/c/DM/"
convert_all "$WORK/c"
next_box dialog-end
close_box "$box"
wait $app || true

# A run with a failure (a DM file with no header records beside the
# samples): the list of what did not convert, then the end message.
working "$WORK/d"
cp "$EX"/DM/*.SHI "$WORK/d/DM/"
printf 'not a DM file\r\n' > "$WORK/d/DM/09LD350.SHI"
convert_all "$WORK/d"
next_box dialog-failures
close_box "$box"
next_box dialog-end-failures
close_box "$box"
wait $app || true
kill $wm
echo "screenshots written to $OUT"
