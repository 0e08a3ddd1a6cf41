#!/usr/bin/env python3
"""Renders the bytes a receipt printer received, using the printer's codes from TvDraft.ini.

Three views:
  receipt  the paper as it would come out: bold and red marked (ANSI colours on a terminal,
           else a note after the line), double width drawn with full-width characters
  codes    the byte stream as text, every code named and spelled out, e.g. <INIT ESC @>
  hex      a hex dump with offsets

usage: render_receipt.py [--ini TvDraft.ini --section NAME] [--view receipt,codes,hex]
                         [--color auto|always|never] CAPTURE_FILE
"""

import argparse
import os
import sys

# Printer-section code keys and how they are shown.
CODE_KEYS = [
    ("Init", "INIT"), ("DraftInit", "DRAFTINIT"),
    ("BoldOn", "BOLD ON"), ("BoldOff", "BOLD OFF"),
    ("RedOn", "RED ON"), ("RedOff", "RED OFF"),
    ("DoubleWideOn", "DOUBLE WIDTH ON"), ("DoubleWideOff", "DOUBLE WIDTH OFF"),
    ("AlignLeft", "ALIGN LEFT"), ("AlignCenter", "ALIGN CENTRE"), ("AlignRight", "ALIGN RIGHT"),
    ("LineFeed", "LINE FEED"), ("FormFeed", "FORM FEED"),
]

CONTROL_NAMES = {0: "NUL", 7: "BEL", 8: "BS", 9: "TAB", 10: "LF", 12: "FF", 13: "CR", 27: "ESC",
                 28: "FS", 29: "GS", 30: "RS", 127: "DEL"}


def decode_caret(value):
    """Caret notation as TvDraft.ini writes codes: ^[ is ESC, ^@ NUL, ^^ 30; a caret before a
    character below '@' is dropped, as is a caret at the end."""
    out = bytearray()
    data = value.encode("latin-1")
    i = 0
    while i < len(data):
        c = data[i]
        if c == ord("^"):
            i += 1
            if i < len(data):
                n = data[i]
                out.append(n - 64 if n >= 64 else n)
        else:
            out.append(c)
        i += 1
    return bytes(out)


def read_section(path, section):
    """The keys of one ini section as {lower-case key: raw value} (first occurrence wins, as
    with the Windows profile functions)."""
    values, current = {}, None
    with open(path, "rb") as f:
        for raw in f.read().decode("latin-1").splitlines():
            line = raw.strip()
            if not line or line.startswith(";"):
                continue
            if line.startswith("[") and line.endswith("]"):
                current = line[1:-1].strip().lower()
                continue
            if current == section.lower() and "=" in line:
                key, value = line.split("=", 1)
                values.setdefault(key.strip().lower(), value.strip())
    return values


def spell(code):
    """A byte string with control bytes named: ESC @, GS ! 0x10."""
    parts = []
    for b in code:
        if b in CONTROL_NAMES:
            parts.append(CONTROL_NAMES[b])
        elif 32 < b < 127:
            parts.append(chr(b))
        else:
            parts.append("0x%02X" % b)
    return " ".join(parts)


class Codes:
    def __init__(self, section_values):
        self.by_name = {}
        for key, label in CODE_KEYS:
            code = decode_caret(section_values.get(key.lower(), ""))
            if code:
                self.by_name[label] = code
        # Longest first, so a code that starts another is not taken for it.
        self.ordered = sorted(self.by_name.items(), key=lambda kv: -len(kv[1]))
        self.width = 40
        try:
            self.width = int(section_values.get("width", "40"), 0)
        except ValueError:
            pass
        if "linefeed" not in section_values:
            self.by_name.setdefault("LINE FEED", b"\n")
            self.ordered.append(("LINE FEED", b"\n"))

    def tokens(self, data):
        """Yields ("code", label, bytes) or ("byte", None, one byte)."""
        i = 0
        while i < len(data):
            for label, code in self.ordered:
                if data.startswith(code, i):
                    yield ("code", label, code)
                    i += len(code)
                    break
            else:
                yield ("byte", None, data[i:i + 1])
                i += 1


def codes_view(codes, data):
    lines, cur = [], []
    for kind, label, raw in codes.tokens(data):
        if kind == "code":
            cur.append("<%s %s>" % (label, spell(raw)))
            if label in ("LINE FEED", "FORM FEED"):
                lines.append("".join(cur))
                cur = []
        else:
            b = raw[0]
            cur.append(chr(b) if 32 <= b < 127 else "<%s>" % spell(raw))
    if cur:
        lines.append("".join(cur))
    return lines


def wide(ch):
    if ch == " ":
        return "\u3000"
    if 0x21 <= ord(ch) <= 0x7E:
        return chr(ord(ch) - 0x21 + 0xFF01)
    return ch + " "


def receipt_view(codes, data, color):
    """The paper: one entry per printed line; each cell is (char, bold, red, double)."""
    lines, cur = [], []
    bold = red = double = False
    for kind, label, raw in codes.tokens(data):
        if kind == "code":
            if label == "BOLD ON":
                bold = True
            elif label == "BOLD OFF":
                bold = False
            elif label == "RED ON":
                red = True
            elif label == "RED OFF":
                red = False
            elif label == "DOUBLE WIDTH ON":
                double = True
            elif label == "DOUBLE WIDTH OFF":
                double = False
            elif label == "LINE FEED":
                lines.append(cur)
                cur = []
            elif label == "FORM FEED":
                if cur:
                    lines.append(cur)
                    cur = []
                lines.append("cut")
            continue
        b = raw[0]
        ch = raw.decode("cp1252", "replace") if b >= 32 and b != 127 else "\u00b7"
        cur.append((ch, bold, red, double))
    if cur:
        lines.append(cur)

    out = []
    border = "+" + "-" * codes.width + "+"
    out.append(border)
    for line in lines:
        if line == "cut":
            out.append("+" + " - " * (codes.width // 3) + "-" * (codes.width % 3) + "+  (cut)")
            continue
        text, cols, notes = "", 0, {"bold": "", "red": "", "double width": ""}
        for ch, b, r, d in line:
            shown = wide(ch) if d else ch
            cols += 2 if d else 1
            if color and (b or r):
                shown = "\x1b[%sm%s\x1b[0m" % (";".join(x for x, on in (("1", b), ("31", r))
                                                       if on), shown)
            text += shown
            for name, on in (("bold", b), ("red", r), ("double width", d)):
                notes[name] += ch if on else "\0"
        pad = " " * max(0, codes.width - cols)
        note = ""
        if not color or any(notes.values()):
            marks = []
            for name, run in notes.items():
                words = [w.strip() for w in run.split("\0") if w.strip()]
                if words and (not color or name == "double width"):
                    marks.append("%s: %s" % (name, ", ".join(words)))
            if marks:
                note = "  << " + "; ".join(marks)
        out.append("|" + text + pad + "|" + note)
    out.append(border)
    return out


def hex_view(data):
    out = []
    for off in range(0, len(data), 16):
        chunk = data[off:off + 16]
        hexpart = " ".join("%02x" % b for b in chunk)
        text = "".join(chr(b) if 32 <= b < 127 else "." for b in chunk)
        out.append("%08x  %-47s  |%s|" % (off, hexpart, text))
    out.append("%08x  (%d bytes)" % (len(data), len(data)))
    return out


def main(argv=None):
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("capture")
    ap.add_argument("--ini", help="TvDraft.ini with the printer's codes")
    ap.add_argument("--section", help="the printer section of that ini")
    ap.add_argument("--view", default="receipt,codes,hex")
    ap.add_argument("--color", default="auto", choices=["auto", "always", "never"])
    args = ap.parse_args(argv)

    with open(args.capture, "rb") as f:
        data = f.read()
    values = read_section(args.ini, args.section) if args.ini and args.section else {}
    codes = Codes(values)
    color = args.color == "always" or (args.color == "auto" and sys.stdout.isatty()
                                       and os.environ.get("TERM", "dumb") != "dumb")
    views = {"receipt": lambda: receipt_view(codes, data, color),
             "codes": lambda: codes_view(codes, data),
             "hex": lambda: hex_view(data)}
    titles = {"receipt": "Receipt (%d columns)" % codes.width,
              "codes": "Codes made visible", "hex": "Raw bytes"}
    out = sys.stdout
    for name in [v.strip() for v in args.view.split(",") if v.strip()]:
        out.write("== %s ==\n" % titles[name])
        out.write("\n".join(views[name]()) + "\n\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
