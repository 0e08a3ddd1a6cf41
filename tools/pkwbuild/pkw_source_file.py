"""The script source as text, or a refusal that says what to change: a file that is not text in its
encoding (with the line of the first bad byte), and a source with nothing in it."""
from pkw_source import BuildError


def decode_source(data, encoding):
    """The source's text without a byte order mark."""
    try:
        text = data.decode(encoding)
    except UnicodeDecodeError as e:
        line = data[:e.start].count(b"\n") + 1
        raise BuildError(f"line {line}: byte 0x{data[e.start]:02X} is not {encoding} text: save the source as "
                         f"{encoding} text, or name its encoding with --encoding (is this the script source?)")
    except LookupError:
        raise BuildError(f"--encoding {encoding}: no such encoding (for example utf-8 or cp1252)")
    if "\0" in text:
        line = text[:text.index("\0")].count("\n") + 1
        raise BuildError(f"line {line}: a NUL character, so this is no text file: give the script source, "
                         "a text file (tools/pkwbuild/README.md)")
    if text.startswith("\ufeff"):
        text = text[1:]
    if not any(line.strip(" \t\r") and not line.strip(" \t\r").startswith("#") for line in text.split("\n")):
        raise BuildError("the source is empty: start it with [Product] (Code = {GUID}, Title = NAME) and a "
                         "[Script] section (tools/pkwbuild/README.md)")
    return text
