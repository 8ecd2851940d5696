#!/usr/bin/env python3
"""Writes the code tables that the kanji tests compare with, as the GNU C
library's iconv gives them, so that the tests check the same rows on every
system (the Windows code pages map rows that glibc refuses).

  jis-to-sjis.txt    JIS X 0208 code (as EUC-JP) -> SHIFT_JIS, "JJJJ SSSS"
  sjis-to-jis.txt    SHIFT_JIS lead 81-9F/E0-EF -> JIS X 0208 via EUC-JP, "SSSS JJJJ"
  cp932-fullwidth.txt  the full-width forms 8140..83FF of CP932 -> code point, "SSSS UUUU"

usage: make_code_tables.py OUTDIR          writes the tables
       make_code_tables.py --check DIR     exit 1 when DIR's tables differ
(Linux with glibc only)
"""
import argparse
import ctypes
import ctypes.util
import os
import sys
import tempfile

libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
libc.iconv_open.restype = ctypes.c_void_p
libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
libc.iconv.restype = ctypes.c_size_t
libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t),
                       ctypes.POINTER(ctypes.c_char_p), ctypes.POINTER(ctypes.c_size_t)]
libc.iconv_close.argtypes = [ctypes.c_void_p]


class Converter:
    def __init__(self, to, frm):
        self.cd = libc.iconv_open(to.encode(), frm.encode())
        if self.cd in (None, ctypes.c_void_p(-1).value):
            sys.exit(f"iconv cannot convert {frm} to {to}")

    def __call__(self, data):
        """The converted bytes, or None when iconv refuses them."""
        libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        outp = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(data))
        outleft = ctypes.c_size_t(16)
        if libc.iconv(self.cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp),
                      ctypes.byref(outleft)) == ctypes.c_size_t(-1).value:
            return None
        return outbuf.raw[:16 - outleft.value]


def write(path, rows):
    with open(path, "w", newline="\n") as out:
        for a, b in rows:
            out.write(f"{a:04X} {b:04X}\n")


TABLES = ("jis-to-sjis.txt", "sjis-to-jis.txt", "cp932-fullwidth.txt")


def main():
    parser = argparse.ArgumentParser(
        description="Writes the code tables the kanji tests compare with, as glibc's iconv gives them.")
    parser.add_argument("--check", metavar="DIR",
                        help="compare DIR's tables with a fresh set instead; exit 1 when one differs")
    parser.add_argument("outdir", nargs="?", default=".", help="the folder to write the tables to")
    args = parser.parse_args()
    if args.check is not None:
        with tempfile.TemporaryDirectory() as fresh:
            make(fresh)
            differ = [name for name in TABLES
                      if open(os.path.join(fresh, name), "rb").read()
                      != open(os.path.join(args.check, name), "rb").read()]
        for name in differ:
            print(f"{name} differs from what the C library gives; run tools/tables/make_code_tables.py")
        sys.exit(1 if differ else 0)
    make(args.outdir)


def make(outdir):
    os.makedirs(outdir, exist_ok=True)

    to_sjis = Converter("SHIFT_JIS", "EUC-JP")
    rows = []
    for j1 in range(0x21, 0x7F):
        for j2 in range(0x21, 0x7F):
            sjis = to_sjis(bytes([j1 | 0x80, j2 | 0x80]))
            if sjis is not None and len(sjis) == 2:
                rows.append((j1 << 8 | j2, sjis[0] << 8 | sjis[1]))
    write(os.path.join(outdir, "jis-to-sjis.txt"), rows)

    to_euc = Converter("EUC-JP", "SHIFT_JIS")
    rows = []
    for s1 in list(range(0x81, 0xA0)) + list(range(0xE0, 0xF0)):
        for s2 in range(0x40, 0xFD):
            if s2 == 0x7F:
                continue
            euc = to_euc(bytes([s1, s2]))
            if euc is None or len(euc) != 2 or euc[0] < 0xA1 or euc[0] == 0xFF:
                continue
            rows.append((s1 << 8 | s2, (euc[0] & 0x7F) << 8 | (euc[1] & 0x7F)))
    write(os.path.join(outdir, "sjis-to-jis.txt"), rows)

    to_utf32 = Converter("UTF-32LE", "CP932")
    rows = []
    for s1 in range(0x81, 0x84):
        for s2 in range(0x40, 0xFD):
            utf32 = to_utf32(bytes([s1, s2]))
            if utf32 is not None and len(utf32) == 4:
                rows.append((s1 << 8 | s2, int.from_bytes(utf32, "little")))
    write(os.path.join(outdir, "cp932-fullwidth.txt"), rows)


if __name__ == "__main__":
    main()
