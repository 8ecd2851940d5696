M 09LD1234
 -50000  -8000 -49700  -7600                500
H record three
X1second header
H end of header
E51111              2         0   0    300    400
