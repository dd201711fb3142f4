# read_coe.awk - reads a coefficient file of radix 8 and prints
# "address word" for each value of its vector, octal. Refuses another
# radix, a vector not closed by ";" and bad digits.
function bad(why) { print why; failed = 1; exit 1 }
/^[ \t]*;/ { next }                      # a comment line
{ text = text " " $0 }
END {
    if (failed) exit 1
    gsub(/[ \t\r]/, "", text)
    if (text !~ /^memory_initialization_radix=8;memory_initialization_vector=[0-7,]+;$/)
        bad("not a radix 8 coefficient file")
    sub(/^.*vector=/, "", text); sub(/;$/, "", text)
    n = split(text, v, ",")
    for (i = 1; i <= n; i++) {
        if (v[i] == "") bad("empty value " i)
        w = 0
        for (j = 1; j <= length(v[i]); j++) w = w * 8 + substr(v[i], j, 1)
        if (w > 4095) bad("word wider than 12 bits: " v[i])
        printf "%o %04o\n", i - 1, w
    }
}
