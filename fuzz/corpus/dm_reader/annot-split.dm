  09LD1234
 -40000  -8000 -39700  -7600
00 record three
H  header end
E78115              2  1     25   1   10.0   20.0      0
0    0.0   10    2 0El5~ET@iBeED6h2b$,4X0lCzL\;0HVCO9qEZ8rDL>JK\D#<KA0              
E78121              2  2     50   1   30.0   40.0      0
0   30.0    8    0 0MINAMI-AOYAMA-ITCHOME-KOSATEN-MAE-BUS-TEIRYUJO-NORTHBOUND       
