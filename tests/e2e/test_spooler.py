"""Windows printers: a raw spooler job byte for byte, and the text device drawing on Wine's
PostScript driver. Both printers are spooler printers whose port appends to a file."""

import os
import re

from fixtures import (AC, AL, AR, BOFF, BON, DRAFT, FF, INIT, LF, RECEIPT, ROFF, RON, ini,
                      model)
from harness import IDC_PORTS, IDC_PRINTERS, SpoolFile, TvDraftTest

# One copy of RECEIPT as a raw spooler job: every body line ends with LineFeed then
# AlignLeft, margin lines with LineFeed only.
RAW_COPY = (DRAFT + LF
            + AC + b"SHOP" + LF + AL
            + b"Milk" + AR + b"1.20" + LF + AL
            + LF + AL
            + BON + b"TOTAL" + BOFF + LF + AL
            + RON + b"VOID" + ROFF + LF + AL
            + LF + LF
            + FF)

TEXT_DRAFT = [
    "<body>",
    "Plain line",
    "[BON]Bold rest",
    "after bold",
    "[RON]Red[ROFF] black",
    "[2WON]BIG[2WOFF] small",
    "</body>",
]

GLYPH_NAMES = {"space": " ", "uni00A0": " ", "nbspace": " ", "period": ".", "comma": ",",
               "colon": ":", "hyphen": "-", "zero": "0", "one": "1", "two": "2",
               "three": "3", "four": "4", "five": "5", "six": "6", "seven": "7",
               "eight": "8", "nine": "9"}


def ps_glyphs(ps):
    """The characters a PostScript document draws, in order, each with the font name, the
    font's scale and the fill colour in force: [(char, font, scale, (r, g, b))]."""
    out = []
    font, scale, color = None, None, (0.0, 0.0, 0.0)
    pending_font = pending_scale = None
    saved = []
    for raw in ps.decode("latin-1").splitlines():
        line = raw.strip()
        m = re.match(r"^/(\S+) findfont$", line)
        if m:
            pending_font = m.group(1)
            continue
        m = re.match(r"^\[(-?[\d.]+) ", line)
        if m and pending_font:
            pending_scale = abs(float(m.group(1)))
            continue
        if line == "makefont setfont" and pending_font:
            font, scale, pending_font = pending_font, pending_scale, None
            continue
        m = re.match(r"^([\d.]+) ([\d.]+) ([\d.]+) setrgbcolor$", line)
        if m:
            color = tuple(float(x) for x in m.groups())
            continue
        if line == "gsave":
            saved.append(color)
        elif line == "grestore" and saved:
            color = saved.pop()
        m = re.match(r"^/(\S+) glyphshow$", line)
        if m:
            name = m.group(1)
            if len(name) == 1:
                ch = name
            elif name in GLYPH_NAMES:
                ch = GLYPH_NAMES[name]
            elif re.match(r"^uni[0-9A-F]{4}$", name):
                ch = chr(int(name[3:], 16))
            else:
                ch = "?"
            out.append((ch, font, scale, color))
            continue
        m = re.match(r"^\((.*)\) show$", line)
        if m:
            out += [(c, font, scale, color) for c in m.group(1)]
    return out


def glyph_run(glyphs, text):
    """The glyph records of the first occurrence of text in the drawn characters."""
    drawn = "".join(g[0] for g in glyphs)
    at = drawn.find(text)
    assert at >= 0, "%r is not drawn; the document draws %r" % (text, drawn)
    return glyphs[at:at + len(text)]


class SpoolerOutput(TvDraftTest):
    group = "spooler"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.raw = SpoolFile(os.path.join(cls.prefix.root, "receipt-raw.bin"))
        cls.text = SpoolFile(os.path.join(cls.prefix.root, "office-laser.ps"))
        cls.tv.probe("add-printer", "Receipt Raw", cls.raw.port())
        cls.tv.probe("add-printer", "Office Laser", cls.text.port())
        cls.spare = SpoolFile(os.path.join(cls.prefix.root, "spare-raw.bin"))
        cls.tv.probe("add-printer", "Spare Raw", cls.spare.port())

    def settings(self, printer, raw_copies=1, text_copies=1):
        return ini({"Printer": printer, "Port": "COM1"},
                   win_printers=[("RAWPOS", "receipt raw"), ("TEXTDEV", "OFFICE LASER")],
                   win_default=model(top=0, extra=["RawPassthrough=Yes"]),
                   sections={
                       "RAWPOS": model(copies=raw_copies, extra=["RawPassthrough=yes"]),
                       "TEXTDEV": ["Width=40", "Top=1", "Bottom=1", "Copies=%d" % text_copies,
                                   "BoldOn=unused", "FontName=Courier New", "FontSize=10",
                                   "DoubleWideFontSize=20"],
                   })

    def test_raw_document_per_copy(self):
        # Init once per document, then one page per copy.
        for copies, expected in [(1, INIT + RAW_COPY), (2, INIT + RAW_COPY + RAW_COPY),
                                 (0, INIT)]:
            with self.subTest(copies=copies):
                before = len(self.raw.data())
                self.start(self.settings("WIN: Receipt Raw", raw_copies=copies))
                self.send_job(self.tv.write_draft("sale.txt", RECEIPT))
                got = self.raw.wait(lambda d: len(d) >= before + len(expected))[before:]
                self.assertBytes(got, expected, "raw spooler document")
                self.tv.stop()

    def test_unmapped_printer_uses_win_default(self):
        # "Spare Raw" is not named in [WinPrinters]: [WinDefault] applies (no top margin).
        self.start(self.settings("WIN: Spare Raw"))
        self.send_job(self.tv.write_draft("sale.txt", RECEIPT))
        expected = INIT + DRAFT + RAW_COPY[len(DRAFT + LF):]
        got = self.spare.wait(lambda d: len(d) >= len(expected))
        self.assertBytes(got, expected, "raw spooler document")

    def test_text_device_draws_bold_red_and_double_width(self):
        start = len(self.text.data())
        self.start(self.settings("WIN: Office Laser"))
        self.send_job(self.tv.write_draft("letter.txt", TEXT_DRAFT))
        ps = self.text.wait(lambda d: b"%%EOF" in d[start:], what="a PostScript document")
        ps = ps[start:]
        self.assertEqual(ps.count(b"%!PS-Adobe"), 1)
        glyphs = ps_glyphs(ps)
        plain = glyph_run(glyphs, "Plain line")
        font, scale = plain[0][1], plain[0][2]
        for text, bold, red, big in [("Plain line", False, False, False),
                                     ("Bold rest", True, False, False),
                                     ("after bold", False, False, False),
                                     ("Red", False, True, False),
                                     (" black", False, False, False),
                                     ("BIG", False, False, True),
                                     (" small", False, False, False)]:
            with self.subTest(text):
                for ch, f, s, color in glyph_run(glyphs, text):
                    if ch == " ":
                        continue
                    self.assertEqual("Bold" in (f or ""), bold, "%r drawn in font %s" % (ch, f))
                    self.assertEqual(color, (1.0, 0.0, 0.0) if red else (0.0, 0.0, 0.0),
                                     "%r drawn in colour %s" % (ch, color))
                    self.assertEqual(s > scale * 1.5, big, "%r drawn at scale %s (text %s)"
                                     % (ch, s, scale))
        self.assertNotIn("Bold", font)
        self.assertNotIn("unused", "".join(g[0] for g in glyphs), "a printer code was drawn")

    def test_text_device_copies(self):
        # No copy prints nothing at all; two copies are two documents.
        self.start(self.settings("WIN: Office Laser", text_copies=0))
        start = len(self.text.data())
        self.send_job(self.tv.write_draft("none.txt", TEXT_DRAFT))
        self.tv.drain()
        self.tv.stop()
        self.start(self.settings("WIN: Office Laser", text_copies=2))
        self.send_job(self.tv.write_draft("two.txt", TEXT_DRAFT))
        got = self.text.wait(lambda d: d[start:].count(b"%%EOF") >= 2,
                             what="two PostScript documents")[start:]
        self.assertEqual(got.count(b"%!PS-Adobe"), 2)
        self.assertEqual("".join(g[0] for g in ps_glyphs(got)).count("Plain line"), 2)

    def test_win_printer_locks_the_port(self):
        # A Windows printer entry selects the port "WIN" and greys the list; a model entry
        # enables the list again but keeps "WIN" until the user picks another port.
        self.start(ini({"Printer": "Serial", "Port": "COM2"}, printers=[("SER", "Serial")],
                       win_printers=[("RAWPOS", "Receipt Raw")],
                       sections={"SER": model(), "RAWPOS": model()}))
        self.tv.probe("select", IDC_PRINTERS, "WIN: Receipt Raw")
        self.assertEqual(self.tv.probe("selected", IDC_PORTS).split("\t")[-1].strip(), "WIN")
        self.assertEqual(self.tv.probe("enabled", IDC_PORTS).strip(), "0")
        self.tv.probe("select", IDC_PRINTERS, "Serial")
        self.assertEqual(self.tv.probe("enabled", IDC_PORTS).strip(), "1")
        self.assertEqual(self.tv.probe("selected", IDC_PORTS).split("\t")[-1].strip(), "WIN")
