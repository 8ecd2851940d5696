"""What the end-to-end scripts share: the readers they need (or a skip),
the failures and skips they find, kept as they are found, and working
directories made from sample sheets."""
import importlib
import os
import shutil
import sys

failures = []
skips = []


def require(module, what, package):
    """The module imported; without it the script is skipped (exit status
    77), naming what is missing and the Debian package that has it."""
    try:
        return importlib.import_module(module)
    except ImportError:
        print("%s %s not installed (Debian: %s); skipping" % (what, "are" if what.endswith("s") else "is", package))
        sys.exit(77)


def require_program(name, package):
    """The program's path on PATH; without it the script is skipped."""
    path = shutil.which(name)
    if path is None:
        print("%s is not installed (Debian: %s); skipping" % (name, package))
        sys.exit(77)
    return path


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def check(condition, message):
    if not condition:
        fail(message)
    return condition


def make_work(root, name, template, sheets):
    """root/name with DM (holding copies of sheets), DXF and Def (holding
    the tables template)."""
    work = os.path.join(root, name)
    for sub in ("DM", "DXF", "Def"):
        os.makedirs(os.path.join(work, sub))
    shutil.copy(template, os.path.join(work, "Def", "dxfhdr.txt"))
    for sheet in sheets:
        shutil.copy(sheet, os.path.join(work, "DM"))
    return work
