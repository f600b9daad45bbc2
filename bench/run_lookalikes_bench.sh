#!/usr/bin/env bash
# How many of the lookalikes an attacker could register the lookalikes filter
# keeps (recall), and how many plain dictionary words under .com it takes for
# one of the same brands (false positives), at the default distance and IDN
# setting, with every name reaching the filter:
#   velkarn-cli filter --defaults --min 1 --max 255 --ignore-chars "" \
#       --lookalikes keep --watch-word BRAND...
# The lookalikes come from bench/make_lookalikes (homoglyphs in their xn--
# form, insertions, omissions, transpositions, repetitions, hyphens, dots,
# vowel swaps, bit flips); the plain words from the system's word list
# (/usr/share/dict/american-english, Debian package wamerican), each word of
# letters a-z with .com. Prints the recall per brand and in all, the plain
# words taken and, with --dictionary pointing at an empty word list, the same
# without the dictionary's words counting as ordinary.
#
# usage: bench/run_lookalikes_bench.sh [BUILD_DIR] [BRAND...]
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
shift || true
brands=("$@")
[[ ${#brands[@]} -gt 0 ]] || brands=(paypal amazon google microsoft netflix facebook linkedin
    dropbox apple chase github instagram)
cli=$build/velkarn-cli
for f in "$cli" "$build/bench/make_lookalikes"; do
    [[ -x $f ]] || { echo "run_lookalikes_bench: $f is missing; build first" >&2; exit 2; }
done
words=/usr/share/dict/american-english
[[ -r $words ]] || { echo "run_lookalikes_bench: no system word list (wamerican)" >&2; exit 2; }

export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-lookalikes-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/make_lookalikes" "${brands[@]}" > "$work/variants.tsv"
cut -f2 "$work/variants.tsv" > "$work/variants.txt"
grep -x '[a-z]*' "$words" | sort -u | sed 's/$/.com/' > "$work/plain.txt"
: > "$work/empty.txt"

watch=()
for b in "${brands[@]}"; do watch+=(--watch-word "$b"); done
run() {  # input, extra options...
    local input=$1
    shift
    "$cli" filter --defaults --min 1 --max 255 --ignore-chars "" --lookalikes keep \
        "${watch[@]}" "$@" "$input"
}

run "$work/variants.txt" > "$work/kept.txt"
echo "recall at the default settings ($(wc -l < "$work/variants.txt") lookalikes of ${#brands[@]} brands):"
mawk -F'\t' 'NR == FNR { kept[$0] = 1; next }
    { total[$1]++; if ($2 in kept) hit[$1]++ }
    END {
        for (b in total) {
            printf "  %-10s %5d of %5d  %6.2f%%\n", b, hit[b], total[b], 100 * hit[b] / total[b]
            all += total[b]; got += hit[b]
        }
        printf "  %-10s %5d of %5d  %6.2f%%\n", "all", got, all, 100 * got / all
    }' "$work/kept.txt" "$work/variants.tsv" | sort -k1,1
echo "missed (first 40):"
cut -f2 "$work/variants.tsv" | grep -v -x -F -f "$work/kept.txt" | head -40 | tr '\n' ' '
echo

run "$work/plain.txt" > "$work/plain-kept.txt"
echo "plain words taken for a brand: $(wc -l < "$work/plain-kept.txt") of $(wc -l < "$work/plain.txt")"
tr '\n' ' ' < "$work/plain-kept.txt"
echo
run "$work/plain.txt" --dictionary "$work/empty.txt" > "$work/plain-bare.txt"
echo "without the dictionary's words as ordinary ones: $(wc -l < "$work/plain-bare.txt")"
run "$work/variants.txt" --dictionary "$work/empty.txt" > "$work/kept-bare.txt"
echo "  and the recall: $(wc -l < "$work/kept-bare.txt") of $(wc -l < "$work/variants.txt")"
