  09LD1234
 -40000  -8000 -39700  -7600
00 record three
H  header end
E78131              2  2     12   1     70     70      0
0    0.0   10    0 0ABCDEFGHIJ
E78131              2  2     70   2     71     70      0
0    0.0   10    0 0NAME
C                   EOF
E78131              2  2      5   1     72     70      0
0    0.0   10    0 0AFTER                                                           
