"""The install script's lines as the setup program reads them, made from a parsed source: the
statement catalogue that says which commands exist, derived statement ids and command headers,
and the 23 sections in their order."""
import os
import re
import uuid

from pkw_source import GUID_RE, BuildError


LIST_END = "$"
DOLLAR_ESCAPES = ("$DOLLAR$", "$WILD_DOLLAR$")
# Statements that record installer actions and so need a command header.
ACTION_COMMANDS = {
    "Install Files", "Create Shortcut", "Advertised Shortcut", "Create File Type", "Advertised File Type",
    "Write Registry", "Control Service", "Install Service", "Set Environment",
    "Install Assembly", "Create ODBC DSN", "Install ODBC Driver", "Create Folder",
    "Copy/Move Local Files", "Delete Files", "Edit INI File",
}
# The engine's catalogue of built-in statements, one PKW_STATEMENT line each: the setup program
# knows a statement exactly when the catalogue names it (letter case included). Any other name
# would be skipped without a word at run time, so a typo is refused here unless it is a plug-in
# command.
CATALOGUE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "setup", "engine", "script",
                         "statement_catalogue.def")
CATALOGUE_LINE_RE = re.compile(r'PKW_STATEMENT\((\w+)((?:,\s*"[^"\\]*")+)\)')
# Between a parameter's meaning and the marks of the values it takes ("kind: required number").
MARK_SEPARATOR = ": "
# Markers an authoring tool leaves in a script, which run as nothing.
AUTHORING_MARKERS = {"Code Folding Region", "Compiler Variable End"}
# Statement GUIDs and headers are derived from the product code, so a build is reproducible.
GUID_NAMESPACE = uuid.UUID("6f1b1a52-3c1e-4b8e-9a57-2f1d3c0b7e41")


def catalogue_rows(path=CATALOGUE):
    """[(command, family, [(meaning, marks) of parameters 1, 2 ...] or None)] in the catalogue's
    order; None for a statement that takes any lines and reads none. A parameter's marks are the
    words after ": " in its text (see the catalogue's head), '' when it has none."""
    rows = []
    try:
        with open(path, encoding="utf-8") as f:
            lines = f.read().split("\n")
    except OSError as e:
        raise BuildError(f"the statement catalogue {path}: {e.strerror}")
    for number, line in enumerate(lines, 1):
        line = line.strip()
        if not line.startswith("PKW_STATEMENT"):
            continue
        m = CATALOGUE_LINE_RE.fullmatch(line)
        if not m:
            raise BuildError(f"{path} line {number}: not a catalogue line")
        command, *params = re.findall(r'"([^"]*)"', m.group(2))
        layout = None if params == ["..."] else [tuple(p.partition(MARK_SEPARATOR)[::2]) for p in params]
        rows.append((command, m.group(1), layout))
    return rows


def read_catalogue(path=CATALOGUE):
    """{command: (family, meanings of parameters 1, 2 ...)}; None for a statement that takes any
    lines and reads none."""
    return {command: (family, None if layout is None else [meaning for meaning, _ in layout])
            for command, family, layout in catalogue_rows(path)}


def read_marks(path=CATALOGUE):
    """{command: [marks of parameters 1, 2 ...]} for the statements with a marked parameter."""
    return {command: [marks for _, marks in layout] for command, _, layout in catalogue_rows(path)
            if layout and any(marks for _, marks in layout)}


def builtin_statements():
    """The command names of the setup program's built-in statements."""
    return set(read_catalogue())


def derived_guid(*parts):
    return "{" + str(uuid.uuid5(GUID_NAMESPACE, "\x1f".join(parts))).upper() + "}"


def build_overlay(product, lists, statements):
    """The install script's lines, in the order the setup program reads them."""
    code = product.get("productCode", "")
    if not GUID_RE.match(code):
        raise BuildError("[Product] Code must be a GUID in braces")
    title = product.get("productTitle", "")
    if not title:
        raise BuildError("[Product] Title is required")
    revision = product.get("revisionCode") or "{" + str(uuid.uuid4()).upper() + "}"
    if not GUID_RE.match(revision):
        raise BuildError("[Product] RevisionCode must be a GUID in braces")
    media_mode = product.get("mediaMode", "0")
    if not re.fullmatch(r"-?[0-9]+", media_mode) or not -2**31 <= int(media_mode) < 2**31:
        raise BuildError("[Product] MediaMode must be a whole number")
    dialog = product.get("languageDialog", "FALSE").upper()
    if dialog not in ("TRUE", "FALSE"):
        raise BuildError("[Product] LanguageDialog must be TRUE or FALSE")

    ids, headers = [], []
    used_ids, used_headers = set(), set()
    for s in statements:
        if s.header:
            if s.header in used_headers:
                raise BuildError(f"{s.where}: command header {s.header} is used twice")
            used_headers.add(s.header)
    for k, s in enumerate(statements):
        sid = s.id or derived_guid(code.upper(), str(k), s.command)
        if sid in used_ids:
            raise BuildError(f"{s.where}: statement id {sid} is used twice")
        used_ids.add(sid)
        ids.append(sid)
        header = s.header
        if header is None and s.command in ACTION_COMMANDS:
            salt = 0
            while header is None or header in used_headers:
                header = derived_guid(sid, str(salt))[1:9]
                salt += 1
            used_headers.add(header)
        if header:
            headers += [header, str(k)]

    parameters = []
    for s, sid in zip(statements, ids):
        if not s.params:
            continue
        parameters.append(sid)
        for p in s.params:
            if p.upper() in DOLLAR_ESCAPES:
                raise BuildError(f"{s.where}: the parameter {p!r} cannot be stored (it reads back as \"$\")")
            parameters.append("$DOLLAR$" if p == LIST_END else p)

    compiler = list(lists["compilervariables"])
    names = {compiler[i].upper() for i in range(0, len(compiler), 2)}
    for name, value in (("BUILDMODE", "SFX"), ("TITLE", title)):
        if name not in names:
            compiler += [name, value]

    def as_list(name, lines):
        for line in lines:
            if line == LIST_END:
                raise BuildError(f"a line \"$\" cannot be stored in the {name} (it would end the list)")
        return lines + [LIST_END]

    def single(value):
        return [value]

    out = []
    out += as_list("statement commands", [s.command for s in statements])
    out += as_list("statement identifiers", ids)
    out += parameters + [LIST_END]
    out += as_list("statement flags", ["C" if s.disabled else "" for s in statements])
    out += single(code.upper())
    out += single(title)
    out += as_list("plug-in commands", lists["plugincommands"])
    out += single(product.get("publisher", ""))
    out += single(product.get("contact", ""))
    out += single(product.get("helpLink", ""))
    out += single(product.get("updateInfo", ""))
    out += single(product.get("comments", ""))
    out += single(product.get("version", ""))
    out += as_list("web media passwords", lists["webmediapasswords"])
    out += as_list("statement media", [s.media for s in statements])
    out += single(str(int(media_mode)))
    out += as_list("component sizes", lists["componentsizes"])
    out += single(revision.upper())
    out += as_list("web media files", lists["webmediafiles"])
    out += single(dialog)
    out += single(product.get("defaultLanguage", "English"))
    out += as_list("command headers", headers)
    out += as_list("compiler variables", compiler)
    known = builtin_statements() | AUTHORING_MARKERS
    plugins = {name.lower() for name in lists["plugincommands"]}
    for s in statements:
        if s.command not in known and s.command.lower() not in plugins:
            raise BuildError(f"{s.where}: unknown statement {s.command!r} (neither a built-in statement nor "
                             "listed under [PluginCommands])")
    return out


def encode_overlay(lines):
    try:
        return "".join(line + "\r\n" for line in lines).encode("cp1252")
    except UnicodeEncodeError as e:
        raise BuildError(f"a character the setup cannot hold (code page 1252): {e.object[e.start:e.end]!r}")
