#!/usr/bin/env bash
# HTTP throughput of Skyvista's server against nginx serving the same bytes.
# wrk over loopback with "Connection: close" (one request per connection, as
# Google Earth's network links do), at 10 and 50 connections, on the index
# page "/" and the follow document "/fa.kml" (built by ServeKml from the demo
# flight at every request; nginx serves one captured copy as a static file).
# Prints requests/s and p99 latency of both and their ratio, then the time
# Stop takes with 1000 idle connections open.
#
# Usage: scripts/bench-http.sh [DURATION [ROUNDS]]   (wrk -d per run, default 5s; 3 rounds)
# Env:   NGINX_BACKLOG (default 511, nginx's own default), CONNECTIONS (default "10 50")
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-release
duration=${1:-5s}
rounds=${2:-3}
nginx_backlog=${NGINX_BACKLOG:-511}

for tool in wrk nginx curl ss; do
  command -v "$tool" >/dev/null || [ -x "/usr/sbin/$tool" ] || {
    echo "missing $tool: run scripts/install-deps.sh" >&2; exit 1; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DSKYVISTA_BUILD_APP=OFF -DSKYVISTA_BUILD_TESTS=OFF -DSKYVISTA_BUILD_BENCH=ON >/dev/null
fi
cmake --build "$build" --target bench_http_server bench_http_stop >/dev/null

work=$(mktemp -d /tmp/skyvista-bench-http.XXXXXX)
chmod 755 "$work"  # nginx workers may run as another user
server_pid=
nginx_pid=
cleanup() {
  [ -n "$server_pid" ] && kill -TERM "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null || true
  [ -n "$nginx_pid" ] && kill -QUIT "$nginx_pid" 2>/dev/null && wait "$nginx_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Free also of TIME_WAIT leftovers, which make a bind without SO_REUSEADDR fail.
port_free() { ! ss -Htan "( sport = :$1 )" | grep -q .; }
spare_port() {
  local p
  while :; do
    p=$((20000 + RANDOM % 12000))
    port_free "$p" && { echo "$p"; return; }
  done
}
wait_until_serving() {  # url
  for _ in $(seq 100); do
    curl -sf -o /dev/null "$1" && return 0
    sleep 0.05
  done
  echo "nothing answers at $1" >&2; return 1
}

# Skyvista
sky_port=$(spare_port)
"$build/bench/http/bench_http_server" "$sky_port" >"$work/server.log" 2>&1 &
server_pid=$!
wait_until_serving "http://127.0.0.1:$sky_port/"

# nginx, serving the exact bodies Skyvista sends
mkdir -p "$work/html" "$work/tmp"
curl -sf -o "$work/html/index.html" "http://127.0.0.1:$sky_port/"
curl -sf -o "$work/html/fa.kml" "http://127.0.0.1:$sky_port/fa.kml"
grep -q '<LookAt>' "$work/html/fa.kml" || { echo "no follow document from Skyvista" >&2; exit 1; }
ngx_port=$(spare_port)
sed -e "s|@PREFIX@|$work|g" -e "s|@PORT@|$ngx_port|g" -e "s|@BACKLOG@|$nginx_backlog|g" \
  "$root/bench/http/nginx.conf.in" >"$work/nginx.conf"
"$nginx_bin" -p "$work" -c "$work/nginx.conf" -e "$work/error.log" &
nginx_pid=$!
wait_until_serving "http://127.0.0.1:$ngx_port/"
for f in index.html fa.kml; do
  cmp -s "$work/html/$f" <(curl -sf "http://127.0.0.1:$ngx_port/$f") || {
    echo "nginx does not serve the same bytes as $f" >&2; exit 1; }
done
[ "$(curl -sf -o /dev/null -w '%{content_type}' "http://127.0.0.1:$ngx_port/fa.kml")" = \
  "$(curl -sf -o /dev/null -w '%{content_type}' "http://127.0.0.1:$sky_port/fa.kml")" ] || {
  echo "nginx sends another content type for fa.kml" >&2; exit 1; }

# wrk's output -> "requests/s p99-ms errors"
run_wrk() {  # port connections path
  wrk -H 'Connection: close' --latency -t2 -c"$2" -d"$duration" "http://127.0.0.1:$1$3" |
    awk '
      function ms(v) {
        if (v ~ /us$/) return v / 1000; if (v ~ /ms$/) return v + 0;
        if (v ~ /m$/) return v * 60000; if (v ~ /s$/) return v * 1000; return v
      }
      /^ +99%/ { p99 = ms($2) }
      /^Requests\/sec:/ { rps = $2 }
      /Socket errors:/ { err = $0; sub(/.*Socket errors: */, "", err); gsub(/ /, "", err) }
      /Non-2xx/ { err = err " non2xx=" $NF }
      END { printf "%.0f %.2f %s\n", rps, p99, (err == "" ? "-" : err) }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }

# Rounds alternate between the two servers so that a burst of other load on
# the machine hits both alike; the medians are compared.
echo "wrk -t2 -d$duration, $rounds rounds each, medians"
printf '%-8s %-6s %12s %12s %12s %12s %8s\n' path conns sky_req/s sky_p99ms nginx_req/s nginx_p99ms ratio
for path in / /fa.kml; do
  for c in ${CONNECTIONS:-10 50}; do
    : >"$work/sky.$c"; : >"$work/ngx.$c"
    for _ in $(seq "$rounds"); do
      run_wrk "$sky_port" "$c" "$path" >>"$work/sky.$c"
      run_wrk "$ngx_port" "$c" "$path" >>"$work/ngx.$c"
    done
    s_rps=$(cut -d' ' -f1 "$work/sky.$c" | median); s_p99=$(cut -d' ' -f2 "$work/sky.$c" | median)
    n_rps=$(cut -d' ' -f1 "$work/ngx.$c" | median); n_p99=$(cut -d' ' -f2 "$work/ngx.$c" | median)
    ratio=$(awk -v a="$s_rps" -v b="$n_rps" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')
    printf '%-8s %-6s %12s %12s %12s %12s %8s\n' "$path" "$c" "$s_rps" "$s_p99" "$n_rps" "$n_p99" "$ratio"
    s_err=$(cut -d' ' -f3- "$work/sky.$c" | grep -v '^-$' | tr '\n' ' ' || true)
    n_err=$(cut -d' ' -f3- "$work/ngx.$c" | grep -v '^-$' | tr '\n' ' ' || true)
    [ -z "$s_err" ] || echo "  skyvista errors: $s_err"
    [ -z "$n_err" ] || echo "  nginx errors: $n_err"
  done
done
echo "(nginx backlog $nginx_backlog, Skyvista backlog 15; target ratio >= 0.80)"

"$build/bench/http/bench_http_stop" 1000
