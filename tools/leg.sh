#!/usr/bin/env bash
# Runs one test leg on its own: tools/leg.sh tsan|asan|fuzz (see legs.sh).
# Expects the Debian packages in place (tools/setup.sh installs them).
set -euo pipefail

VELKARN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${VELKARN_BUILD_DIR:-$VELKARN_ROOT/build}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
source "$VELKARN_ROOT/tools/legs.sh"

case "${1:-}" in
  tsan | asan | fuzz) "leg_$1" ;;
  *)
    echo "usage: $0 tsan|asan|fuzz" >&2
    exit 2
    ;;
esac
