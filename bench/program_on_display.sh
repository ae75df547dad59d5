# Sourced by the benchmarks that start the program in its windows: takes the
# program's path from the first argument into $program, and runs the calling
# script again on a virtual X server when there is no display.
program=$(realpath "${1:?usage: $(basename "$0") PROGRAM}")
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$program"
fi
# The browser engine runs as root only without its sandbox.
[ "$(id -u)" = 0 ] && export QTWEBENGINE_DISABLE_SANDBOX=1
export QT_QPA_PLATFORM=xcb
