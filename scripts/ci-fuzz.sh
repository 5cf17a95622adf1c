#!/usr/bin/env bash
# CI: builds the libFuzzer targets (preset "fuzz", clang), replays every kept
# crash input, then fuzzes each target for a bounded time on a copy of its
# seed corpus, so the repository is never written. Exits non-zero on any
# failure. FUZZ_SECONDS overrides the time per target (default 40).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${FUZZ_SECONDS:-40}
targets=(fuzz_request fuzz_ini fuzz_kml fuzz_float)

# Inputs longer than the request reader's line cap, a whole AI table with the
# snapshot fields before it, a few dozen doubles.
declare -A max_len=([fuzz_request]=131072 [fuzz_ini]=4096 [fuzz_kml]=4300 [fuzz_float]=256)

cmake --preset fuzz >/dev/null
cmake --build build-fuzz --target fuzz -j"$(nproc)"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export ASAN_OPTIONS=halt_on_error=1:print_stacktrace=1:detect_leaks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

status=0
for t in "${targets[@]}"; do
  bin=$root/build-fuzz/fuzz/$t
  regressions=$root/fuzz/regressions/$t
  if compgen -G "$regressions/*" >/dev/null; then
    echo "== $t: replaying $(ls "$regressions" | wc -l) regression input(s)"
    if ! "$bin" -runs=0 "$regressions" >"$work/$t.replay.log" 2>&1; then
      tail -n 40 "$work/$t.replay.log"
      echo "FAIL: $t regression replay"
      status=1
      continue
    fi
  fi

  echo "== $t: fuzzing for ${seconds}s"
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp "$root/fuzz/corpus/$t/." "$work/$t/corpus/" -r
  if ! (cd "$work/$t" && "$bin" -max_total_time="$seconds" -rss_limit_mb=512 -malloc_limit_mb=64 \
          -max_len="${max_len[$t]}" -print_final_stats=1 \
          -artifact_prefix="$work/$t/artifacts/" corpus >"$work/$t.log" 2>&1); then
    tail -n 60 "$work/$t.log"
    for a in "$work/$t/artifacts"/*; do
      [ -e "$a" ] || continue
      echo "crash input (base64) $(basename "$a"):"
      base64 -w0 "$a"; echo
    done
    echo "FAIL: $t (keep the crash input under fuzz/regressions/$t/ once fixed)"
    status=1
    continue
  fi
  grep -E '^stat::number_of_executed_units|^Done' "$work/$t.log" | tr '\n' ' '; echo
done

[ "$status" -eq 0 ] && echo "fuzzing: all targets clean"
exit "$status"
