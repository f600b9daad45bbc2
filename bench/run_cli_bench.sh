#!/usr/bin/env bash
# End-to-end speed and memory of `velkarn-cli filter` against the awk pipeline
# of bench/filter.awk, on one generated corpus of names (one per line) with the
# default settings. The two are run in turn, RUNS times each, so both see the
# same load on a shared machine; the script reports the median wall time of
# each, their ratio and the peak memory (maximum resident set size from
# /usr/bin/time -v), checks that both print the same names, and fails when
# velkarn-cli is less than FLOOR times as fast.
#
# usage: bench/run_cli_bench.sh [BUILD_DIR] [COUNT] [RUNS]
#   BUILD_DIR  the build tree with velkarn-cli and bench/make_corpus (default: build)
#   COUNT      names in the corpus (default: 10000000)
#   RUNS       runs of each program (default: 3)
# Environment: AWK (default mawk), FLOOR (default 3).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
names=${2:-10000000}
runs=${3:-3}
floor=${FLOOR:-3}
awk_prog=${AWK:-mawk}

cli=$build/velkarn-cli
make_corpus=$build/bench/make_corpus
filter_awk=$root/bench/filter.awk

for f in "$cli" "$make_corpus"; do
    if [[ ! -x $f ]]; then
        echo "run_cli_bench: $f is missing; build first" >&2
        exit 1
    fi
done
if [[ ! -x /usr/bin/time ]]; then
    echo "run_cli_bench: /usr/bin/time is missing (Debian package 'time')" >&2
    exit 1
fi
command -v "$awk_prog" > /dev/null || { echo "run_cli_bench: $awk_prog is missing" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-cli-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

echo "corpus: $names names, one per line"
"$make_corpus" "$names" lines > "$work/corpus.txt"
echo "corpus: $(du -h "$work/corpus.txt" | cut -f1)"
# Three empty word lists and --defaults: the run does not depend on the
# user's settings or word lists file.
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"

# measure LABEL OUTPUT COMMAND...: appends "LABEL SECONDS KILOBYTES" to results.
measure() {
    local label=$1 out=$2
    shift 2
    LC_ALL=C /usr/bin/time -v -o "$work/time.txt" "$@" > "$out"
    local wall rss
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
    # h:mm:ss or m:ss.ss to seconds
    local secs
    secs=$(echo "$wall" | awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
    echo "$label $secs $rss" >> "$work/results.txt"
    printf '  %-12s %8.2f s %10d KB\n' "$label" "$secs" "$rss"
}

: > "$work/results.txt"
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs"
    measure awk "$work/awk.out" "$awk_prog" -f "$filter_awk" "$work/corpus.txt"
    measure velkarn-cli "$work/cli.out" "$cli" filter --defaults --words "$work/empty.flt" \
        "$work/corpus.txt"
done

if cmp -s "$work/awk.out" "$work/cli.out"; then
    echo "output: identical, $(wc -l < "$work/cli.out") names"
else
    echo "output: DIFFERS (awk $(wc -l < "$work/awk.out"), velkarn-cli $(wc -l < "$work/cli.out") names)"
    exit 1
fi

# Medians of the wall times, the largest peak memory of each.
summary() {
    awk -v label="$1" '$1 == label { t[n++] = $2; if ($3 > m) m = $3 }
        END {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (t[j] < t[i]) { x = t[i]; t[i] = t[j]; t[j] = x }
            med = (n % 2) ? t[int(n / 2)] : (t[n / 2 - 1] + t[n / 2]) / 2
            print med, m
        }' "$work/results.txt"
}
read -r awk_time awk_rss < <(summary awk)
read -r cli_time cli_rss < <(summary velkarn-cli)
ratio=$(awk -v a="$awk_time" -v c="$cli_time" 'BEGIN { printf "%.2f", (c > 0 ? a / c : 0) }')

echo
printf '%-12s %10s %14s\n' "" "median" "peak memory"
printf '%-12s %8.2f s %11d KB\n' awk "$awk_time" "$awk_rss"
printf '%-12s %8.2f s %11d KB\n' velkarn-cli "$cli_time" "$cli_rss"
echo "ratio: velkarn-cli is ${ratio}x as fast as awk (floor ${floor}x)"
if awk -v r="$ratio" -v f="$floor" 'BEGIN { exit !(r < f) }'; then
    echo "run_cli_bench: below the floor" >&2
    exit 1
fi
