# A private desktop session for tests: Xvfb with openbox, a D-Bus session bus and a PulseAudio
# server with two null sinks. Sourced by test.sh and the benchmark scripts.
session_dir=""
session_pids=()

start_session() {
  session_dir=$(mktemp -d /tmp/nuvra-session.XXXXXX)
  export XDG_RUNTIME_DIR="$session_dir/run"
  mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

  # Display and window manager (placement tests need one).
  local n=$(( 90 + RANDOM % 400 ))
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  Xvfb ":$n" -screen 0 1920x1080x24 -nolisten tcp >"$session_dir/xvfb.log" 2>&1 &
  session_pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 1 100); do [ -e "/tmp/.X11-unix/X$n" ] && break; sleep 0.05; done
  openbox >"$session_dir/openbox.log" 2>&1 &
  session_pids+=($!)

  # Session bus (single instance uses it).
  eval "$(dbus-launch --sh-syntax)"
  session_pids+=("$DBUS_SESSION_BUS_PID")

  # Sound server with two null sinks; as root it needs --system=false and its own runtime folder.
  export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
  export PULSE_STATE_PATH="$session_dir/pulse-state"
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
    --load="module-native-protocol-unix" \
    --load="module-null-sink sink_name=nuvra_a sink_properties=device.description=NuvraA rate=48000" \
    --load="module-null-sink sink_name=nuvra_b sink_properties=device.description=NuvraB rate=44100" \
    --load="module-always-sink" \
    >"$session_dir/pulse.log" 2>&1 &
  session_pids+=($!)
  for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl set-default-sink nuvra_a >/dev/null 2>&1 || true
  export NUVRA_SESSION_DIR="$session_dir"
}

stop_session() {
  local pid
  for pid in "${session_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  # Services the session bus started on demand (the accessibility bus, the document portal)
  # name the session folder on their command line.
  if [ -n "$session_dir" ]; then
    fusermount3 -u "$session_dir/run/doc" 2>/dev/null || fusermount -u "$session_dir/run/doc" 2>/dev/null || true
    pkill -f "$session_dir" 2>/dev/null || true
  fi
  wait 2>/dev/null || true
  [ -n "$session_dir" ] && rm -rf "$session_dir"
}
