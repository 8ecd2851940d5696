  09LD1234
 -40000  -8000 -39700  -7600
00 record three
H  header end
E78110              2  1      3   1     10     10      0
