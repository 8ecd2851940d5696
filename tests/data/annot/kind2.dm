  09LD1234
 -40000  -8000 -39700  -7600
00 record three
H  header end
E77311              2  2      6   1  100.5  50.25   1234
0    0.0   12    0 012.345 and the rest of the record                               
E78131              2  2     12   1     80     90      0
0   45.0   20    2 1KOKUDO-CHIRI-IN                                                 
