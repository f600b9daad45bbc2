#!/usr/bin/env bash
# End-to-end speed and memory of `velkarn-cli filter` against awk doing the
# same work (bench/filter.awk: the default settings' cleaning and tests, and
# the order-keeping de-duplication ignoring case), on one generated corpus of
# names (one per line). The contenders, run in turn RUNS times each so that all
# see the same load on a shared machine:
#
#   awk          one awk process filtering and de-duplicating
#   awk-pipe     awk filtering | awk '!seen[$0]++' (two processes, two cores)
#   cli-1        velkarn-cli filter on one thread (VELKARN_FILTER_THREADS=0)
#   cli          velkarn-cli filter on the machine's threads
#   window-1     the window's filter run (bench/filter_driver) on one thread
#   window       the same on the machine's threads
#   save-1       velkarn-cli filter --save-lists (the window's path: import,
#                run into the output list, save, print) on one thread
#   save         the same on the machine's threads
#   pair-1       two cli-1 runs at once, as two separate processes: what two
#                cores give a program that shares nothing (on a shared or
#                virtual machine this can be well below two)
#
# Before the timed runs, velkarn-cli and filter_driver run once each with 4
# and with 8 worker threads forced (VELKARN_FILTER_THREADS), whatever the
# machine's cores: their output must be the same too.
#
# For each it prints the median wall time with the spread (fastest and slowest
# run), the median CPU time (user + system) and the peak memory (maximum
# resident set size), then the ratios of the medians. For the window's run the
# wall time is the run alone (loaded input list to output list), as
# filter_driver reports it. Every output must be byte-identical to awk's. Fails
# when velkarn-cli is less than FLOOR times as fast as awk-pipe.
#
# usage: bench/run_cli_bench.sh [BUILD_DIR] [COUNT] [RUNS]
#   BUILD_DIR  the build tree with velkarn-cli and bench/make_corpus,
#              bench/filter_driver (default: build)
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
driver=$build/bench/filter_driver
filter_awk=$root/bench/filter.awk

for f in "$cli" "$make_corpus" "$driver"; do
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
export AWK_PROG=$awk_prog FILTER_AWK=$filter_awk CORPUS=$work/corpus.txt CLI=$cli \
    EMPTY=$work/empty.flt PAIR_A=$work/pair-a.out PAIR_B=$work/pair-b.out

# More workers than cores change nothing in the output.
LC_ALL=C "$awk_prog" -f "$filter_awk" "$work/corpus.txt" > "$work/awk.out"
for n in 4 8; do
    VELKARN_FILTER_THREADS=$n "$cli" filter --defaults --words "$work/empty.flt" \
        "$work/corpus.txt" > "$work/cli.out"
    cmp -s "$work/awk.out" "$work/cli.out" || { echo "velkarn-cli on $n threads: output DIFFERS" >&2; exit 1; }
    VELKARN_FILTER_THREADS=$n "$driver" "$work/corpus.txt" "$work/window.out" > /dev/null
    cmp -s "$work/awk.out" "$work/window.out" || { echo "window's run on $n threads: output DIFFERS" >&2; exit 1; }
done
echo "4 and 8 worker threads: outputs identical"

# measure LABEL OUTPUT COMMAND...: appends "LABEL WALL CPU KILOBYTES" to results.
# /usr/bin/time counts the CPU time of every process the command waited for,
# so a pipeline run through bash is counted whole.
measure() {
    local label=$1 out=$2
    shift 2
    local t0 t1
    t0=$(date +%s.%N)
    LC_ALL=C /usr/bin/time -f '%U %S %M' -o "$work/time.txt" "$@" > "$out"
    t1=$(date +%s.%N)
    local user sys rss wall
    read -r user sys rss < "$work/time.txt"
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    # filter_driver prints the time of the run itself ("run S s").
    if [[ $label == window* ]]; then
        wall=$(sed -n 's/.*run \([0-9.]*\) s.*/\1/p' "$out")
    fi
    local cpu
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    echo "$label $wall $cpu $rss" >> "$work/results.txt"
    printf '  %-10s %8.3f s  cpu %7.2f s %10d KB\n' "$label" "$wall" "$cpu" "$rss"
}

same() {
    if ! cmp -s "$work/awk.out" "$1"; then
        echo "output of $2: DIFFERS from awk's ($(wc -l < "$1") against $(wc -l < "$work/awk.out") names)" >&2
        exit 1
    fi
}

: > "$work/results.txt"
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs"
    measure awk "$work/awk.out" "$awk_prog" -f "$filter_awk" "$work/corpus.txt"
    measure awk-pipe "$work/pipe.out" bash -c \
        'LC_ALL=C "$AWK_PROG" -v keep_equal=1 -f "$FILTER_AWK" "$CORPUS" | LC_ALL=C "$AWK_PROG" '"'"'!seen[$0]++'"'"
    same "$work/pipe.out" awk-pipe
    measure cli-1 "$work/cli.out" env VELKARN_FILTER_THREADS=0 "$cli" filter --defaults \
        --words "$work/empty.flt" "$work/corpus.txt"
    same "$work/cli.out" cli-1
    measure cli "$work/cli.out" "$cli" filter --defaults --words "$work/empty.flt" \
        "$work/corpus.txt"
    same "$work/cli.out" cli
    measure window-1 "$work/driver.txt" env VELKARN_FILTER_THREADS=0 "$driver" \
        "$work/corpus.txt" "$work/window.out"
    same "$work/window.out" window-1
    measure window "$work/driver.txt" "$driver" "$work/corpus.txt" "$work/window.out"
    same "$work/window.out" window
    measure save-1 "$work/save.out" env VELKARN_FILTER_THREADS=0 "$cli" filter --defaults \
        --words "$work/empty.flt" --save-lists "$work/lists.dat" "$work/corpus.txt"
    same "$work/save.out" save-1
    cp "$work/lists.dat" "$work/lists-1.dat"
    measure save "$work/save.out" "$cli" filter --defaults --words "$work/empty.flt" \
        --save-lists "$work/lists.dat" "$work/corpus.txt"
    same "$work/save.out" save
    cmp -s "$work/lists-1.dat" "$work/lists.dat" || { echo "saved lists DIFFER between 1 and all threads" >&2; exit 1; }
    measure pair-1 "$work/pair.out" bash -c \
        'VELKARN_FILTER_THREADS=0 "$CLI" filter --defaults --words "$EMPTY" "$CORPUS" > "$PAIR_A" &
         VELKARN_FILTER_THREADS=0 "$CLI" filter --defaults --words "$EMPTY" "$CORPUS" > "$PAIR_B"; wait $!'
    same "$work/pair-a.out" pair-1
    same "$work/pair-b.out" pair-1
done
echo "outputs: identical, $(wc -l < "$work/awk.out") names"

# Median, fastest and slowest wall time, median CPU time, largest peak memory.
summary() {
    awk -v label="$1" '
        function median(a, n,    i, j, x) {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (a[j] < a[i]) { x = a[i]; a[i] = a[j]; a[j] = x }
            return (n % 2) ? a[int(n / 2)] : (a[n / 2 - 1] + a[n / 2]) / 2
        }
        BEGIN { n = 0 }
        $1 == label { t[n] = $2; c[n] = $3; n++; if ($4 > m) m = $4 }
        END {
            lo = t[0]; hi = t[0]
            for (i = 1; i < n; i++) { if (t[i] < lo) lo = t[i]; if (t[i] > hi) hi = t[i] }
            printf "%.3f %.3f %.3f %.2f %d\n", median(t, n), lo, hi, median(c, n), m
        }' "$work/results.txt"
}
declare -A wall cpu
echo
printf '%-10s %9s %19s %9s %12s\n' "" "median" "spread" "cpu" "peak memory"
for label in awk awk-pipe cli-1 cli window-1 window save-1 save pair-1; do
    read -r med lo hi c m < <(summary "$label")
    wall[$label]=$med
    cpu[$label]=$c
    printf '%-10s %7.3f s  (%6.3f - %6.3f s) %7.2f s %10d KB\n' "$label" "$med" "$lo" "$hi" "$c" "$m"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
echo
echo "velkarn-cli against awk-pipe: wall $(ratio "${wall[awk-pipe]}" "${wall[cli]}")x," \
    "cpu $(ratio "${cpu[awk-pipe]}" "${cpu[cli]}")x (floor ${floor}x on wall)"
echo "velkarn-cli against awk:      wall $(ratio "${wall[awk]}" "${wall[cli]}")x," \
    "cpu $(ratio "${cpu[awk]}" "${cpu[cli]}")x"
echo "velkarn-cli threads against one thread: wall $(ratio "${wall[cli-1]}" "${wall[cli]}")x"
echo "window's run threads against one thread: wall $(ratio "${wall[window-1]}" "${wall[window]}")x"
echo "--save-lists threads against one thread: wall $(ratio "${wall[save-1]}" "${wall[save]}")x"
# Two runs' work in the time pair-1 took, against one run's in cli-1's: the
# most a perfectly parallel program could gain on this machine just now.
echo "the machine's cores for two separate runs: $(ratio "$(awk -v a="${wall[cli-1]}" 'BEGIN { print 2 * a }')" "${wall[pair-1]}")x one core"
r=$(ratio "${wall[awk-pipe]}" "${wall[cli]}")
if awk -v r="$r" -v f="$floor" 'BEGIN { exit !(r < f) }'; then
    echo "run_cli_bench: below the floor" >&2
    exit 1
fi
