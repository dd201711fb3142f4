#!/usr/bin/env bash
# Brings PAL programs over and checks that nothing changed: palbart
# assembles each program (no error allowed), pal2tarn converts it (exit 0,
# the .trn beside the source, one summary line that counts the source's
# lines and as many links as palbart made), tarn assembles the result
# ("No errors detected"), and the memory images of the two tapes must
# agree word for word, address for address, field for field.
#
#   compare.sh [-d TAPEDUMP] PAL2TARN TARN PROG.pal...
#
# One difference is allowed: on page 0 of a field, palbart references the
# pointer word of a link it made with the current-page bit set (5777),
# where tarn writes the page-zero form (5577); both name the same word.
# Such a word may differ in bit 0200 alone, and only where palbart's
# listing marks the word as made through a link ("@"), or where the word
# stands on a listing row of its own (the second statement of a line),
# where palbart shows no mark.
#
# palbart runs with -$: without the "$" at the end it writes the same tape
# and only complains of the missing "$" without that option.
#
# PAL2TARN_KEEP=1 keeps the scratch directory of a failing program.
set -u
tapedump=tapedump
if [[ ${1:-} == -d ]]; then tapedump=$2; shift 2; fi
if (( $# < 3 )); then
  echo "usage: compare.sh [-d TAPEDUMP] PAL2TARN TARN PROG.pal..." >&2
  exit 2
fi
pal2tarn=$1 tarn=$2
shift 2

# Addresses (five octal digits) of the words palbart's listing marks "@",
# and of the words on rows without a line number.
link_words() {
  sed -nE -e 's/^ *[0-9]+ +([0-7]{5}) +[0-7]{4}@.*/\1/p' \
          -e 's/^ {6}([0-7]{5})  [0-7]{4}( .*)?$/\1/p' "$1"
}

# Reads "FADDR WORD" dumps of both tapes and the link list; prints one line
# per difference, in address order.
image_diff() {   # pal-dump trn-dump links
  awk '
    FILENAME == ARGV[1] { link[$1] = 1; next }
    FILENAME == ARGV[2] { pal[$1] = $2; seen[$1] = 1; next }
    { trn[$1] = $2; seen[$1] = 1 }
    function oct(s,   i, v) { v = 0; for (i = 1; i <= length(s); i++) v = v * 8 + substr(s, i, 1); return v }
    function pagezero_link(a, p, t,   pv, tv) {
      if (!(a in link) || oct(a) % 4096 >= 128) return 0
      pv = oct(p); tv = oct(t)
      # an indirect memory reference with the current-page bit, and tarn
      # the same word without it
      # (octal 6000, 0400 and 0200 written in decimal)
      return pv < 3072 && int(pv / 256) % 2 == 1 && int(pv / 128) % 2 == 1 && tv == pv - 128
    }
    END {
      for (a in seen) {
        p = (a in pal) ? pal[a] : "----"
        t = (a in trn) ? trn[a] : "----"
        if (p == t || pagezero_link(a, p, t)) continue
        printf "  %s  palbart %s  tarn %s\n", a, p, t
      }
    }' "$3" "$1" "$2" | sort
}

failures=0
for source in "$@"; do
  name=$(basename "$source" .pal)
  work=$(mktemp -d)
  mkdir "$work/pal" "$work/trn"
  cp "$source" "$work/pal/$name.pal"
  cp "$source" "$work/trn/$name.pal"
  problem=""

  (cd "$work/pal" && palbart -\$ "$name.pal" >palbart.out 2>&1)
  status=$?
  if (( status != 0 )) || [[ -s $work/pal/$name.err ]] ||
     ! grep -q "No detected errors" "$work/pal/$name.lst" 2>/dev/null; then
    problem="palbart reports errors (status $status)"
    detail=$(cat "$work/pal/$name.err" "$work/pal/palbart.out" 2>/dev/null | head -20)
  fi

  if [[ -z $problem ]]; then
    "$pal2tarn" "$work/trn/$name.pal" >"$work/pal2tarn.out" 2>"$work/pal2tarn.err"
    status=$?
    if (( status != 0 )) || [[ ! -f $work/trn/$name.trn ]]; then
      problem="pal2tarn failed (status $status)"
      detail=$(head -20 "$work/pal2tarn.err")
    else
      # the summary: one line, the source's lines and palbart's links
      summary=$(<"$work/pal2tarn.err")
      lines=$(wc -l <"$source")
      [[ -s $source && $(tail -c 1 "$source" | od -An -c | tr -d ' ') != '\n' ]] && lines=$((lines + 1))
      links=$(sed -nE 's/^ *([0-9]+) links? generated.*/\1/p' "$work/pal/$name.lst" | head -1)
      links=${links:-0}
      pattern="^PAL2TARN - $lines lines? read, [0-9]+ statements? written, $links links? made explicit, [0-9]+ page-zero literals? placed, [0-9]+ names? renamed"
      if [[ $(wc -l <"$work/pal2tarn.err") != 1 ]] || ! grep -qE "$pattern" <<<"$summary"; then
        problem="pal2tarn's summary line is not what it should be ($lines lines, $links links)"
        detail=$summary
      fi
    fi
  fi

  if [[ -z $problem ]]; then
    "$tarn" -e "$work/trn/$name.trn" >/dev/null 2>"$work/tarn.err"
    status=$?
    if (( status != 0 )) || ! grep -q "^TARN - No errors detected" "$work/tarn.err"; then
      problem="tarn reports errors in the converted source (status $status)"
      detail=$(grep -v "^TARN - " "$work/tarn.err" | head -30)
    fi
  fi

  if [[ -z $problem ]]; then
    if ! "$tapedump" "$work/pal/$name.bin" >"$work/pal.dump" 2>"$work/dump.err" ||
       ! "$tapedump" "$work/trn/$name.bin" >"$work/trn.dump" 2>>"$work/dump.err"; then
      problem="a tape cannot be read"
      detail=$(cat "$work/dump.err")
    else
      listing=$work/pal/$name.lst
      # XLIST hides rows from the listing, and with them the link marks:
      # the links are read from the listing of the same program with
      # EJECT in place of XLIST, if that gives the same tape
      # (palbart deletes carriage returns: so does the copy, first)
      if tr -d '\r' <"$source" | grep -qiE '(^|[^A-Z0-9])XLIST([^A-Z0-9]|$)'; then
        mkdir "$work/listed"
        tr -d '\r' <"$source" |
          sed -E 's/(^|[^A-Za-z0-9])[Xx][Ll][Ii][Ss][Tt]([^A-Za-z0-9]|$)/\1EJECT\2/g' >"$work/listed/$name.pal"
        (cd "$work/listed" && palbart -\$ "$name.pal" >/dev/null 2>&1) &&
          cmp -s "$work/listed/$name.bin" "$work/pal/$name.bin" && listing=$work/listed/$name.lst
      fi
      link_words "$listing" >"$work/links"
      differences=$(image_diff "$work/pal.dump" "$work/trn.dump" "$work/links")
      if [[ -n $differences ]]; then
        problem="the memory images differ ($(wc -l <<<"$differences") words)"
        detail=$(head -40 <<<"$differences")
      fi
    fi
  fi

  if [[ -n $problem ]]; then
    echo "FAIL: $source: $problem"
    [[ -n $detail ]] && printf '%s\n' "$detail"
    if [[ ${PAL2TARN_KEEP:-0} == 1 ]]; then
      echo "  kept: $work"
    else
      rm -rf "$work"
    fi
    failures=$((failures + 1))
  else
    rm -rf "$work"
  fi
done

if (( $# > 1 )); then
  echo "$(( $# - failures )) passed, $failures failed"
fi
(( failures == 0 ))
