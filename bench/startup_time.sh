#!/usr/bin/env bash
# Start-up time to a ready main window: from the program's start until it
# logs that the station is ready, on a blank page so that no network counts.
# Prints the median of five starts as one "name: value" line.
set -euo pipefail
source "$(dirname "$0")/program_on_display.sh"

times=()
for _ in 1 2 3 4 5; do
  station=$(mktemp -d)
  printf '%s\r\n' '[Kamera]' 'Addr=about:blank' > "$station/vorlinex.ini"
  log="$station/stderr.log"
  : > "$log"
  begin=$(date +%s%N)
  "$program" --station "$station" 2> "$log" &
  pid=$!
  until grep -q 'Station bereit' "$log"; do
    kill -0 "$pid" 2>/dev/null || { echo "startup_time: the station ended before it was ready" >&2; cat "$log" >&2; exit 1; }
    sleep 0.01
  done
  end=$(date +%s%N)
  times+=($(( (end - begin) / 1000000 )))
  kill -TERM "$pid"
  wait "$pid" || true
  rm -rf "$station"
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "startup_to_ready_ms: ${sorted[2]}"
