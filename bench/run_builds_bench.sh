#!/usr/bin/env bash
# Two builds of the program on the same work, before against after a change:
# each case runs with build A's programs and build B's in turn, RUNS times, on
# the same CPU set, so that both see the same load. The cases:
#
#   default   velkarn-cli filter with the stored defaults
#   save      the same with --save-lists (the window's path: import, run into
#             the output list, save, print)
#   any10k    the any-words test with 10,000 words (bench/print_keywords)
#   window    the window's run alone (bench/filter_driver: loaded input list
#             to output list)
#
# Every output (and the saved lists) must be byte-identical between the two
# builds. It prints the median wall time of each case and build, the median
# CPU time, and B's speed against A's (A's median over B's: above 1, B is
# faster).
#
# usage: bench/run_builds_bench.sh BUILD_A BUILD_B [COUNT] [RUNS] [CPUS]
#   BUILD_A, BUILD_B  build trees with velkarn-cli, bench/make_corpus,
#                     bench/print_keywords and bench/filter_driver
#   COUNT             names in the corpus (default: 10000000)
#   RUNS              runs of each (default: 5)
#   CPUS              the CPU set, as taskset -c takes it (default: all)
#   FORM=intl         (environment) a corpus of names beyond ASCII instead of
#                     the default ASCII one (make_corpus's forms)
set -euo pipefail

a=${1:?usage: run_builds_bench.sh BUILD_A BUILD_B [COUNT] [RUNS] [CPUS]}
b=${2:?usage: run_builds_bench.sh BUILD_A BUILD_B [COUNT] [RUNS] [CPUS]}
names=${3:-10000000}
runs=${4:-5}
cpus=${5:-0-$(($(getconf _NPROCESSORS_ONLN) - 1))}
for build in "$a" "$b"; do
    for f in velkarn-cli bench/make_corpus bench/print_keywords bench/filter_driver; do
        [[ -x $build/$f ]] || { echo "run_builds_bench: $build/$f is missing; build first" >&2; exit 1; }
    done
done
[[ -x /usr/bin/time ]] || { echo "run_builds_bench: /usr/bin/time is missing (Debian package 'time')" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-builds-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

echo "A: $a"
echo "B: $b"
echo "CPU set $cpus: $(taskset -c "$cpus" nproc) of the machine's $(getconf _NPROCESSORS_ONLN) CPUs (load $(cut -d' ' -f1-3 /proc/loadavg))"
"$a/bench/make_corpus" "$names" "${FORM:-lines}" > "$work/corpus.txt"
echo "corpus: $names names (${FORM:-lines}), $(du -h "$work/corpus.txt" | cut -f1)"
printf '\0\0\0\0\377\377\377\377%.0s' 1 2 3 > "$work/empty.flt"
mapfile -t any_words < <("$a/bench/print_keywords" any 10000)
"$a/velkarn-cli" words --defaults --file "$work/any.flt" add any "${any_words[@]}" > /dev/null

# run CASE BUILD OUT: the command of the case with the build's programs.
run() {
    local case=$1 build=$2 out=$3
    case $case in
    default) "$build/velkarn-cli" filter --defaults --words "$work/empty.flt" "$work/corpus.txt" ;;
    save) "$build/velkarn-cli" filter --defaults --words "$work/empty.flt" \
        --save-lists "$out.dta" "$work/corpus.txt" ;;
    any10k) "$build/velkarn-cli" filter --defaults --any-filter --words "$work/any.flt" \
        "$work/corpus.txt" ;;
    window) "$build/bench/filter_driver" "$work/corpus.txt" "$out.list" ;;
    esac
}

: > "$work/results.txt"
measure() {  # CASE SIDE BUILD
    local case=$1 side=$2 build=$3 out=$work/$1-$2
    local t0 t1 user sys wall cpu
    t0=$(date +%s.%N)
    taskset -c "$cpus" /usr/bin/time -f '%U %S' -o "$work/time.txt" \
        bash -c "$(declare -f run); work='$work'; run '$case' '$build' '$out'" > "$out.out"
    t1=$(date +%s.%N)
    read -r user sys < "$work/time.txt"
    wall=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }')
    [[ $case == window ]] && wall=$(sed -n 's/.*run \([0-9.]*\) s.*/\1/p' "$out.out")
    cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    echo "$case $side $wall $cpu" >> "$work/results.txt"
    printf '  %-8s %s %8.3f s  cpu %7.2f s\n' "$case" "$side" "$wall" "$cpu"
}

cases=(default save any10k window)
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs"
    for case in "${cases[@]}"; do
        measure "$case" A "$a"
        measure "$case" B "$b"
        if [[ $case == window ]]; then
            cmp -s "$work/$case-A.list" "$work/$case-B.list" || { echo "run_builds_bench: $case: outputs DIFFER" >&2; exit 1; }
        else
            cmp -s "$work/$case-A.out" "$work/$case-B.out" || { echo "run_builds_bench: $case: outputs DIFFER" >&2; exit 1; }
        fi
        if [[ $case == save ]]; then
            cmp -s "$work/$case-A.dta" "$work/$case-B.dta" || { echo "run_builds_bench: saved lists DIFFER" >&2; exit 1; }
        fi
    done
done
echo "outputs: identical"

median() {  # CASE SIDE FIELD
    awk -v c="$1" -v s="$2" -v f="$3" '
        BEGIN { n = 0 }
        $1 == c && $2 == s { v[n++] = $f }
        END {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (v[j] < v[i]) { x = v[i]; v[i] = v[j]; v[j] = x }
            printf "%.3f", (n % 2) ? v[int(n / 2)] : (v[n / 2 - 1] + v[n / 2]) / 2
        }' "$work/results.txt"
}
echo
printf '%-8s %10s %10s %9s %9s %8s\n' case "A wall" "B wall" "A cpu" "B cpu" "B speed"
for case in "${cases[@]}"; do
    wa=$(median "$case" A 3); wb=$(median "$case" B 3)
    ca=$(median "$case" A 4); cb=$(median "$case" B 4)
    printf '%-8s %8.3f s %8.3f s %7.2f s %7.2f s %7.2fx\n' "$case" "$wa" "$wb" "$ca" "$cb" \
        "$(awk -v x="$wa" -v y="$wb" 'BEGIN { print (y > 0 ? x / y : 0) }')"
done
