#!/usr/bin/env bash
# The dictionary words and lookalikes filters in whole velkarn-cli runs, as
# ratios against the run without them on the same names in the same script:
#   default             filter --defaults
#   dictionary N=2      the same with --dictionary-words 2 (the system's word list)
#   lookalikes keep     the same with --lookalikes keep, 50 watch words at the
#                       distance that fits each word's length (none set)
#   lookalikes reject   the same with --lookalikes reject
# and the same four with every name reaching the filters (--min 1 --max 255
# --ignore-chars ""), the harder case. The commands take turns, RUNS rounds;
# each one's fastest wall time counts, its processor time (user + system) is
# printed beside it.
#
# usage: bench/run_word_filters_bench.sh [BUILD_DIR] [COUNT] [RUNS]
#   BUILD_DIR  the build tree with velkarn-cli and bench/make_corpus (default: build)
#   COUNT      names in the corpus (default: 10000000)
#   RUNS       rounds (default: 3)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
count=${2:-10000000}
runs=${3:-3}
cli=$build/velkarn-cli
for f in "$cli" "$build/bench/make_corpus"; do
    [[ -x $f ]] || { echo "run_word_filters_bench: $f is missing; build first" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "run_word_filters_bench: /usr/bin/time is missing" >&2; exit 2; }
[[ -r /usr/share/dict/american-english ]] ||
    { echo "run_word_filters_bench: no system word list (Debian package wamerican)" >&2; exit 2; }

export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-word-filters-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/make_corpus" "$count" lines > "$work/corpus.txt"
echo "corpus: $count names, $(wc -c < "$work/corpus.txt") bytes"

# Fifty brands of the kind users watch, in a word lists file of their own.
"$cli" words --defaults --file "$work/watch.flt" add watch \
    paypal amazon google microsoft apple facebook instagram netflix walmart ebay \
    linkedin twitter youtube whatsapp dropbox adobe oracle cisco intel samsung \
    nvidia spotify airbnb uber lyft tesla toyota honda nissan bmw \
    visa mastercard chase wellsfargo citibank hsbc barclays santander fedex ups \
    dhl costco target bestbuy ikea zalando booking expedia github steam
[[ $("$cli" words --defaults --file "$work/watch.flt" show | grep -c -v '^#') -eq 50 ]] ||
    { echo "run_word_filters_bench: the watch list does not hold 50 words" >&2; exit 1; }

open=(--min 1 --max 255 --ignore-chars "")
declare -a labels commands
add() { labels+=("$1"); commands+=("$2"); }
for set in default open; do
    extra=""
    [[ $set == open ]] && extra='--min 1 --max 255 --ignore-chars ""'
    base="\"$cli\" filter --defaults --words \"$work/watch.flt\" $extra"
    add "$set: without" "$base"
    add "$set: dictionary N=2" "$base --dictionary-words 2"
    add "$set: lookalikes keep" "$base --lookalikes keep"
    add "$set: lookalikes reject" "$base --lookalikes reject"
done

declare -A best cpu outn
for ((r = 1; r <= runs; r++)); do
    for i in "${!labels[@]}"; do
        /usr/bin/time -f '%e %U %S' -o "$work/time" \
            bash -c "${commands[$i]} \"$work/corpus.txt\" > \"$work/out.txt\""
        read -r wall user sys < "$work/time"
        c=$(mawk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
        l=${labels[$i]}
        if [[ -z ${best[$l]:-} ]] || mawk -v a="$wall" -v b="${best[$l]}" 'BEGIN { exit !(a < b) }'; then
            best[$l]=$wall
            cpu[$l]=$c
        fi
        outn[$l]=$(wc -l < "$work/out.txt")
    done
done

for set in default open; do
    echo "$set settings:"
    [[ $set == open ]] && echo "  (--min 1 --max 255 --ignore-chars \"\": every name reaches the filters)"
    b=${best["$set: without"]}
    for what in without "dictionary N=2" "lookalikes keep" "lookalikes reject"; do
        l="$set: $what"
        mawk -v w="$what" -v t="${best[$l]}" -v c="${cpu[$l]}" -v b="$b" -v n="${outn[$l]}" 'BEGIN {
            printf "  %-18s %7.2f s  (cpu %6.2f s)  ratio %.2fx  %9d names out\n", w, t, c, t / b, n
        }'
    done
done
