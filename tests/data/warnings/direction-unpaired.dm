M 09LD1234
 -50000  -8000 -49700  -7600                500
H record three
X1second header
H end of header
E66301              2         5   1
      0      0      0     10     20     20     10     20     40     40
