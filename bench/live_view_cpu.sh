#!/usr/bin/env bash
# The live view's cost: the station showing the simulated device's 640x480 at
# 25 frames per second, idle, against ffplay showing a test source of the same
# size and rate on the same X server. Whole-process CPU of all threads over the
# same span; prints their ratio as one "name: value" line.
set -euo pipefail
source "$(dirname "$0")/program_on_display.sh"
settle=6
span=10

# CPU ticks (user and system, all threads) of a process.
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# Ticks a running process uses over the span, after it settled.
measure() {
  sleep "$settle"
  kill -0 "$1" || { echo "live_view_cpu: the measured program ended early" >&2; exit 1; }
  local before
  before=$(ticks "$1")
  sleep "$span"
  echo $(( $(ticks "$1") - before ))
}

station=$(mktemp -d)
trap 'rm -rf "$station"' EXIT
# The settings file is Latin-1: "Gerät" is written byte for byte.
printf '%s\r\n' '[Kamera]' 'Addr=about:blank' '[Program]' 'Hide=0' '[Capture]' $'Ger\xe4t=1' \
  '[Video]' $'Ger\xe4t=0' 'Format=0' > "$station/vorlinex.ini"
VORLINEX_SIMULATED_VIDEO=1 "$program" --station "$station" 2> "$station/stderr.log" &
pid=$!
station_ticks=$(measure "$pid")
kill -TERM "$pid"
wait "$pid" || true

ffplay -loglevel error -f lavfi -i testsrc=size=640x480:rate=25 &
pid=$!
player_ticks=$(measure "$pid")
kill -TERM "$pid"
wait "$pid" || true

LC_ALL=C awk -v s="$station_ticks" -v p="$player_ticks" 'BEGIN { printf "live_view_cpu_vs_ffplay: %.2f\n", s / p }'
