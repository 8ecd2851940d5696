#!/usr/bin/python3
"""The tables template rule against two real DXF readers, ezdxf and GDAL's
ogrinfo, on a table of small templates.

Usage: template_readers_test.py KELVORIN_CONVERT SOURCE_DIR

Each template is put into Def/dxfhdr.txt and a sample sheet converted, with
and without --declare-codepage. Where kelvorin-convert accepts the template,
both readers must read the DXF it wrote with every entity. Where it refuses
it (exit status 2), the DXF that the frame would have written (the frame's
head, the template's copied part, the entities and the trailer of an
accepted run) must fail at least one reader. Every case also states which of
the two the rule must say, so that a rule that grows looser or stricter
fails here.

Exit status 0 on success, 1 on failure, 77 when a reader is not installed.
"""
import os
import shutil
import subprocess
import sys
import tempfile

# The end-to-end scripts' shared checks.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import e2e_checks  # noqa: E402

ezdxf = e2e_checks.require("ezdxf", "ezdxf", "python3-ezdxf")
OGRINFO = e2e_checks.require_program("ogrinfo", "gdal-bin")

CONVERT, SOURCE_DIR = sys.argv[1], sys.argv[2]
# A small sheet of lines, circles, points and annotations.
SHEET = os.path.join(SOURCE_DIR, "tests", "data", "dm", "elements.dm")
TIMEOUT = 60

failures = []


def fail(message):
    failures.append(message)
    print("FAIL:", message)


def groups(*pairs):
    """Template lines of (code, value) pairs, CR LF ends."""
    return "".join("%3s\r\n%s\r\n" % (code, value) for code, value in pairs).encode("ascii")


def source(path):
    with open(os.path.join(SOURCE_DIR, path), "rb") as f:
        return f.read()


TABLES_END = ((0, "ENDSEC"),)
ENTITIES = ((0, "SECTION"), (2, "ENTITIES"))
LTYPE_TABLE = ((0, "TABLE"), (2, "LTYPE"), (70, 1), (0, "LTYPE"), (2, "CONTINUOUS"), (70, 0), (3, "Solid line"),
               (72, 65), (73, 0), (40, "0.0"), (0, "ENDTAB"))
LAYER_TABLE = ((0, "TABLE"), (2, "LAYER"), (70, 1), (0, "LAYER"), (2, "0"), (70, 0), (62, 7), (6, "CONTINUOUS"),
               (0, "ENDTAB"))
BLOCK = ((0, "BLOCK"), (8, "0"), (2, "MARK"), (70, 0), (10, "0.0"), (20, "0.0"), (3, "MARK"), (0, "LINE"), (8, "0"),
         (10, "0.0"), (20, "0.0"), (11, "1.0"), (21, "1.0"), (0, "ENDBLK"), (8, "0"))


def section(name, *content):
    return ((0, "SECTION"), (2, name)) + content + ((0, "ENDSEC"),)


# (what, template bytes, accepted by the rule)
CASES = [
    ("the shipped template", source("data/Def/dxfhdr.txt"), True),
    ("the small template of the golden tests", source("tests/data/intermediate/dxfhdr-small.txt"), True),
    ("the small template of the frame tests", source("tests/data/dxf/template-small.txt"), True),
    ("an empty TABLES section", groups(*TABLES_END, *ENTITIES), True),
    ("TABLES with a LAYER table and no LTYPE table", groups(*LAYER_TABLE, *TABLES_END, *ENTITIES), True),
    ("an empty BLOCKS section", groups(*LTYPE_TABLE, *TABLES_END, *section("BLOCKS"), *ENTITIES), True),
    ("a BLOCKS section with a block", groups(*TABLES_END, *section("BLOCKS", *BLOCK), *ENTITIES), True),
    ("groups of the section head and of an ENDTAB",
     groups((999, "note"), (5, "1A"), *LTYPE_TABLE, (5, "1B"), *TABLES_END, *ENTITIES), True),
    ("code lines with blanks and a sign, LF line ends, no last line end",
     b"0\nENDSEC\n +0 \nSECTION\n2\nENTITIES", True),
    ("lines after the first line that begins with #",
     groups(*TABLES_END, *ENTITIES) + b"# not copied\r\n  0\r\nSECTION\r\n", True),

    ("nothing copied", b"# only a note\r\n", False),
    ("only 0 SECTION / 2 ENTITIES", groups(*ENTITIES), False),
    ("a whole HEADER section and no end of TABLES",
     groups(*section("HEADER", (9, "$ACADVER"), (1, "AC1009")), *ENTITIES), False),
    ("a table without ENDTAB", groups(*LTYPE_TABLE[:-1], *TABLES_END, *ENTITIES), False),
    ("tables without the end of TABLES", groups(*LTYPE_TABLE, *ENTITIES), False),
    ("a table without a name", groups((0, "TABLE"), (70, 1), (0, "ENDTAB"), *TABLES_END, *ENTITIES), False),
    ("a table of an unknown name",
     groups((0, "TABLE"), (2, "FOO"), (70, 1), (0, "FOO"), (2, "X"), (0, "ENDTAB"), *TABLES_END, *ENTITIES), False),
    ("a table entry without a name",
     groups((0, "TABLE"), (2, "LAYER"), (70, 1), (0, "LAYER"), (70, 0), (62, 7), (0, "ENDTAB"), *TABLES_END,
            *ENTITIES), False),
    ("an entity in TABLES outside a table",
     groups((0, "LINE"), (8, "0"), (10, 0), (20, 0), (11, 1), (21, 1), *TABLES_END, *ENTITIES), False),
    ("an ENDTAB without a table", groups((0, "ENDTAB"), *TABLES_END, *ENTITIES), False),
    ("a second ENDTAB", groups((0, "TABLE"), (2, "LTYPE"), (0, "ENDTAB"), (0, "ENDTAB"), *TABLES_END, *ENTITIES),
     False),
    ("a second HEADER section", groups(*TABLES_END, *section("HEADER", (9, "$ACADVER"), (1, "AC1009")), *ENTITIES),
     False),
    ("a CLASSES section", groups(*TABLES_END, *section("CLASSES"), *ENTITIES), False),
    ("an OBJECTS section", groups(*TABLES_END, *section("OBJECTS"), *ENTITIES), False),
    ("a second TABLES section", groups(*TABLES_END, *section("TABLES"), *ENTITIES), False),
    ("two BLOCKS sections", groups(*TABLES_END, *section("BLOCKS"), *section("BLOCKS"), *ENTITIES), False),
    ("a BLOCKS section without its end", groups(*TABLES_END, (0, "SECTION"), (2, "BLOCKS"), *ENTITIES), False),
    ("a group after the end of TABLES", groups(*TABLES_END, (5, "1A"), *ENTITIES), False),
    ("a group between SECTION and its name", groups(*TABLES_END, (0, "SECTION"), (70, 1), (2, "ENTITIES")), False),
    ("an ENTITIES section before the last", groups(*TABLES_END, *section("ENTITIES"), *ENTITIES), False),
    ("an EOF inside", groups(*TABLES_END, (0, "EOF"), *ENTITIES), False),
    ("an ENDSEC with a blank after it", groups((0, "ENDSEC "), *ENTITIES), False),
    ("an ENDSEC in small letters", groups((0, "endsec"), *ENTITIES), False),
    ("a code line that is no number", groups(("x", "ENDSEC"), *ENTITIES), False),
    ("a negative group code", groups((-5, "x"), *TABLES_END, *ENTITIES), False),
    ("an odd number of lines", groups(*TABLES_END, *ENTITIES) + b"  0\r\n", False),
]


def convert(work, options):
    shutil.rmtree(os.path.join(work, "DXF"), ignore_errors=True)
    os.mkdir(os.path.join(work, "DXF"))
    run = subprocess.run([CONVERT, "-C", work, "--quiet"] + options, capture_output=True, timeout=TIMEOUT)
    path = os.path.join(work, "DXF", "S.DXF")
    data = None
    if os.path.exists(path):
        with open(path, "rb") as f:
            data = f.read()
    return run.returncode, run.stderr.decode("utf-8", "replace"), data


def put_template(work, data):
    with open(os.path.join(work, "Def", "dxfhdr.txt"), "wb") as f:
        f.write(data)


def copied_part(template):
    """The lines the frame copies, each ended by CR LF."""
    out = []
    for line in template.split(b"\n") if template else []:
        if line.startswith(b"#"):
            break
        out.append(line[:-1] if line.endswith(b"\r") else line)
    if out and out[-1] == b"" and template.endswith(b"\n"):
        out.pop()
    return b"".join(line + b"\r\n" for line in out)


def read_ezdxf(path):
    """Entities in the model space, or the reader's complaint."""
    try:
        return len(ezdxf.readfile(path, encoding="cp932").modelspace()), None
    except Exception as error:  # any exception is a refusal to read
        return None, "%s: %s" % (type(error).__name__, str(error)[:120])


def read_gdal(path):
    """Features of the file, or the reader's complaint."""
    run = subprocess.run([OGRINFO, "--config", "DXF_ENCODING", "CP932", "-ro", "-al", "-so", path],
                         capture_output=True, text=True, errors="replace", timeout=TIMEOUT)
    if run.returncode != 0 or "ERROR" in run.stderr:
        return None, run.stderr.strip()[:160]
    counts = [int(line.split(":")[1]) for line in run.stdout.splitlines() if line.startswith("Feature Count:")]
    return (counts[0] if counts else None), None


def main():
    work = tempfile.mkdtemp(prefix="kelvorin-templates-")
    try:
        for folder in ("DM", "Def"):
            os.mkdir(os.path.join(work, folder))
        shutil.copy(SHEET, os.path.join(work, "DM", "S.SHI"))
        variants = {}
        for name, options in (("plain", []), ("code page", ["--declare-codepage"])):
            # The frame around the template: the head up to "2 TABLES", and the
            # entities with the trailer, from a run with an empty TABLES section.
            base = groups(*TABLES_END, *ENTITIES)
            put_template(work, base)
            status, err, data = convert(work, options)
            if status != 0 or data is None:
                fail("the base template is refused (%s): %s" % (name, err))
                return
            head = data.index(b"  2\r\nTABLES\r\n") + len(b"  2\r\nTABLES\r\n")
            assert data[head:head + len(base)] == base
            path = os.path.join(work, "base.dxf")
            with open(path, "wb") as f:
                f.write(data)
            entities, error = read_ezdxf(path)
            features, gdal_error = read_gdal(path)
            if error or gdal_error or not entities or not features:
                fail("the base DXF does not read (%s): %s %s" % (name, error, gdal_error))
                return
            variants[name] = (options, data[:head], data[head + len(base):], entities, features)

        for what, template, accepted in CASES:
            for name, (options, head, body, entities, features) in variants.items():
                put_template(work, template)
                status, err, data = convert(work, options)
                if status not in (0, 2) or (status == 2) != ("cannot make a readable DXF" in err):
                    fail("%s (%s): exit status %d: %s" % (what, name, status, err.strip()))
                    continue
                if (status == 0) != accepted:
                    fail("%s (%s): the rule %s it: %s" % (what, name, "accepts" if status == 0 else "refuses",
                                                          err.strip()))
                    continue
                path = os.path.join(work, "case.dxf")
                with open(path, "wb") as f:
                    f.write(data if status == 0 else head + copied_part(template) + body)
                got_entities, error = read_ezdxf(path)
                got_features, gdal_error = read_gdal(path)
                reads = got_entities == entities and got_features == features
                if status == 0 and not reads:
                    fail("%s (%s): accepted, but ezdxf finds %s of %d entities (%s) and GDAL %s of %d features (%s)"
                         % (what, name, got_entities, entities, error, got_features, features, gdal_error))
                if status == 2 and reads:
                    fail("%s (%s): refused, but both readers read what the frame would write" % (what, name))
    finally:
        shutil.rmtree(work, ignore_errors=True)


main()
if failures:
    print("%d failure(s)" % len(failures))
    sys.exit(1)
print("%d templates: the rule and both readers agree" % len(CASES))
