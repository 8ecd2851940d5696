M 09LD1234
 -50000  -8000 -49700  -7600                500
H record three
X1second header
H end of header
E77101              2  1      2   1    100    200
0    0.0   20    2 0‚ ‚¢
