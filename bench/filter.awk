# The filter run with the default settings, for comparison: trim, lower-case,
# remove "http://", "www.", slashes and a final full stop, keep lengths 5 to 20, drop names with
# any of "-xyz", and keep the first of names equal ignoring case, in order.
# Run as: LC_ALL=C mawk -f filter.awk names.txt
# With -v keep_equal=1 it leaves the de-duplication to a later stage (such as
# mawk '!seen[$0]++'): the names it prints are lower-cased already.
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
    if (!keep_equal) {
        if (s in seen) next
        seen[s] = 1
    }
    print s
}
