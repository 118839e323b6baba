#!/bin/sh
# Draws every screen a player meets into docs/screenshots/ (640x360 PNG), offscreen, each
# from a fresh data folder: the gate, the menu, the settings, each mode's level list, the
# plane screen, a level of each mode in flight, pause, fail, complete, the consent form, an
# ad and the loader. Usage: tools/make_screenshots.sh SKYWARD OUT_DIR
set -eu
SKYWARD=$1
OUT=$2
SIZE=640x360
mkdir -p "$OUT"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# shot NAME SECONDS [PREFS...] -- [OPTIONS...]: a run that ends at SECONDS with a picture.
shot() {
    name=$1 seconds=$2
    shift 2
    data="$work/$name"
    mkdir -p "$data"
    while [ $# -gt 0 ] && [ "$1" != "--" ]; do
        "$SKYWARD" --data-dir "$data" prefs set "$1" "$2" >/dev/null
        shift 2
    done
    [ $# -gt 0 ] && shift
    rc=0
    "$SKYWARD" --headless --render $SIZE --data-dir "$data" --seconds "$seconds" \
        --screenshot "$OUT/$name.png" "$@" >"$data/log.txt" 2>&1 || rc=$?
    # The autopilot ends a run with 0 (won), 3 (failed) or 4 (time ran out in flight).
    case $rc in 0|3|4) ;; *) echo "make screenshots: $name failed ($rc)"; cat "$data/log.txt"; exit 1 ;; esac
    # 256 colours keep a picture of the 3-D world within a few tens of kilobytes; no time
    # stamps, so drawing an unchanged screen again leaves its file as it was.
    if [ -x /usr/bin/convert ]; then
        /usr/bin/convert "$OUT/$name.png" -dither FloydSteinberg -colors 256 -strip -define png:exclude-chunks=date,time "PNG8:$OUT/$name.png"
    fi
}

script() { printf '%b' "$2" >"$work/$1.txt"; echo "$work/$1.txt"; }

# The app-open ad comes 7 s in and holds the gate until the player closes it.
close_ad="8 close-ad\n"
shot gate 4 &
shot ad 8.5 &
shot menu 12.5 -- --script "$(script menu "$close_ad")" &
shot settings 13 -- --script "$(script settings "${close_ad}12.2 click Canvas/MainMenu/SettingsButton\n12.5 click Canvas/SettingPanel/InvertPitch\n")" &
wait
for m in 1 2 3 4; do
    shot "levels_mode$m" 13 -- --script "$(script "levels$m" "${close_ad}12.2 click Canvas/MainMenu/Mode$m\n")" &
done
shot loading 14.6 -- --script "$(script loading "${close_ad}12.2 click Canvas/MainMenu/Mode1\n12.6 click Canvas/LevelSelection1/Play\n")" &
shot planes 1.5 -- --scene PlaneSelection &
wait
shot flight_mode1 14 Mode 0 Level 1 -- --scene AircraftPropeller4Axis --autopilot &
shot flight_mode2 14 Mode 1 Mode2_Level 0 -- --scene AircraftPropeller4Axis --autopilot &
shot flight_mode3 14 Mode 2 Mode3_Level 0 -- --scene AircraftPropeller4Axis --autopilot &
shot flight_mode4 14 Mode 3 Mode4_Level 0 -- --scene AircraftPropeller4Axis --autopilot &
wait
shot pause 8 Mode 0 Level 0 -- --scene AircraftPropeller4Axis --script "$(script pause "7.5 click Canvas/PauseButton\n")" &
shot fail 120 Mode 0 Level 0 -- --scene AircraftPropeller4Axis --crash-test --linger 1.5 &
shot complete 120 Mode 0 Level 0 -- --scene AircraftPropeller4Axis --autopilot --linger 3.5 &
printf '{"geography": "EEA"}' >"$work/eea.json"
shot consent 3 -- --consent-profile "$work/eea.json" &
wait
echo "make screenshots: wrote the gallery (18 pictures) to $OUT"
