#!/bin/sh
# Runs the whole test suite on a fresh checkout (it builds first, through scripts/build.sh):
#   1. the native tests and test hosts;
#   2. the Windows modules and tests under wine;
#   3. the native suite again, built with AddressSanitizer and UndefinedBehaviorSanitizer;
#   4. the CLAP and VST3 host tests under valgrind's memcheck;
#   5. sixteen instances on threads of their own under ThreadSanitizer;
#   6. every fuzz program for a bounded time (PLONVAR_FUZZ_SECONDS, 60 by default) from its corpus.
set -eu
cd "$(dirname "$0")/.."

scripts/build.sh

ROOT="$PWD"
JOBS="$(nproc)"
FUZZ_SECONDS="${PLONVAR_FUZZ_SECONDS:-60}"

echo "== native tests"
PLONVAR_UI_WAIT_SCALE="${PLONVAR_UI_WAIT_SCALE:-2}" ctest --test-dir build --output-on-failure -j "$JOBS"

echo "== Windows tests under wine"
# The prefix is made once before the tests start: several first starts at once in a fresh prefix race.
WINEPREFIX="$PWD/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    wineboot -i >/dev/null 2>&1 || true
WINEPREFIX="$PWD/build-win/wineprefix" timeout 60 wineserver -w 2>/dev/null || true
ctest --test-dir build-win --output-on-failure -j "$JOBS"
# a lingering wineserver would keep the prefix busy
WINEPREFIX="$PWD/build-win/wineprefix" wineserver -k 2>/dev/null || true

echo "== native tests with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPLONVAR_SANITIZE=ON \
    -DPLONVAR_BUILD_BENCH=OFF
cmake --build build-asan -j "$JOBS"
ASAN_OPTIONS="${ASAN_OPTIONS:-abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
PLONVAR_UI_WAIT_SCALE="${PLONVAR_UI_WAIT_SCALE:-3}" \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS"

echo "== host tests under valgrind memcheck"
for program in hosts_clap_tests hosts_vst3_tests; do
    valgrind --quiet --error-exitcode=99 --track-origins=yes --leak-check=no \
        "build/tests/hosts/$program" --gtest_brief=1
done

echo "== instances on many threads under ThreadSanitizer"
tsan="-fsanitize=thread"
CC=clang CXX=clang++ cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLONVAR_BUILD_BENCH=OFF -DCMAKE_C_FLAGS="$tsan" -DCMAKE_CXX_FLAGS="$tsan" \
    -DCMAKE_EXE_LINKER_FLAGS="$tsan" -DCMAKE_SHARED_LINKER_FLAGS="$tsan" -DCMAKE_MODULE_LINKER_FLAGS="$tsan"
cmake --build build-tsan -j "$JOBS" --target robustness_lifecycle_tests
TSAN_OPTIONS="halt_on_error=1" build-tsan/tests/robustness/robustness_lifecycle_tests --gtest_brief=1

echo "== fuzzing, $FUZZ_SECONDS s each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DPLONVAR_BUILD_FUZZERS=ON -DPLONVAR_BUILD_BENCH=OFF
FUZZERS="preset_text preset_name clap_state vst3_state"
targets=""
for f in $FUZZERS; do targets="$targets fuzz_$f"; done
# shellcheck disable=SC2086
cmake --build build-fuzz -j "$JOBS" --target $targets

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pids=""
for f in $FUZZERS; do
    case "$f" in
        clap_state | vst3_state) seeds=tests/fuzz/corpus/plugin_state ;;
        *) seeds="tests/fuzz/corpus/$f" ;;
    esac
    mkdir -p "$work/$f/corpus"
    (cd "$work/$f" && "$ROOT/build-fuzz/tests/fuzz/fuzz_$f" -max_total_time="$FUZZ_SECONDS" \
        -max_len=4096 -print_final_stats=1 corpus "$ROOT/$seeds" >log 2>&1) &
    pids="$pids $!"
done
status=0
for pid in $pids; do
    wait "$pid" || status=1
done
for f in $FUZZERS; do
    echo "-- fuzz_$f: $(grep -E '^stat::number_of_executed_units' "$work/$f/log" || echo 'no stats')"
done
if [ "$status" -ne 0 ]; then
    for f in $FUZZERS; do
        if grep -qE 'ERROR|deadly signal|crash-' "$work/$f/log"; then
            echo "== fuzz_$f found a fault:"
            grep -vE '^"|assertion failure' "$work/$f/log" | tail -40
        fi
    done
    exit 1
fi
echo "== all tests passed"
