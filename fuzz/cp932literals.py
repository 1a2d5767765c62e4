#!/usr/bin/env python3
"""Copies C++ sources with every narrow string literal's non-ASCII characters written as
code page 932 escapes.

The programs keep their texts in Shift-JIS: g++ compiles the UTF-8 sources with
-fexec-charset=CP932. clang has no such option, so the fuzzing build compiles copies in which
each such character already stands as its bytes, "\\x82\\xA0". The bytes come from iconv, the
converter g++ uses, so both builds hold the same texts.

usage: cp932literals.py SOURCE-ROOT DESTINATION-ROOT FILE...   (FILE relative to SOURCE-ROOT)
"""
import pathlib
import subprocess
import sys

HEX_DIGITS = set("0123456789abcdefABCDEF")
# Prefixes of string literals that are not narrow: their characters do not follow the execution
# character set, and they stay as written.
WIDE_PREFIXES = ("u8", "u", "U", "L")


def cp932_bytes(characters):
    """The code page 932 bytes of each character, converted by iconv in one call."""
    if not characters:
        return {}
    ordered = sorted(characters)
    text = "\n".join(ordered) + "\n"
    converted = subprocess.run(["iconv", "-f", "UTF-8", "-t", "CP932"], input=text.encode("utf-8"),
                               capture_output=True, check=True).stdout
    pieces = converted.split(b"\n")[: len(ordered)]
    return dict(zip(ordered, pieces))


def is_wide(source, quote):
    """Whether the literal opening at `quote` has a prefix that makes it no narrow one."""
    for prefix in WIDE_PREFIXES:
        start = quote - len(prefix)
        before = source[start - 1] if start > 0 else " "
        if source.startswith(prefix, start) and not (before.isalnum() or before == "_"):
            return True
    return False


def literals(source):
    """Yields (start, end) of each narrow string literal's contents, comments passed over."""
    i, n = 0, len(source)
    while i < n:
        c = source[i]
        if source.startswith("//", i):
            i = source.find("\n", i)
            i = n if i < 0 else i
        elif source.startswith("/*", i):
            i = source.index("*/", i + 2) + 2
        elif c in "\"'":
            j = i + 1
            while source[j] != c:
                j += 2 if source[j] == "\\" else 1
            if c == '"' and not is_wide(source, i):
                yield i + 1, j
            i = j + 1
        else:
            i += 1


def escape(contents, table):
    """The literal's contents with non-ASCII characters as \\x escapes; a literal is split where
    an escape would otherwise swallow a following hex digit."""
    out = []
    after_escape = False
    for ch in contents:
        if ord(ch) < 0x80:
            if after_escape and ch in HEX_DIGITS:
                out.append('" "')
            out.append(ch)
            after_escape = False
        else:
            out.append("".join("\\x%02X" % b for b in table[ch]))
            after_escape = True
    return "".join(out)


def rewrite(source):
    spans = list(literals(source))
    table = cp932_bytes({ch for start, end in spans for ch in source[start:end] if ord(ch) >= 0x80})
    out, last = [], 0
    for start, end in spans:
        out.append(source[last:start])
        out.append(escape(source[start:end], table))
        last = end
    out.append(source[last:])
    return "".join(out)


def main(argv):
    source_root, destination_root = pathlib.Path(argv[1]), pathlib.Path(argv[2])
    for name in argv[3:]:
        target = destination_root / name
        target.parent.mkdir(parents=True, exist_ok=True)
        rewritten = rewrite((source_root / name).read_text(encoding="utf-8"))
        if not target.exists() or target.read_text(encoding="utf-8") != rewritten:
            target.write_text(rewritten, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
