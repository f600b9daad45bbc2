#!/usr/bin/env bash
# Set up, build and run every test.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/setup.sh"
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 300 -j "$(nproc)"
