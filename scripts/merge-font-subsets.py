#!/usr/bin/python3
"""Merges the unicode-range subsets of one font face into one TrueType file.

Usage: merge-font-subsets.py OUTPUT.ttf SUBSET [SUBSET...]
The subsets (woff, woff2 or ttf) must be cut from the same face; glyphs and character maps are
united, the first subset's names and metrics are kept.
"""
import os
import sys
import tempfile

from fontTools.merge import Merger
from fontTools.ttLib import TTFont


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    output, subsets = argv[1], argv[2:]
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    with tempfile.TemporaryDirectory() as tmp:
        plain = []
        for i, path in enumerate(subsets):
            font = TTFont(path)
            font.flavor = None
            target = os.path.join(tmp, f"{i}.ttf")
            font.save(target)
            plain.append(target)
        merged = Merger().merge(plain) if len(plain) > 1 else TTFont(plain[0])
        partial = output + ".part"
        merged.save(partial)
        os.replace(partial, output)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
