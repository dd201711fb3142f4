# read_mif.awk - reads a memory initialization file of 12-bit words in
# octal and prints "address word" for every address, octal. Refuses other
# widths or radices, a missing or repeated address and bad digits.
function oct(s,    n, i, c) {
    if (s !~ /^[0-7]+$/) { bad("not an octal number: " s) }
    n = 0
    for (i = 1; i <= length(s); i++) { c = substr(s, i, 1); n = n * 8 + c }
    return n
}
function bad(why) { print "line " NR ": " why; failed = 1; exit 1 }
{ sub(/--.*/, ""); gsub(/^[ \t]+|[ \t]+$/, "") }
$0 == "" { next }
!inside {
    if ($0 ~ /^CONTENT[ \t]+BEGIN$/) { inside = 1; next }
    if ($0 !~ /^[A-Z_]+[ \t]*=[ \t]*[A-Z0-9]+[ \t]*;$/) bad("not a setting: " $0)
    key = $0; sub(/[ \t]*=.*/, "", key)
    val = $0; sub(/^[^=]*=[ \t]*/, "", val); sub(/[ \t]*;$/, "", val)
    set[key] = val
    next
}
$0 ~ /^END[ \t]*;$/ { done = 1; inside = 0; next }
{
    if ($0 !~ /:/ || $0 !~ /;$/) bad("not an entry: " $0)
    a = $0; sub(/[ \t]*:.*/, "", a)
    w = $0; sub(/^[^:]*:[ \t]*/, "", w); sub(/[ \t]*;$/, "", w)
    if (a ~ /^\[/) {
        first = a; sub(/^\[/, "", first); sub(/\.\..*/, "", first)
        last = a; sub(/^.*\.\./, "", last); sub(/\]$/, "", last)
    } else {
        first = last = a
    }
    lo = oct(first); hi = oct(last); v = oct(w)
    if (lo > hi) bad("range runs backwards: " a)
    if (v > 4095) bad("word wider than 12 bits: " w)
    for (n = lo; n <= hi; n++) {
        if (n in word) bad("address given twice: " n)
        word[n] = v
    }
}
END {
    if (failed) exit 1
    if (!done) { print "no CONTENT BEGIN ... END"; exit 1 }
    if (set["WIDTH"] != "12" || set["ADDRESS_RADIX"] != "OCT" || set["DATA_RADIX"] != "OCT") {
        print "WIDTH=" set["WIDTH"] " ADDRESS_RADIX=" set["ADDRESS_RADIX"] " DATA_RADIX=" set["DATA_RADIX"]
        exit 1
    }
    depth = set["DEPTH"] + 0
    for (n = 0; n < depth; n++) {
        if (!(n in word)) { print "address " n " not given"; exit 1 }
        printf "%o %04o\n", n, word[n]
    }
    for (n in word) if (n + 0 >= depth) { print "address " n " beyond DEPTH"; exit 1 }
}
