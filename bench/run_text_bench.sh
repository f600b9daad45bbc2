#!/usr/bin/env bash
# The default filter run of two builds on the same names, in one run: an older
# build (the baseline) against this one, on 10 million ASCII names and on the
# same count with every tenth name beyond ASCII. Runs each pair three times,
# alternating, and prints the ratio of the best times (ours over the baseline's:
# below 1 is faster): of the filter run (wall), and of the whole process's CPU
# time (user + system: it moves less than wall time on a shared machine). On
# ASCII names the outputs must be byte-identical.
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

[[ -x /usr/bin/time ]] || { echo "/usr/bin/time not found" >&2; exit 2; }
run_time() {  # the run phase's seconds as filter_driver prints them, and the CPU seconds
    local run
    run=$(/usr/bin/time -f '%U %S' -o "$work/cpu" "$1" "$2" "$3" | sed -n 's/.*run \([0-9.]*\) s.*/\1/p')
    mawk -v r="$run" '{ print r, $1 + $2 }' "$work/cpu"
}
min() { mawk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }

for form in lines intl; do
    "$build/bench/make_corpus" "$count" "$form" > "$work/names.txt"
    old_run=999999 old_cpu=999999 new_run=999999 new_cpu=999999
    for round in 1 2 3; do
        read -r r c < <(run_time "$old/bench/filter_driver" "$work/names.txt" "$work/old.txt")
        old_run=$(min "$old_run" "$r") old_cpu=$(min "$old_cpu" "$c")
        read -r r c < <(run_time "$build/bench/filter_driver" "$work/names.txt" "$work/new.txt")
        new_run=$(min "$new_run" "$r") new_cpu=$(min "$new_cpu" "$c")
    done
    same="outputs identical"
    if ! cmp -s "$work/old.txt" "$work/new.txt"; then
        same="outputs differ ($(wc -l < "$work/old.txt") and $(wc -l < "$work/new.txt") names)"
        if [[ $form == lines ]]; then
            echo "FAIL: ASCII outputs differ" >&2
            exit 1
        fi
    fi
    mawk -v f="$form" -v o="$old_run" -v n="$new_run" -v oc="$old_cpu" -v nc="$new_cpu" -v s="$same" 'BEGIN {
        printf "%-6s run: baseline %.3f s, ours %.3f s, ours/baseline %.3f; process CPU: baseline %.3f s, ours %.3f s, ours/baseline %.3f; %s\n", f, o, n, n / o, oc, nc, nc / oc, s
    }'
done
