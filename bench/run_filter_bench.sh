#!/usr/bin/env bash
# The filter run with the default settings against mawk doing the same work
# (bench/filter.awk) on the same generated names. Both outputs must be
# byte-identical. Prints both times and the ratios.
#
# usage: bench/run_filter_bench.sh [BUILD_DIR] [COUNT]
#   BUILD_DIR  the build tree with bench/make_corpus and bench/filter_driver (default: build)
#   COUNT      number of names (default: 10000000)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
count=${2:-10000000}
for tool in make_corpus filter_driver; do
    [[ -x "$build/bench/$tool" ]] || { echo "missing $build/bench/$tool (build the bench tools first)" >&2; exit 2; }
done
command -v mawk >/dev/null || { echo "mawk not found" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
now() { date +%s.%N; }

"$build/bench/make_corpus" "$count" lines > "$work/names.txt"
echo "corpus: $count names, $(wc -c < "$work/names.txt") bytes"

# Wall time decides the ratios; CPU time (user + system) is printed beside it
# because on a shared machine it moves less with the other load.
cpu() { /usr/bin/time -f '%U %S' -o "$1" "${@:2}"; }
t0=$(now)
cpu "$work/awk.cpu" env LC_ALL=C mawk -f "$here/filter.awk" "$work/names.txt" > "$work/awk.txt"
t1=$(now)
ours=$(cpu "$work/ours.cpu" "$build/bench/filter_driver" "$work/names.txt" "$work/ours.txt")
t2=$(now)
echo "$ours"

if ! cmp -s "$work/awk.txt" "$work/ours.txt"; then
    echo "FAIL: outputs differ" >&2
    cmp "$work/awk.txt" "$work/ours.txt" >&2 || true
    exit 1
fi
echo "outputs identical: $(wc -l < "$work/ours.txt") names"

run=$(sed -n 's/.*run \([0-9.]*\) s.*/\1/p' <<< "$ours")
read -r au as < "$work/awk.cpu"
read -r ou os < "$work/ours.cpu"
mawk -v a="$t0" -v b="$t1" -v c="$t2" -v run="$run" -v au="$au" -v as="$as" -v ou="$ou" -v os="$os" 'BEGIN {
    awk_s = b - a; ours_s = c - b; awk_cpu = au + as; ours_cpu = ou + os
    printf "mawk (read, filter, write):                     %7.3f s  (cpu %.3f s)\n", awk_s, awk_cpu
    printf "ours, filter run (loaded list to output list):  %7.3f s  ratio %.2fx\n", run, awk_s / run
    printf "ours, whole process (read, load, run, write):   %7.3f s  ratio %.2fx  (cpu %.3f s, ratio %.2fx)\n", ours_s, awk_s / ours_s, ours_cpu, awk_cpu / ours_cpu
}'
