#!/bin/bash
# SIGTERM and SIGINT close the program like its own close command: the settings
# are saved and the exit status is 0, also while a request thread is still held
# by a warning box. Usage: sigterm_test.sh PATH_TO_SKYVISTA
set -u
exe=$1
export QT_QPA_PLATFORM=offscreen
root=$(mktemp -d)
[ -n "${KEEP:-}" ] && echo "work dir: $root"
trap '[ -n "${KEEP:-}" ] || rm -rf "$root"' EXIT
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits until the process catches signal $2 (its handler is installed).
wait_for_handler() {
  local pid=$1 sig=$2 mask
  for _ in $(seq 200); do
    mask=$(awk '/^SigCgt:/ {print $2}' "/proc/$pid/status" 2>/dev/null) || return 1
    [ -n "$mask" ] && (( (0x$mask >> (sig - 1)) & 1 )) && return 0
    sleep 0.05
  done
  return 1
}

# Waits for the process to end, at most $2 seconds; sets status.
wait_exit() {
  local pid=$1 limit=$2
  for _ in $(seq $((limit * 20))); do
    # The child counts as ended once it is a zombie or reaped.
    case $(awk '{print $3}' "/proc/$pid/stat" 2>/dev/null) in
      "" | Z | X)
        wait "$pid"
        status=$?
        return
        ;;
    esac
    sleep 0.05
  done
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  status=timeout
}

first_run=$(printf '[Setup]\r\nServerIp=0.0.0.0\r\nServerPort=30080\r\nAutostart=0\r\n\r\n[Last]\r\nMode=0\r\nAlt=0\r\nAltAct=200\r\nAltAsl=10\r\nAltAgl=1\r\nMinAlt=1000\r\nTilt=60\r\n\r\nX')

# Copied alone into a fresh directory, first run, closed by a signal.
for sig in TERM INT; do
  dir=$root/$sig
  mkdir -p "$dir"
  cp "$exe" "$dir/skyvista"
  (cd / && exec "$dir/skyvista") &
  pid=$!
  num=$(kill -l "$sig")
  wait_for_handler "$pid" "$num" || fail "SIG$sig: handler never installed"
  kill "-$sig" "$pid"
  wait_exit "$pid" 20
  [ "$status" = 0 ] || fail "SIG$sig: exit status $status"
  content="$(cat "$dir/Skyvista.ini" 2>/dev/null; printf X)"
  [ "$content" = "$first_run" ] || fail "SIG$sig: Skyvista.ini is '$content'"
done

# A request held by the warning box of a failed simulator link: the stop times
# out, the close goes on, and the process ends without that thread.
dir=$root/held
mkdir -p "$dir"
cp "$exe" "$dir/skyvista"
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
printf '[Setup]\r\nServerIp=127.0.0.1\r\nServerPort=%s\r\nAutostart=1\r\nSimulator=none\r\nDebug=%s\r\n' \
  "$port" "$dir/debug.log" > "$dir/Skyvista.ini"
(cd "$dir" && exec ./skyvista) &
pid=$!
wait_for_handler "$pid" 15 || fail "held: handler never installed"
python3 - "$port" <<'PY' &
import socket, sys, time
for _ in range(200):
    try:
        s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
        break
    except OSError:
        time.sleep(0.05)
s.sendall(b"GET /fa.kml HTTP/1.0\r\n\r\n")
try:
    s.recv(100)
except OSError:
    pass
PY
client=$!
# The warning is logged just before its box is shown (third line after the two start lines).
for _ in $(seq 200); do
  [ "$(wc -l < "$dir/debug.log" 2>/dev/null || echo 0)" -ge 3 ] && break
  sleep 0.05
done
[ "$(wc -l < "$dir/debug.log")" -ge 3 ] || fail "held: no warning logged"
kill -TERM "$pid"
wait_exit "$pid" 30
[ "$status" = 0 ] || fail "held: exit status $status"
grep -q $'^Autostart=1\r$' "$dir/Skyvista.ini" || fail "held: settings not saved"
grep -q $'^\\[Last\\]\r$' "$dir/Skyvista.ini" || fail "held: no Last section"
kill "$client" 2>/dev/null
wait "$client" 2>/dev/null

# Autostart on a port in use: the error box comes before the window; a
# signal then still runs the close sequence.
dir=$root/autostart
mkdir -p "$dir"
cp "$exe" "$dir/skyvista"
python3 - "$dir/port" <<'PY' &
import os, socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen()
with open(sys.argv[1] + ".tmp", "w") as f:
    f.write(str(s.getsockname()[1]))
os.rename(sys.argv[1] + ".tmp", sys.argv[1])
time.sleep(60)
PY
holder=$!
for _ in $(seq 200); do [ -s "$dir/port" ] && break; sleep 0.05; done
printf '[Setup]\r\nServerIp=127.0.0.1\r\nServerPort=%s\r\nAutostart=1\r\n' "$(cat "$dir/port")" > "$dir/Skyvista.ini"
(cd "$dir" && exec ./skyvista) &
pid=$!
wait_for_handler "$pid" 15 || fail "autostart: handler never installed"
kill -TERM "$pid"
wait_exit "$pid" 20
[ "$status" = 0 ] || fail "autostart: exit status $status"
grep -q $'^\\[Last\\]\r$' "$dir/Skyvista.ini" || fail "autostart: settings not saved"
kill "$holder" 2>/dev/null
wait "$holder" 2>/dev/null

[ "$failures" = 0 ] && echo "all passed"
exit "$failures"
