  09LD1234
 -40000  -8000 -39700  -7600
00 record three
H  header end
E78110              2  1     10   1  150.0  200.0      0
0    0.0   30    5 0El5~ET@iBeED6h0lCzL\    2b$,4X                                  
