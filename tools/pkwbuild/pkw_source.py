"""The setup builder's reader of a readable install script: sections, statements with their
options, quoted fields, and the lists the install script carries (see README.md)."""
import re

import pkw_translations


PRODUCT_KEYS = {
    "code": "productCode", "title": "productTitle", "publisher": "publisher",
    "contact": "contact", "helplink": "helpLink", "updateinfo": "updateInfo",
    "comments": "comments", "version": "version", "mediamode": "mediaMode",
    "revisioncode": "revisionCode", "languagedialog": "languageDialog",
    "defaultlanguage": "defaultLanguage",
}
GUID_RE = re.compile(r"^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$")
HEADER_RE = re.compile(r"^[0-9A-Fa-f]{8}$")


class BuildError(Exception):
    pass


def split_fields(text, where):
    """Fields separated by "|": each trimmed; a field in double quotes keeps its blanks and
    "|", with "" standing for one quote."""
    fields, i, n = [], 0, len(text)
    while True:
        while i < n and text[i] in " \t":
            i += 1
        if i < n and text[i] == '"':
            i += 1
            value = []
            while True:
                if i >= n:
                    raise BuildError(f"{where}: a quoted value is not closed: end it with a double quote (\"\" is one "
                                     "quote inside it)")
                if text[i] == '"':
                    if i + 1 < n and text[i + 1] == '"':
                        value.append('"')
                        i += 2
                        continue
                    i += 1
                    break
                value.append(text[i])
                i += 1
            while i < n and text[i] in " \t":
                i += 1
            if i < n and text[i] != "|":
                raise BuildError(f"{where}: text after a closing quote (a value that starts with a double quote is "
                                 "read as a quoted value): put the whole value in double quotes and double each "
                                 "quote inside it, such as \"\"\"a\"\" = \"\"b\"\"\"")
            fields.append("".join(value))
        else:
            j = text.find("|", i)
            j = n if j < 0 else j
            fields.append(text[i:j].rstrip(" \t"))
            i = j
        if i >= n:
            return fields
        i += 1  # the "|"


def is_block_name(name):
    return bool(re.fullmatch(r"[A-Za-z0-9_.-]+", name)) and not name.endswith(".")


def is_inside(path):
    """A relative path that stays inside the folder it is taken from: no drive, no root, no
    ".." or "." segment."""
    parts = re.split(r"[\\/]", path)
    return ":" not in path and parts[0] != "" and all(p not in ("", ".", "..") and p.strip() == p for p in parts)


def check_web_media_file(fields, where):
    block, path, target = fields
    if not is_block_name(block):
        raise BuildError(f"{where}: {block!r} is not a web media block name")
    if not is_inside(path):
        raise BuildError(f"{where}: the web media file {path!r} must lie inside its block")
    if target and not is_inside(target.rstrip("\\/")):
        raise BuildError(f"{where}: the target folder {target!r} must lie inside the data folder")


class Statement:
    def __init__(self, command, params, disabled, media, sid, header, where):
        self.command, self.params, self.disabled = command, params, disabled
        self.media, self.id, self.header, self.where = media, sid, header, where


def parse_statement(text, where):
    disabled, media, sid, header = False, "", None, None
    while text.startswith("@"):
        word, _, text = text.partition(" ")
        text = text.lstrip(" \t")
        name, eq, value = word[1:].partition("=")
        name = name.lower()
        if name == "off" and not eq:
            disabled = True
        elif name == "media" and eq:
            media = value
        elif name == "id" and GUID_RE.match(value):
            sid = value.upper()
        elif name == "header" and HEADER_RE.match(value):
            header = value.upper()
        else:
            raise BuildError(f"{where}: unknown or malformed option {word!r}")
    fields = split_fields(text, where)
    if not fields[0]:
        raise BuildError(f"{where}: a statement needs a command name")
    # The block's name becomes a folder and an archive's name in the data folder.
    if media and not (media.endswith("\\") and is_block_name(media[:-1])):
        raise BuildError(f"{where}: @media={media} is not a web media block (NAME\\)")
    if fields[0] == "Web Media Block" and len(fields) > 1 and "$" not in fields[1] and not is_block_name(fields[1]):
        raise BuildError(f"{where}: {fields[1]!r} is not a web media block name")
    return Statement(fields[0], fields[1:], disabled, media, sid, header, where)


def parse_source(text):
    product = {}
    lists = {"plugincommands": [], "compilervariables": [], "componentsizes": [],
             "webmediapasswords": [], "webmediafiles": [], "webmediablocks": []}
    statements = []
    translations = {}  # language: ([(fields, where)], messages file)
    section = None
    for number, raw in enumerate(text.split("\n"), 1):
        where = f"line {number}"
        if raw.endswith("\r"):
            raw = raw[:-1]
        if "\r" in raw:
            raise BuildError(f"{where}: a line break (CR) inside a line")
        line = raw.strip(" \t")
        if not line or line.startswith("#"):
            continue
        m = re.fullmatch(r"\[Translations\s+([^\]]+)\]", line, re.IGNORECASE)
        if m:
            language = pkw_translations.language_name(m.group(1).strip(), where, BuildError)
            if language in translations:
                raise BuildError(f"{where}: a second [Translations {language}] section")
            translations[language] = ([], None)
            section = ("translations", language)
            continue
        if line.startswith("[") and not line.endswith("]"):
            if "]" in line:
                raise BuildError(f"{where}: text after the section header's \"]\": put a comment on a line of its "
                                 "own, starting with #")
            raise BuildError(f"{where}: the section header {line} has no closing \"]\": write {line}]")
        m = re.fullmatch(r"\[([A-Za-z]+)\]", line)
        if m:
            section = m.group(1).lower()
            if section not in ("product", "script") and section not in lists:
                raise BuildError(f"{where}: unknown section [{m.group(1)}]")
            continue
        if section is None:
            raise BuildError(f"{where}: text before the first [section]")
        if section == "script":
            statements.append(parse_statement(line, where))
            statements[-1].line = number
        elif isinstance(section, tuple):
            read_translation_line(translations, section[1], line, where)
        elif section == "plugincommands":
            lists[section].append(split_fields(line, where)[0])
        elif section == "webmediafiles":
            fields = split_fields(line, where)
            if len(fields) != 3:
                raise BuildError(f"{where}: a web media file is BLOCK | PATH | TARGET")
            check_web_media_file(fields, where)
            lists[section] += fields
        else:
            key, eq, value = line.partition("=")
            if not eq or not key.strip():
                raise BuildError(f"{where}: expected NAME = VALUE")
            value = split_fields(value, where)
            if len(value) != 1:
                raise BuildError(f"{where}: a value with \"|\" must be quoted")
            if section == "product":
                k = key.strip().lower()
                if k not in PRODUCT_KEYS:
                    raise BuildError(f"{where}: unknown product key {key.strip()!r}")
                product[PRODUCT_KEYS[k]] = value[0]
            else:
                lists[section] += [key.strip(), value[0]]
    lists["translations"] = translations
    return product, lists, statements


def statement_lines(statements, source):
    """The statements' numbers as a run-time error names them ("Line N": the statement's 1-based
    position in the script, disabled ones counted) beside their source lines, one per line."""
    return "".join(f"Line {n}: {source} line {s.line} ({s.command})\n" for n, s in enumerate(statements, 1))


def read_translation_line(translations, language, line, where):
    """A [Translations LANGUAGE] line: "Messages = FILE" (the language file for the setup's own
    messages) or a statement's @id or a $VARIABLE$, then its translated texts."""
    lines, messages = translations[language]
    key, eq, value = line.partition("=")
    if eq and key.strip().lower() == "messages" and "|" not in key:
        if messages:
            raise BuildError(f"{where}: a second language file for {language}")
        value = split_fields(value, where)
        if len(value) != 1 or not value[0]:
            raise BuildError(f"{where}: expected Messages = FILE")
        translations[language] = (lines, value[0])
        return
    lines.append((split_fields(line, where), where))
