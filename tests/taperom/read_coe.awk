# read_coe.awk - reads a coefficient file as the FPGA vendor documents the
# format and prints "address word" for each value of its vector, the
# address in octal, the word as four octal digits.
#
# Accepted, and nothing else: comment lines, whose first character is ";";
# "memory_initialization_radix=N;" with N 2, 10 or 16; then
# "memory_initialization_vector=" and the values in that radix, separated
# by commas or white space (line ends included), the last one followed by
# ";". A radix of 8 (which the tools refuse), a vector not closed, a
# missing radix, digits outside the radix, text after the closing ";" and
# a word wider than 12 bits are refused, with exit status 1.
function bad(why) { print why; failed = 1; exit 1 }
/^;/ { next }                            # a comment line
{ text = text "\n" $0 }
END {
    if (failed) exit 1
    gsub(/\r/, "", text)
    if (!match(text, /^[ \t\n]*memory_initialization_radix[ \t\n]*=[ \t\n]*[0-9]+[ \t\n]*;/))
        bad("no memory_initialization_radix=N; first")
    head = substr(text, 1, RLENGTH); text = substr(text, RLENGTH + 1)
    gsub(/[^0-9]/, "", head); radix = head + 0
    if (radix == 2) digits = "01"
    else if (radix == 10) digits = "0123456789"
    else if (radix == 16) digits = "0123456789abcdef"
    else bad("radix " radix " is none of 2, 10 and 16")
    if (!match(text, /^[ \t\n]*memory_initialization_vector[ \t\n]*=/))
        bad("no memory_initialization_vector= after the radix")
    text = substr(text, RLENGTH + 1)
    end = index(text, ";")
    if (end == 0) bad("the vector is not closed by \";\"")
    rest = substr(text, end + 1); text = substr(text, 1, end - 1)
    if (rest !~ /^[ \t\n]*$/) bad("text after the vector's \";\"")
    gsub(/[ \t\n]*,[ \t\n]*/, ",", text)          # a comma with blanks around it
    gsub(/^[ \t\n]+|[ \t\n]+$/, "", text)
    gsub(/[ \t\n]+/, ",", text)                  # blanks alone separate too
    n = split(text, v, ",")
    for (i = 1; i <= n; i++) {
        if (v[i] == "") bad("empty value " i)
        w = 0
        for (j = 1; j <= length(v[i]); j++) {
            d = index(digits, tolower(substr(v[i], j, 1)))
            if (d == 0) bad("\"" v[i] "\" is no number of radix " radix)
            w = w * radix + d - 1
        }
        if (w > 4095) bad("word wider than 12 bits: " v[i])
        printf "%o %04o\n", i - 1, w
    }
}
