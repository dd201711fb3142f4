// readmemh.v - reads a .mem image into a 32768-word memory with $readmemh
// and prints "address word" for the first +depth words, octal; a word the
// file leaves alone keeps bit 12 of its start value and prints as "-".
//   vvp -n readmemh.vvp +file=NAME +depth=N
module readmemh;
  reg [12:0] mem [0:32767];
  reg [8*512-1:0] file;
  integer depth, i;
  initial begin
    if (!$value$plusargs("file=%s", file) || !$value$plusargs("depth=%d", depth)) begin
      $display("usage: vvp readmemh.vvp +file=NAME +depth=N");
      $finish;
    end
    for (i = 0; i < 32768; i = i + 1)
      mem[i] = 13'o10000;
    $readmemh(file, mem);
    for (i = 0; i < depth; i = i + 1)
      if (mem[i][12])
        $display("%0o -", i);
      else
        $display("%0o %04o", i, mem[i][11:0]);
    $finish;
  end
endmodule
