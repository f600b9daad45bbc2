#!/usr/bin/env bash
# The test legs that run beside the main build's tests, each in a build folder
# of its own next to it. Sourced by test.sh and leg.sh once VELKARN_ROOT,
# BUILD_DIR and werror are set.
#
# The sanitizer builds keep their assertions (Debug) but are optimised a
# little (-O1): unoptimised, the tests of random operations on large lists
# take minutes each under a sanitizer.

# Tests labelled *_threads (tests/CMakeLists.txt): the filter run over its
# threads, in the library and in velkarn-cli, and the import under its lock,
# under ThreadSanitizer. A race stops the run.
leg_tsan() {
  local dir="${BUILD_DIR}-tsan"
  cmake -S "$VELKARN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
    -DVELKARN_SANITIZE=thread -DVELKARN_BUILD_GUI=OFF -DVELKARN_BUILD_BENCH=OFF \
    -DVELKARN_WERROR="$werror"
  cmake --build "$dir" --parallel "$(nproc)" \
    --target velkarn_core_thread_tests velkarn_cli_thread_tests
  (cd "$dir" && TSAN_OPTIONS=halt_on_error=1 \
    ctest --output-on-failure --timeout 300 -j "$(nproc)" --no-tests=error -L '_threads$')
}

# Every test without the desktop program under AddressSanitizer and
# UndefinedBehaviorSanitizer; velkarn-cli, which the CLI tests start, is built
# with them too. Any report fails its test.
leg_asan() {
  local dir="${BUILD_DIR}-asan"
  cmake -S "$VELKARN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
    -DVELKARN_SANITIZE=address,undefined -DVELKARN_BUILD_GUI=OFF -DVELKARN_BUILD_BENCH=OFF \
    -DVELKARN_WERROR="$werror"
  cmake --build "$dir" --parallel "$(nproc)" \
    --target velkarn_core_tests velkarn_core_thread_tests velkarn_cli_tests \
    velkarn_cli_thread_tests velkarn_platform_tests velkarn_branding_tests
  (cd "$dir" && ASAN_OPTIONS=halt_on_error=1 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --output-on-failure --timeout 600 -j "$(nproc)" --no-tests=error \
      -L '^(core|core_threads|cli|cli_threads|platform|branding)$')
}

# The libFuzzer targets (clang), each run over its corpus in fuzz/corpus/ and
# then for a short while from there with a fixed seed, so a run is the same
# every time. New inputs go to a scratch folder, never into the corpus.
leg_fuzz() {
  local dir="${BUILD_DIR}-fuzz"
  local targets=(list_record filter_rules import_split gzip_source zone_reader text_decoder
    hosts_reader)
  cmake -S "$VELKARN_ROOT" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER=clang++ -DVELKARN_BUILD_FUZZ=ON -DVELKARN_BUILD_GUI=OFF \
    -DVELKARN_BUILD_BENCH=OFF -DVELKARN_WERROR="$werror"
  cmake --build "$dir" --parallel "$(nproc)" --target "${targets[@]/#/fuzz_}"
  local t scratch
  for t in "${targets[@]}"; do
    scratch="$dir/fuzz-run/$t"
    rm -rf "$scratch"
    mkdir -p "$scratch/new"
    echo "== fuzz_$t"
    UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
      "$dir/fuzz/fuzz_$t" -seed=1 -runs="${VELKARN_FUZZ_RUNS:-2000}" -max_total_time=20 \
      -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$scratch/" \
      "$scratch/new" "$VELKARN_ROOT/fuzz/corpus/$t"
  done
}
