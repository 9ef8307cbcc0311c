# Sourced by the end-to-end screen tests: a private home and runtime folder under the test's scratch
# folder, and an Xvfb server at the device's screen size (800x480) on a free display.
#   needs_tools TOOL...        exits 77 (skipped) unless every tool is installed
#   private_session SCRATCH    fresh SCRATCH with home, runtime (0700) and docs; exports HOME and XDG_*
#   start_xvfb SCRATCH         starts the server, exports DISPLAY; stopped with the program on exit
# Callers set program_pid to the program they start, so that the exit trap stops it too.

needs_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null; then
      echo "skipped: $tool is not installed (package xvfb, x11-apps or x11-utils)"
      exit 77
    fi
  done
}

private_session() {
  local scratch=$1
  rm -rf "$scratch"
  mkdir -p "$scratch/home/.config" "$scratch/runtime" "$scratch/docs"
  chmod 700 "$scratch/runtime"
  export HOME=$scratch/home XDG_CONFIG_HOME=$scratch/home/.config XDG_RUNTIME_DIR=$scratch/runtime
  export LC_ALL=C.UTF-8
  unset DBUS_SESSION_BUS_ADDRESS
}

server_pid=
program_pid=
stop_session() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
}

# Xvfb picks a free display and writes its number to the descriptor it is given.
start_xvfb() {
  local scratch=$1
  trap stop_session EXIT
  exec 3> "$scratch/display"
  Xvfb -displayfd 3 -screen 0 800x480x24 -nolisten tcp > "$scratch/xvfb.log" 2>&1 &
  server_pid=$!
  exec 3>&-
  for _ in $(seq 100); do
    [ -s "$scratch/display" ] && break
    sleep 0.1
  done
  export DISPLAY=:$(head -n1 "$scratch/display")
  # The programs draw without OpenGL. Qt's probe of the server's GL loads the software renderer and
  # unloads it still holding a buffer, which the leak checker reports from an unknown module.
  export QT_XCB_GL_INTEGRATION=none
}
