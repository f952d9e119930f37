#!/usr/bin/env python3
"""Builds a payload archive for the installer.

    make_payload.py OUT.zip LIST.txt ENTRY...

Each ENTRY is "NAME=PATH" for a file (deflate) or "NAME/" for a folder
(stored, both sizes 0), written in the order given. LIST.txt records every
file entry as "NAME<TAB>PATH" so that tests can compare what was installed
with what went in.
"""
import sys
import zipfile


def main(argv):
    if len(argv) < 3:
        sys.exit(__doc__)
    out, listing, entries = argv[1], argv[2], argv[3:]
    lines = []
    with zipfile.ZipFile(out + ".part", "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for entry in entries:
            if "=" in entry:
                name, path = entry.split("=", 1)
                archive.write(path, name)
                lines.append(f"{name}\t{path}\n")
            elif entry.endswith("/"):
                info = zipfile.ZipInfo(entry, date_time=(2026, 1, 1, 0, 0, 0))
                info.external_attr = 0o40755 << 16 | 0x10
                archive.writestr(info, b"", compress_type=zipfile.ZIP_STORED)
            else:
                sys.exit(f"make_payload.py: bad entry {entry!r}")
    import os
    os.replace(out + ".part", out)
    with open(listing, "w", encoding="utf-8") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main(sys.argv)
