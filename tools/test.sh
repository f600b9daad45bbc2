#!/usr/bin/env bash
# Set up, build and run every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"

# The filter worker and the import share the lists with the window's thread,
# and the filter run spreads over threads in the window and in velkarn-cli:
# their tests also run under ThreadSanitizer (VELKARN_SKIP_TSAN=1 skips this).
if [ "${VELKARN_SKIP_TSAN:-0}" != "1" ]; then
  TSAN_DIR="${BUILD_DIR}-tsan"
  cmake -S "$VELKARN_ROOT" -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DVELKARN_SANITIZE=thread -DVELKARN_BUILD_GUI=OFF -DVELKARN_BUILD_BENCH=OFF \
    -DVELKARN_WERROR=$werror
  cmake --build "$TSAN_DIR" --parallel "$(nproc)" --target velkarn_core_tests velkarn_cli_tests
  (cd "$TSAN_DIR" && TSAN_OPTIONS=halt_on_error=1 \
    ctest --output-on-failure --timeout 300 -j "$(nproc)" \
      -R '^(FilterRun|ImportNames|CliFilter\.(EveryThreadCount|AStreamingRun))')
fi

cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
