M 09LD1234
 -50000  -8000 -49700  -7600                500
H record three
X1second header
H end of header
H 21     3
E12101              2         2   1
     10     20     30     40
