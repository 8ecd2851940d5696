"""A large DM sheet for the end-to-end tests that need a run to last."""


def write_large_sheet(sample, path, copies):
    """Writes a valid sheet made large: the sample's elements repeated."""
    with open(sample, "rb") as f:
        lines = f.read().split(b"\r\n")
    first = next(i for i, line in enumerate(lines) if line.startswith(b"H "))
    head, body = lines[:first], [line for line in lines[first:] if line]
    with open(path, "wb") as f:
        f.write(b"\r\n".join(head + body * copies) + b"\r\n")
