#!/usr/bin/env bash
# 10,000 any words and 10,000 end words on COUNT generated names, end to end:
# `velkarn-cli filter` against a shell pipeline doing the same work (mawk
# cleaning, grep -F over the words, mawk de-duplication), and against itself
# with one word. Both outputs must be byte-identical. See bench/README.md for
# how the words are chosen so that grep's "contains" / "ends with" gives the
# word tests' verdicts.
#
# usage: bench/run_words_bench.sh [BUILD_DIR] [COUNT] [RUNS]
#   BUILD_DIR  the build tree with velkarn-cli, bench/make_corpus and
#              bench/print_keywords (default: build)
#   COUNT      names in the corpus (default: 10000000)
#   RUNS       timed runs of each command, taking turns (default: 3)
# Environment: WORDS (default 10000), the number of words of each list.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$root/build}
count=${2:-10000000}
runs=${3:-3}
nwords=${WORDS:-10000}

cli=$build/velkarn-cli
make_corpus=$build/bench/make_corpus
print_keywords=$build/bench/print_keywords
for f in "$cli" "$make_corpus" "$print_keywords"; do
    [[ -x $f ]] || { echo "run_words_bench: $f is missing; build first" >&2; exit 2; }
done
for p in mawk grep; do
    command -v "$p" > /dev/null || { echo "run_words_bench: $p is missing" >&2; exit 2; }
done
[[ -x /usr/bin/time ]] || { echo "run_words_bench: /usr/bin/time is missing (Debian package 'time')" >&2; exit 2; }

export LC_ALL=C
work=$(mktemp -d "${TMPDIR:-/tmp}/velkarn-words-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# --- Preparation (not timed) -------------------------------------------------
"$make_corpus" "$count" lines > "$work/corpus.txt"
echo "corpus: $count names, $(wc -c < "$work/corpus.txt") bytes"
# The names as the word tests see them (cleaned, past the length and
# character tests, repeats kept): the keywords whose test could judge one of
# them otherwise than grep are left out.
mawk -f "$root/bench/clean.awk" "$work/corpus.txt" > "$work/clean.txt"
echo "names reaching the word tests: $(wc -l < "$work/clean.txt")"
"$print_keywords" any "$nwords" "$work/clean.txt" > "$work/any.txt"
"$print_keywords" end "$nwords" "$work/clean.txt" > "$work/end.txt"
# The end words for grep -F with a mark after them; the cleaning pipeline
# prints every name with the same mark after it, so "word|" is found only at
# the end of a name. ('|' is a separator of the import: no name holds it.)
sed 's/$/|/' "$work/end.txt" > "$work/end.pat"

# Word lists files as the window saves them: the words of the pipeline; the
# first keywords of bench/Keywords.h as they come, none left out (more of
# them hit than of the pipeline's, so the run keeps more names); and one word
# (the first keyword, a word of the corpus).
make_words() {  # FILE LIST WORDS...
    local file=$1 list=$2
    shift 2
    "$cli" words --defaults --file "$file" add "$list" "$@"
    local n
    n=$("$cli" words --file "$file" show | sed -n "s/^# $list words: //p")
    [[ $n == "$#" ]] || { echo "run_words_bench: $file holds $n $list words, not $#" >&2; exit 1; }
}
mapfile -t any_words < "$work/any.txt"
mapfile -t end_words < "$work/end.txt"
make_words "$work/any-many.flt" any "${any_words[@]}"
make_words "$work/end-many.flt" end "${end_words[@]}"
mapfile -t any_words < <("$print_keywords" any "$nwords")
mapfile -t end_words < <("$print_keywords" end "$nwords")
make_words "$work/any-first.flt" any "${any_words[@]}"
make_words "$work/end-first.flt" end "${end_words[@]}"
one_any=$("$print_keywords" any 1)
one_end=$("$print_keywords" end 1)
make_words "$work/any-one.flt" any "$one_any"
# The one any word and 9,999 more that no name holds (keywords with "zqj"
# after them): as many words as the pipeline's, the same names kept as one
# word keeps, so that the cost of the words is seen apart from the cost of
# keeping more names.
mapfile -t same_words < <("$print_keywords" any "$nwords" | sed '1!s/$/zqj/')
[[ ${same_words[0]} == "$one_any" ]] || { echo "run_words_bench: the first keyword is not $one_any" >&2; exit 1; }
make_words "$work/any-same.flt" any "${same_words[@]}"
make_words "$work/end-one.flt" end "$one_end"
rm -f "$work/clean.txt"

# --- The commands ------------------------------------------------------------
clean_awk=$root/bench/clean.awk
corpus=$work/corpus.txt
# pipe_any / pipe_end: the shell pipelines; cli_*: velkarn-cli.
declare -A cmd
cmd[pipe_any]="mawk -f '$clean_awk' '$corpus' | grep -F -f '$work/any.txt' | mawk '!seen[\$0]++'"
cmd[pipe_end]="mawk -v 'ORS=|\\n' -f '$clean_awk' '$corpus' | grep -F -f '$work/end.pat' | mawk -F'|' '!seen[\$1]++ { print \$1 }'"
cmd[cli_any_many]="'$cli' filter --defaults --any-filter --words '$work/any-many.flt' '$corpus'"
cmd[cli_any_first]="'$cli' filter --defaults --any-filter --words '$work/any-first.flt' '$corpus'"
cmd[cli_any_one]="'$cli' filter --defaults --any-filter --words '$work/any-one.flt' '$corpus'"
cmd[cli_any_same]="'$cli' filter --defaults --any-filter --words '$work/any-same.flt' '$corpus'"
cmd[cli_end_many]="'$cli' filter --defaults --end-filter --words '$work/end-many.flt' '$corpus'"
cmd[cli_end_first]="'$cli' filter --defaults --end-filter --words '$work/end-first.flt' '$corpus'"
cmd[cli_end_one]="'$cli' filter --defaults --end-filter --words '$work/end-one.flt' '$corpus'"
order=(pipe_any cli_any_many cli_any_first cli_any_one cli_any_same pipe_end cli_end_many cli_end_first
    cli_end_one)

echo "pipe_*: the pipeline with the $nwords words; cli_*_many: velkarn-cli with the same words;"
echo "cli_*_first: with the first $nwords keywords, none left out; cli_*_one: with one word"
echo "cli_any_same: the one any word and $((nwords - 1)) words no name holds (the names of cli_any_one)"
echo "(any: $one_any, end: $one_end)"
echo "pipeline, any: ${cmd[pipe_any]//$work\//}"
echo "pipeline, end: ${cmd[pipe_end]//$work\//}"

# measure NAME: runs the command once; appends "NAME WALL CPU" to results.
: > "$work/results.txt"
measure() {
    local name=$1
    /usr/bin/time -f '%e %U %S' -o "$work/time.txt" \
        bash -o pipefail -c "${cmd[$name]}" > "$work/$name.out"
    local wall user sys
    read -r wall user sys < "$work/time.txt"
    local cpu
    cpu=$(mawk -v u="$user" -v s="$sys" 'BEGIN { printf "%.2f", u + s }')
    echo "$name $wall $cpu" >> "$work/results.txt"
    printf '  %-14s %7.2f s wall %7.2f s cpu %9d names\n' "$name" "$wall" "$cpu" \
        "$(wc -l < "$work/$name.out")"
}

status=0
for ((r = 1; r <= runs; r++)); do
    echo "run $r of $runs"
    for name in "${order[@]}"; do
        measure "$name"
    done
    if ! cmp -s "$work/cli_any_one.out" "$work/cli_any_same.out"; then
        echo "FAIL: any words: the added words that no name holds changed the output" >&2
        status=1
    fi
    for t in any end; do
        if ! cmp -s "$work/pipe_$t.out" "$work/cli_${t}_many.out"; then
            echo "FAIL: $t words: the outputs differ" >&2
            cmp "$work/pipe_$t.out" "$work/cli_${t}_many.out" >&2 || true
            status=1
        fi
    done
done
[[ $status == 0 ]] || exit 1
echo "outputs identical: any $(wc -l < "$work/cli_any_many.out") names," \
    "end $(wc -l < "$work/cli_end_many.out") names"

# --- Summary: medians (and the range) of each command's runs ----------------
stat() {  # NAME FIELD(2 wall, 3 cpu) -> "median min max"
    mawk -v name="$1" -v f="$2" '$1 == name { t[n++] = $f }
        END {
            for (i = 0; i < n; i++) for (j = i + 1; j < n; j++) if (t[j] < t[i]) { x = t[i]; t[i] = t[j]; t[j] = x }
            med = (n % 2) ? t[int(n / 2)] : (t[n / 2 - 1] + t[n / 2]) / 2
            print med, t[0], t[n - 1]
        }' "$work/results.txt"
}
echo
echo "medians of $runs runs (range), seconds:"
printf '  %-14s %22s %22s\n' "" wall cpu
for name in "${order[@]}"; do
    read -r wm wl wh < <(stat "$name" 2)
    read -r cm cl ch < <(stat "$name" 3)
    printf '  %-14s %6.2f (%5.2f-%5.2f) %6.2f (%5.2f-%5.2f)\n' "$name" "$wm" "$wl" "$wh" "$cm" "$cl" "$ch"
done
ratio() {  # A B FIELD -> median(A) / median(B)
    local a b
    a=$(stat "$1" "$3" | cut -d' ' -f1)
    b=$(stat "$2" "$3" | cut -d' ' -f1)
    mawk -v a="$a" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'
}
echo
for t in any end; do
    echo "$t words:"
    echo "  pipeline / velkarn-cli, the same words:  wall $(ratio "pipe_$t" "cli_${t}_many" 2)x," \
        "cpu $(ratio "pipe_$t" "cli_${t}_many" 3)x (target: above 1)"
    echo "  velkarn-cli, the same words / one word:  wall $(ratio "cli_${t}_many" "cli_${t}_one" 2)x," \
        "cpu $(ratio "cli_${t}_many" "cli_${t}_one" 3)x (target: at most 2)"
    echo "  velkarn-cli, the first words / one word: wall $(ratio "cli_${t}_first" "cli_${t}_one" 2)x," \
        "cpu $(ratio "cli_${t}_first" "cli_${t}_one" 3)x (target: at most 2)"
    if [[ $t == any ]]; then
        echo "  velkarn-cli, $nwords words keeping one word's names / one word:" \
            "wall $(ratio cli_any_same cli_any_one 2)x, cpu $(ratio cli_any_same cli_any_one 3)x (target: at most 2)"
    fi
done
