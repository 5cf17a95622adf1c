#!/usr/bin/env bash
# CI: the core and its tests under AddressSanitizer + UndefinedBehaviorSanitizer
# (preset "asan"), then under ThreadSanitizer (preset "tsan"), which is what
# checks the server, the handler and the other threads. Any report fails the run: the
# builds use -fno-sanitize-recover and the options below halt on the first
# error. No suppressions are used.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

export ASAN_OPTIONS=halt_on_error=1:print_stacktrace=1:detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
export QT_QPA_PLATFORM=offscreen

# The whole suite runs under both: under ThreadSanitizer it takes well under a
# minute. Tests labelled "long" (the heavy load runs) are left to the normal
# build; SANITIZER_CTEST_ARGS replaces that selection (e.g. "-R HttpServer").
read -r -a select <<<"${SANITIZER_CTEST_ARGS:--LE long}"

echo "== asan: AddressSanitizer + UndefinedBehaviorSanitizer"
cmake --preset asan >/dev/null
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs" --timeout 300 "${select[@]}"

echo "== tsan: ThreadSanitizer"
cmake --preset tsan >/dev/null
cmake --build build-tsan -j"$jobs"
# Some kernels map memory where gcc 12's ThreadSanitizer cannot work with
# full address randomisation; run without it when setarch allows.
run=()
if setarch "$(uname -m)" -R true 2>/dev/null; then run=(setarch "$(uname -m)" -R); fi
"${run[@]}" ctest --test-dir build-tsan --output-on-failure -j"$jobs" --timeout 300 "${select[@]}"

echo "sanitizers: clean"
