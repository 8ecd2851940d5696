M 09LD1234
 -50000  -8000 -49700  -7600                500
H record three
X1second header
H end of header
H 21     3
E12101              2         2   1
     10     20     30     40
E12101              2         8   2
      1      2      3      4      5      6      7      8      9     10     11     12
     13     14     15