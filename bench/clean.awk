# The cleaning and the tests of filter.awk that come before the word tests,
# without its de-duplication: trim, lower-case, remove "http://", "www.",
# slashes and a final full stop, keep lengths 5 to 20, drop names with any of
# "-xyz". What it prints is what the filter run's word tests see, in input
# order, repeats included.
# Run as: LC_ALL=C mawk -f clean.awk names.txt
{
    s = $0
    if (s ~ /^[\t\n\v\f\r ]/) sub(/^[\t\n\v\f\r ]+/, "", s)
    if (s ~ /[\t\n\v\f\r ]$/) sub(/[\t\n\v\f\r ]+$/, "", s)
    s = tolower(s)
    if (index(s, "/")) {
        gsub(/http:\/\//, "", s)
        if (index(s, "www.")) gsub(/www\./, "", s)
        gsub(/\//, "", s)
    } else if (index(s, "www.")) {
        gsub(/www\./, "", s)
    }
    sub(/\.$/, "", s)
    n = length(s)
    if (n < 5 || n > 20) next
    if (s ~ /[-xyz]/) next
    print s
}
