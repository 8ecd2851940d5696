"""What the end-to-end scripts share: the failures and skips they find, kept
as they are found, and working directories made from sample sheets."""
import os
import shutil

failures = []
skips = []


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
