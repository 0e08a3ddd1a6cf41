"""The literal values a statement's parameters can take, as the statement catalogue marks them
(setup/engine/script/statement_catalogue.def, whose head lists the marks): a value the run reads
as a number, a flag or one of a fixed set of texts, and values without which the statement fails
or does nothing. A value with a "$" in it is read only at run time and passes."""
import re

FLAG_TEXTS = ("TRUE", "FALSE", "-1", "0")
DECIMAL_RE = re.compile(r"[+-]?[0-9]+")
HEX_RE = re.compile(r"([+-]?)0[xX]([0-9A-Fa-f]{1,8})")


def whole_number(text):
    """The value the setup reads from text as a 32-bit whole number (decimal, or up to eight
    hexadecimal digits after "0x", whose top bit is the sign), or None."""
    if DECIMAL_RE.fullmatch(text):
        value = int(text)
        return value if -2**31 <= value < 2**31 else None
    m = HEX_RE.fullmatch(text)
    if not m:
        return None
    value = int(m.group(2), 16)
    if m.group(1) == "-":
        value = -value & 0xFFFFFFFF
    return value - 2**32 if value >= 2**31 else value


def what_fits(mark):
    """What a value must be to fit one mark, as the refusal says it."""
    if mark == "number":
        return "a whole number"
    if mark == "flag":
        return "TRUE or FALSE"
    if ".." in mark:
        low, high = mark.split("..")
        return f"a whole number from {low} to {high}"
    texts = mark.split("/")
    return " or ".join(texts) + (" (letter case included)" if any(c.isalpha() for c in mark) else "")


def fits(mark, value):
    if mark == "number":
        return whole_number(value) is not None
    if mark == "flag":
        return value.upper() in FLAG_TEXTS
    if ".." in mark:
        low, high = (int(n) for n in mark.split(".."))
        number = whole_number(value)
        return number is not None and low <= number <= high
    return value in mark.split("/")


def refused_value(marks, value):
    """Why a parameter's literal value does not fit its marks ("missing" or the mark it fails),
    or None."""
    if "$" in value:
        return None
    words = marks.split()
    if not value:
        return "missing" if "required" in words else None
    for mark in words:
        if mark != "required" and not fits(mark, value):
            return mark
    return None
