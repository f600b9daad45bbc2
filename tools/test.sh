#!/usr/bin/env bash
# Set up, build and run every test, then the legs of legs.sh, each in a build
# folder of its own: ThreadSanitizer (VELKARN_SKIP_TSAN=1 skips it),
# AddressSanitizer with UndefinedBehaviorSanitizer (VELKARN_SKIP_ASAN=1) and
# the fuzz targets over their corpus (VELKARN_SKIP_FUZZ=1).
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
source "$VELKARN_ROOT/tools/legs.sh"

(cd "$BUILD_DIR" && ctest --output-on-failure --timeout 300 -j "$(nproc)")

for leg in tsan asan fuzz; do
  skip="VELKARN_SKIP_${leg^^}"
  if [ "${!skip:-0}" = "1" ]; then
    echo "== $leg leg skipped ($skip=1)"
    continue
  fi
  echo "== $leg leg"
  SECONDS=0
  "leg_$leg"
  echo "== $leg leg took ${SECONDS}s"
done
