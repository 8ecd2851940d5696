M 09LD1234
 -50000  -8000 -49700  -7600                500
H record three
X1second header
H end of header
E12101              2        10   1
      1      2      3      4      5      6      7      8      9     10     11     12
