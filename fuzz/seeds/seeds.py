#!/usr/bin/env python3
"""Writes the fuzzing harnesses' seed corpora and the fixed discs' files.

Small books are written by the book writer from sources made here, each showing a few of the
format's features in as few blocks as it can: index levels, groups, condition indexes, the
layouts of other authoring tools, compound searches, gaiji fonts and a copyright text. Their
files, and a few command lines, tables and images made around them, become the seeds; inputs
of other names kept in a corpus stay beside them.

usage: seeds.py MKBOOK FUZZ-DIRECTORY
"""
import pathlib
import subprocess
import sys
import tempfile

ENTRIES = [
    ("はし【箸】", "はし", "箸", "chopsticks", ["1 料理名 はしやすめ", "1 材料 たけ"],
     "食べ物をはさむ{b}二本{/b}の棒。{ref}さいばし{/ref}"),
    ("はし【端】", "はし", "端", "edge", ["1 材料 だいこん"], "{tab 1}切り落としの{sub}すみ{/sub}。{gaiji A121}"),
    ("はじ【恥】", "はじ", "恥", None, [], "味見をせずに出すこと。{half}abc{gaiji A121}{/half}"),
    ("なべ【鍋】", "なべ", "鍋", "pot", ["1 料理名 なべやき", "1 材料 とうふ"],
     "{key}なべ{/key}煮る器。{sup}2{/sup}{br}{nobr}土鍋{/nobr}"),
    ("しお【塩】", "しお", "塩", "salt", ["1 材料 しお"], "からい{gaiji A122}粉。{half}{gaiji A122}{/half}"),
    ("さとう【砂糖】", "さとう", "砂糖", "sugar", ["1 材料 さとう", "1 料理名 あまに"], "あまい粉。{esc 14}{raw 1F 15}"),
    ("さいばし【菜箸】", "さいばし", "菜箸", None, ["1 料理名 さいばし"], "長い箸。"),
    ("からい【辛い】", "からい", "辛い", "hot", [], "舌を刺す味。"),
    ("あまい【甘い】", "あまい", "甘い", "sweet", ["1 材料 はちみつ"], "砂糖の味。"),
]
FULL_GLYPH = ["................"] * 3 + ["....########...."] * 10 + ["................"] * 3
HALF_GLYPH = ["........"] * 4 + ["..####.."] * 8 + ["........"] * 4
COMPOUND = ["1 料理名 forward backward grouped", "1 材料 own grouped"]


def source(layout="catalog", indexes=(), compound=(), gaiji=False, fill=2044, books=1, entries=ENTRIES):
    lines = ["[disc]", "layout = " + layout]
    for number in range(1, books + 1):
        lines += ["", "[book]", "title = 種の本%d" % number, "directory = BOOK" if number == 1 else
                  "directory = BOOK%d" % number, "page-fill = %d" % fill]
        lines += ["index = " + index for index in indexes]
        lines += ["compound-item = " + item for item in compound]
        lines += ["copyright = {tab 0}種の本　{b}見本{/b}", "copyright = {tab 2}二行目{gaiji A121}"]
        for head, kana, notation, alphabet, compound_keys, body in entries:
            lines += ["", "[entry]", "head = " + head, "kana = " + kana, "notation = " + notation]
            lines += ["alphabet = " + alphabet] if alphabet else []
            lines += ["compound-key = " + key for key in compound_keys] if compound else []
            lines.append("> " + body)
        for width, glyph in (("full", FULL_GLYPH), ("half", HALF_GLYPH)) if gaiji else ():
            for code in ("A121", "A122"):
                lines += ["", "[gaiji]", "width = " + width, "code = " + code] + ["> " + row for row in glyph]
    return "\n".join(lines) + "\n"


# The books, by name: the book writer's source of each.
BOOKS = {
    "kana": source(indexes=["forward-kana grouped", "backward-kana grouped"], fill=100),
    "notation": source(indexes=["forward-notation", "forward-alphabet", "backward-notation"], fill=100),
    "condition": source(indexes=["forward-kana", "condition-kana grouped", "condition-alphabet no-ids"], fill=100),
    "foreign": source(indexes=["forward-kana raw-order stored-upper-keys", "forward-notation keys=kana,notation",
                               "condition-kana raw-order"], fill=60),
    "compound": source(indexes=["forward-kana"], compound=COMPOUND, fill=120),
    "compound-foreign": source(indexes=["forward-kana"], fill=120,
                               compound=["1 料理名 forward raw-order", "1 材料 own no-ids"]),
    "text": source(indexes=["forward-kana"]),
    "gaiji": source(indexes=["forward-kana"], gaiji=True),
    "gaiji-files": source(layout="catalogs", indexes=["forward-kana"], gaiji=True),
    "fonts": source(gaiji=True, entries=()),
    "shelf": source(indexes=["forward-kana"], books=3),
    "shelf-files": source(layout="catalogs", indexes=["forward-kana"], books=3),
}

CATALOG, CATALOGS = "CATALOG", "CATALOGS"
BLOCK = 2048
FULL_FONT, HALF_FONT = 0xF1, 0xF2
START, HONMON = "BOOK/START", "BOOK/DATA/HONMON"

COMMAND_LINES = [
    ["-t", "はし"],
    ["-v", "-b", "1", "-e", "2", "なべ*"],
    ["-to", "-ck", "はし", "*し"],
    ["-pc1"],
    ["-lg", "-tg", "-mg"],
    ["-bs", "1", "-b", "a", "-rc"],
    ["-hd", "1", "3"],
    ["-sd", "2"],
    ["-cr", "-qzg", "-ug"],
    ["QZNAME=BOOK", "QZSKIP=2,3", "QZCONSOLE=utf-8", "-bc"],
    ["--help"],
    ["LANG=en_US.UTF-8", "-x"],
    ["LANG=de_DE.UTF-8", "LANGUAGE=fr", "-e", "0", "はし"],
]

GAIJI_TABLE = """# a table of both forms
A121=[e]
A122=[a]
hA121=[e half]
z0000=nothing
h1F01\tu00E8\te
zA121\tu26A0\t!
zA122\tu29E3E,u00E0\t-
hA122\t-\ta
"""


def write_books(mkbook, work):
    """Writes each book's disc below `work` and returns the disc directories by name."""
    discs = {}
    for name, text in BOOKS.items():
        src, disc = work / (name + ".src"), work / name
        src.write_text(text, encoding="utf-8")
        subprocess.run([mkbook, str(src), str(disc)], check=True)
        discs[name] = disc
    return discs


def image(disc, work, name):
    """An ISO 9660 image of the disc directory `disc`."""
    path = work / (name + ".iso")
    subprocess.run(["genisoimage", "-quiet", "-no-pad", "-o", str(path), str(disc)], check=True)
    return path.read_bytes()


def font_blocks(start):
    """The blocks of each font of the book file `start`, by type: its block entry table gives,
    after a 16-byte head holding the count, 16-byte entries of a type byte, a reserved byte, the
    first block (numbered from 1) and the count of blocks."""
    count = int.from_bytes(start[0:2], "big")
    fonts = {}
    for offset in range(16, 16 + 16 * count, 16):
        entry = start[offset:offset + 16]
        if entry[0] in (FULL_FONT, HALF_FONT):
            first, blocks = int.from_bytes(entry[2:6], "big"), int.from_bytes(entry[6:10], "big")
            fonts[entry[0]] = (offset, start[(first - 1) * BLOCK:(first - 1 + blocks) * BLOCK])
    return fonts


def font_book(start):
    """The gaiji harness's book: the first two blocks of `start` (block entry table, copyright)
    with both font entries naming the third block on, where the harness puts its input, so that
    the input stands as both fonts, as a font file does in the harness's other branch."""
    table = bytearray(start[:2 * BLOCK])
    for offset, blocks in font_blocks(start).values():
        table[offset + 2:offset + 10] = (3).to_bytes(4, "big") + (len(blocks) // BLOCK).to_bytes(4, "big")
    return bytes(table)


def corpora(discs, work):
    """The seeds of each harness, by harness: a list of (name, bytes)."""
    book = lambda name: ((discs[name] / START) if (discs[name] / START).exists() else discs[name] / HONMON).read_bytes()
    books = lambda *names: [(name, book(name)) for name in names]
    fonts = discs["gaiji-files"] / "BOOK/GAIJI"
    font_book_blocks = font_blocks(book("fonts"))
    return {
        "index": books("kana", "notation", "condition", "foreign", "compound"),
        "blocktable": books("kana", "compound", "gaiji") + [("head", book("compound")[:4096])],
        "compound": books("compound", "compound-foreign"),
        "text": books("text"),
        "gaiji": [("book", b"\0" + font_book_blocks[FULL_FONT][1]),
                  ("book-half", b"\0" + font_book_blocks[HALF_FONT][1]),
                  ("half", b"\1" + (fonts / "GA16HALF").read_bytes()),
                  ("full", b"\1" + (fonts / "GA16FULL").read_bytes())],
        "gaijitable": [("table", GAIJI_TABLE.encode("utf-8")),
                       ("sjis", "A121=え\r\nA122=あ\r\n".encode("cp932"))],
        "catalog": [("catalog", b"\0" + (discs["shelf"] / CATALOG).read_bytes()),
                    ("catalogs", b"\1" + (discs["shelf-files"] / CATALOGS).read_bytes())],
        "cmdline": [("line%02d" % n, b"".join(word.encode("cp932") + b"\0" for word in line))
                    for n, line in enumerate(COMMAND_LINES)],
        "image": [("catalog", image(discs["text"], work, "text")),
                  ("catalogs", image(discs["gaiji-files"], work, "gaiji-files"))],
        "pglook": [("jis", b"\0" + book("text")[:6144]), ("sjis", b"\1" + "見本の文".encode("cp932") * 40)],
    }


def main(mkbook, fuzz):
    with tempfile.TemporaryDirectory() as temporary:
        work = pathlib.Path(temporary)
        discs = write_books(mkbook, work)
        for harness, seeds in corpora(discs, work).items():
            directory = fuzz / "corpus" / harness
            directory.mkdir(parents=True, exist_ok=True)
            for name, data in seeds:
                (directory / name).write_bytes(data)
        data = fuzz / "data"
        data.mkdir(exist_ok=True)
        (data / "CATALOG").write_bytes((discs["gaiji"] / CATALOG).read_bytes())
        (data / "START").write_bytes((discs["gaiji"] / START).read_bytes())
        (data / "CATALOGS").write_bytes((discs["gaiji-files"] / CATALOGS).read_bytes())
        (data / "HONMON").write_bytes((discs["gaiji-files"] / HONMON).read_bytes())
        (data / "FONTBOOK").write_bytes(font_book((discs["fonts"] / START).read_bytes()))


if __name__ == "__main__":
    main(sys.argv[1], pathlib.Path(sys.argv[2]))
