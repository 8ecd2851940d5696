M 09LD1234
 -50000    XXX -49700  -7600                500
H record three
X1second header
H end of header
E12101              2         2   1
     10     20     30     40
