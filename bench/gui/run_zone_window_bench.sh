#!/usr/bin/env bash
# The new-registrations job in the main window (bench/gui/zone_window_bench)
# on two generated registry zones, this tree's build against a baseline
# build of the same driver, one after the other in one run:
#
#   bench/gui/run_zone_window_bench.sh [OWNERS...]
#
#   BUILD_DIR  this tree's build (default: build), with bench/zone_window_bench
#              and bench/make_registry_zones
#   BASE_SRC, BASE_BUILD
#              the baseline's source tree and its built libraries (default:
#              /work/main and /work/main/build); the driver is compiled
#              against them into the work folder
#   WORK       where the zones are written (default: a fresh folder in /tmp;
#              about 155 bytes an owner, two files)
#   CPUS       the CPU list both runs are held to (default: 0-6)
#
# Prints, for each size, one line of figures per build and the ratios. One
# process at a time: the zones are read from the page cache by both.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${BUILD_DIR:-$here/../../build}
base_src=${BASE_SRC:-/work/main}
base_build=${BASE_BUILD:-/work/main/build}
cpus=${CPUS:-0-6}
[[ $# -gt 0 ]] || set -- 10000000
for f in "$build/bench/zone_window_bench" "$build/bench/make_registry_zones"; do
    [[ -x $f ]] || { echo "missing $f (build it first)" >&2; exit 2; }
done
work=${WORK:-$(mktemp -d)}
mkdir -p "$work"
trap 'rm -f "$work"/yesterday.zone "$work"/today.zone' EXIT

# The same driver against the baseline's headers and libraries.
qt="-isystem /usr/include/x86_64-linux-gnu/qt6 -isystem /usr/include/x86_64-linux-gnu/qt6/QtCore
    -isystem /usr/include/x86_64-linux-gnu/qt6/QtGui -isystem /usr/include/x86_64-linux-gnu/qt6/QtWidgets
    -isystem /usr/lib/x86_64-linux-gnu/qt6/mkspecs/linux-g++"
libs=/usr/lib/x86_64-linux-gnu
# shellcheck disable=SC2086
c++ -std=c++20 -O2 -g -DNDEBUG -fPIC -DQT_NO_CAST_FROM_ASCII -DQT_NO_KEYWORDS -DQT_CORE_LIB \
    -DQT_GUI_LIB -DQT_WIDGETS_LIB -DQT_NO_DEBUG -I"$base_src/src" $qt -pthread \
    "$here/zone_window_bench.cpp" -o "$work/zone_window_bench.base" \
    "$base_build/src/gui/libvelkarn_gui.a" "$base_build/src/platform/libvelkarn_platform_widgets.a" \
    "$base_build/src/platform/libvelkarn_platform.a" "$base_build/src/core/libvelkarn_core.a" \
    "$libs/libpsl.so" "$libs/libidn2.so" "$libs/libre2.so" "$libs/libicui18n.so" "$libs/libicuuc.so" \
    "$libs/libicudata.so" "$libs/libisal.so" "$base_build/src/core/branding/libvelkarn_branding.a" \
    "$libs/libQt6Charts.so.6" "$libs/libQt6OpenGLWidgets.so.6" "$libs/libQt6Widgets.so.6" \
    "$libs/libQt6OpenGL.so.6" "$libs/libQt6Gui.so.6" "$libs/libQt6Core.so.6" "$libs/libGLX.so" \
    "$libs/libOpenGL.so"

field() { awk -v k="$1" '{ for (i = 1; i < NF; i++) if ($i == k) { print $(i + 1); exit } }' <<<"$2"; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }

export QT_QPA_PLATFORM=offscreen
for owners in "$@"; do
    echo "== $owners owners"
    taskset -c "$cpus" "$build/bench/make_registry_zones" "$owners" "$work/yesterday.zone" \
        "$work/today.zone"
    echo "zones: yesterday $(stat -c %s "$work/yesterday.zone") bytes, today $(stat -c %s "$work/today.zone") bytes"
    # Both into the page cache first, so that neither run reads the disk.
    cat "$work/yesterday.zone" "$work/today.zone" > /dev/null
    base=$(taskset -c "$cpus" "$work/zone_window_bench.base" "$work/yesterday.zone" "$work/today.zone" 2>/dev/null)
    echo "baseline: $base"
    this=$(taskset -c "$cpus" "$build/bench/zone_window_bench" "$work/yesterday.zone" "$work/today.zone" 2>/dev/null)
    echo "this:     $this"
    for k in import_s go1_s go2_s import_peak_MiB go1_peak_MiB go2_peak_MiB rss_after_runs_MiB; do
        echo "  $k: baseline $(field "$k" "$base"), this $(field "$k" "$this"), this/baseline $(ratio "$(field "$k" "$this")" "$(field "$k" "$base")")"
    done
done
