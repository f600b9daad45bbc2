#!/usr/bin/env bash
# The default filter run of two builds on the same names, in one run: an older
# build (the baseline) against this one, on 10 million ASCII names and on the
# same count with every tenth name beyond ASCII. Runs each pair three times,
# alternating, and prints the ratio of the best times (ours over the baseline's:
# below 1 is faster). On ASCII names the outputs must be byte-identical.
#
# usage: bench/run_text_bench.sh OLD_BUILD [BUILD] [COUNT]
#   OLD_BUILD  a build tree of the baseline with bench/filter_driver
#   BUILD      this build tree (default: build)
#   COUNT      number of names (default: 10000000)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
old=${1:?usage: run_text_bench.sh OLD_BUILD [BUILD] [COUNT]}
build=${2:-$here/../build}
count=${3:-10000000}
for tool in "$old/bench/filter_driver" "$build/bench/filter_driver" "$build/bench/make_corpus"; do
    [[ -x "$tool" ]] || { echo "missing $tool" >&2; exit 2; }
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_time() {  # the run phase's seconds, as filter_driver prints it
    "$1" "$2" "$3" | sed -n 's/.*run \([0-9.]*\) s.*/\1/p'
}

for form in lines intl; do
    "$build/bench/make_corpus" "$count" "$form" > "$work/names.txt"
    best_old=999999
    best_new=999999
    for round in 1 2 3; do
        t=$(run_time "$old/bench/filter_driver" "$work/names.txt" "$work/old.txt")
        best_old=$(mawk -v a="$best_old" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
        t=$(run_time "$build/bench/filter_driver" "$work/names.txt" "$work/new.txt")
        best_new=$(mawk -v a="$best_new" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
    done
    same="outputs identical"
    if ! cmp -s "$work/old.txt" "$work/new.txt"; then
        same="outputs differ ($(wc -l < "$work/old.txt") and $(wc -l < "$work/new.txt") names)"
        if [[ $form == lines ]]; then
            echo "FAIL: ASCII outputs differ" >&2
            exit 1
        fi
    fi
    mawk -v f="$form" -v o="$best_old" -v n="$best_new" -v s="$same" 'BEGIN {
        printf "%-6s baseline %.3f s, ours %.3f s, ours/baseline %.3f; %s\n", f, o, n, n / o, s
    }'
done
