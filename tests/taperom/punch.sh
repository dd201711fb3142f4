# punch.sh - punches binary loader tapes frame by frame, for the tests of
# the ROM image builder. Source it, then:
#   start NAME; field F; origin ADDR; word W ...; finish
# Numbers in any bash radix (0NNN is octal). finish punches the checksum
# of the segment and the trailer; start or finish may be repeated to put
# several segments in one file.
tape=
sum=0
frame() {   # one frame; frames without channel 8 count in the checksum
  local v=$(( $1 ))
  printf "\\$(printf %03o "$v")" >>"$tape"
  (( v & 0200 )) || sum=$(( sum + v ))
}
leader() { local i; for ((i = 0; i < 32; i++)); do frame 0200; done; }
field()  { frame $(( 0300 | ($1 << 3) )); }
origin() { frame $(( 0100 | (($1 >> 6) & 077) )); frame $(( $1 & 077 )); }
word()   { frame $(( ($1 >> 6) & 077 )); frame $(( $1 & 077 )); }
finish() { word $(( sum & 07777 )); sum=0; leader; }
start()  { tape=$1; sum=0; : >"$tape"; leader; }
