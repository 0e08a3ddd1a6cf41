"""Printer models, drafts and TvDraft.ini files shared by the end-to-end tests.

The byte constants are what the codes of the models below must arrive as on the wire; they are
written by hand from the caret notation in MODEL_CODES, never computed from it.
"""

# Codes of the "HW" models (printer-side alignment) as they arrive.
INIT = b"\x1b@"            # Init=^[@
DRAFT = b"\x1bR\x00"       # DraftInit=^[R^@   (a NUL inside a code)
BON = b"\x1bE\x01"         # BoldOn=^[E^A
BOFF = b"\x1bE\x00"        # BoldOff=^[E^@
RON = b"\x1br\x01"         # RedOn=^[r^A
ROFF = b"\x1br\x00"        # RedOff=^[r^@
W2ON = b"\x1bW\x01"        # DoubleWideOn=^[W^A
W2OFF = b"\x1bW\x00"       # DoubleWideOff=^[W^@
AL = b"\x1ba\x00"          # AlignLeft=^[a^@
AC = b"\x1ba\x01"          # AlignCenter=^[a^A
AR = b"\x1ba\x02"          # AlignRight=^[a^B
LF = b"\r\n"               # LineFeed=^M^J
FF = b"\x0c"               # FormFeed=^L

MODEL_CODES = [
    "Init=^[@",
    "DraftInit=^[R^@",
    "BoldOn=^[E^A",
    "BoldOff=^[E^@",
    "RedOn=^[r^A",
    "RedOff=^[r^@",
    "DoubleWideOn=^[W^A",
    "DoubleWideOff=^[W^@",
    "LineFeed=^M^J",
    "FormFeed=^L",
]
HW_ALIGN = ["AlignLeft=^[a^@", "AlignCenter=^[a^A", "AlignRight=^[a^B"]


def model(width=24, top=1, bottom=2, copies=1, align=True, extra=()):
    """The keys of a receipt-printer section: the codes above, a narrow line, one top margin
    line and two bottom margin lines unless said otherwise."""
    keys = list(MODEL_CODES) + (HW_ALIGN if align else [])
    keys += ["Width=%s" % width, "Top=%s" % top, "Bottom=%s" % bottom, "Copies=%s" % copies]
    return keys + list(extra)


def ini(defaults, printers=(), sections=None, win_printers=(), win_default=None):
    """A TvDraft.ini: [Defaults] as a dict, [Printers] and [WinPrinters] as (key, value) pairs
    in file order, printer sections as {name: [key=value, ...]}."""
    lines = ["; TvDraft printer definitions for the end-to-end tests", "[Defaults]"]
    lines += ["%s=%s" % kv for kv in defaults.items()]
    lines += ["", "[Printers]"] + ["%s=%s" % kv for kv in printers]
    if win_printers:
        lines += ["", "[WinPrinters]"] + ["%s=%s" % kv for kv in win_printers]
    if win_default is not None:
        lines += ["", "[WinDefault]"] + list(win_default)
    for name, keys in (sections or {}).items():
        lines += ["", "[%s]" % name] + list(keys)
    return lines


# A sales draft with printer-side alignment codes: header and footer outside the bodies, a
# body boundary with blanks and odd case, trailing blanks, a blank-only line, two bodies.
RECEIPT = [
    "Tarvell POS 4.2 draft 000815",
    "  <BODY>  ",
    "[C]SHOP",
    "Milk[R]1.20   ",
    "   ",
    "[BON]TOTAL[BOFF]",
    "</body>",
    "Not printed: between the bodies",
    "<body>",
    "[RON]VOID[ROFF]",
    "</Body>",
    "Not printed either",
]
# One copy of RECEIPT on a serial or TCP/IP printer of model() with alignment codes:
# DraftInit, one top margin line, each piece with LineFeed, two bottom lines each LineFeed
# then AlignLeft, FormFeed.
RECEIPT_COPY = (DRAFT + LF
                + AC + b"SHOP" + LF
                + b"Milk" + AR + b"1.20" + LF
                + LF
                + BON + b"TOTAL" + BOFF + LF
                + RON + b"VOID" + ROFF + LF
                + LF + AL + LF + AL
                + FF)

# "[FORMFEED]" in a body line: FormFeed then DraftInit, then the line's LineFeed.
FORMFEED_DRAFT = ["<body>", "Page one", "[FORMFEED]", "Page two", "</body>"]
FORMFEED_COPY = (DRAFT + LF
                 + b"Page one" + LF
                 + FF + DRAFT + LF
                 + b"Page two" + LF
                 + LF + AL + LF + AL
                 + FF)

# A draft laid out by TvDraft itself (a model without alignment codes, 24 columns):
# centring, right alignment, a dotted fill, double width centred and right-aligned after an
# odd column count, and a line wrapped at its last usable blank.
LAYOUT = [
    "<body>",
    "[C]SHOP",
    "Milk[R]1.20",
    "Bread[~,.]2.50",
    "[2WON][C]BIG[2WOFF]",
    "Sum[R][2WON]9.99[2WOFF]",
    "one two three four five six",
    "</body>",
]
LAYOUT_COPY = (DRAFT + LF
               + b" " * 10 + b"SHOP" + LF                      # (24 - 4) div 2
               + b"Milk" + b" " * 16 + b"1.20" + LF            # 24 - 8
               + b"Bread" + b"." * 15 + b"2.50" + LF           # 24 - 9
               + W2ON + b" " * 4 + b"BIG" + W2OFF + LF         # (24 - 6) div 2 div 2
               + b"Sum" + b" " * 13 + W2ON + b"9.99" + W2OFF + LF  # 1 for parity + 12
               + b"one two three four five" + LF
               + b"six" + LF
               + LF + LF                                       # AlignLeft is empty
               + FF)


def marker_draft(text):
    """A one-line draft; its bytes tell jobs apart."""
    return ["<body>", text, "</body>"]


def marker_job(text, copy_prefix=DRAFT + LF, copy_suffix=LF + AL + LF + AL + FF):
    """One copy of marker_draft(text) on model() with alignment codes."""
    return INIT + copy_prefix + text.encode("latin-1") + LF + copy_suffix
