#!/usr/bin/env bash
# Installs what the build needs on Debian 12 (only what is missing), then
# configures and builds into build/. Sourced by start.sh and test.sh.
set -euo pipefail

VELKARN_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD_DIR=${VELKARN_BUILD_DIR:-$VELKARN_ROOT/build}

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth mawk fonts-dejavu-core
  libpsl-dev publicsuffix libre2-dev libidn2-dev libicu-dev wamerican
  libisal-dev zlib1g-dev
  clang libclang-rt-14-dev
  desktop-file-utils appstream man-db dpkg-dev file
  python3-distributed python3-dask python3-cryptography iproute2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -eq 0 ]; then
    SUDO=()
  elif command -v sudo >/dev/null 2>&1; then
    SUDO=(sudo)
  else
    echo "These Debian packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -qq
  "${SUDO[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

werror=OFF
[ "${CI:-}" = "true" ] && werror=ON

cmake -S "$VELKARN_ROOT" -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE="${VELKARN_BUILD_TYPE:-RelWithDebInfo}" \
  -DVELKARN_WERROR=$werror ${VELKARN_CMAKE_ARGS:-}
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
