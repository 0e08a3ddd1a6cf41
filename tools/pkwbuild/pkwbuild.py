#!/usr/bin/env python3
"""pkwbuild: makes a setup program from the stub pkwstub.exe and a readable install script.

    pkwbuild.py SCRIPT [--stub pkwstub.exe --out OUT.exe]
                [--support FOLDER --pkwpack PKWPACK]   # OUT.res from the folder's contents
                [--pages FOLDER --formconv FORMCONV]   # pages (text designer files) into OUT.res
                [--pkwlib pkw.lib [--lang lang.loc]]   # pkw.lib beside OUT, language appended
                [--overlay FILE]                       # also write the bare install script
                [--encoding utf-8]                     # of SCRIPT; the setup reads code page 1252

The script format is described in README.md beside this file. The install script is written
as the setup program reads it: 23 sections of CR LF lines, each list ended by a line "$".
"""
import argparse
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import uuid

# The builder's own modules lie beside it, also when it is loaded from elsewhere.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pkw_translations  # noqa: E402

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
# Markers an authoring tool leaves in a script, which run as nothing.
AUTHORING_MARKERS = {"Code Folding Region", "Compiler Variable End"}
PRODUCT_KEYS = {
    "code": "productCode", "title": "productTitle", "publisher": "publisher",
    "contact": "contact", "helplink": "helpLink", "updateinfo": "updateInfo",
    "comments": "comments", "version": "version", "mediamode": "mediaMode",
    "revisioncode": "revisionCode", "languagedialog": "languageDialog",
    "defaultlanguage": "defaultLanguage",
}
GUID_RE = re.compile(r"^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$")
HEADER_RE = re.compile(r"^[0-9A-Fa-f]{8}$")
# Statement GUIDs and headers are derived from the product code, so a build is reproducible.
GUID_NAMESPACE = uuid.UUID("6f1b1a52-3c1e-4b8e-9a57-2f1d3c0b7e41")


class BuildError(Exception):
    pass


def read_catalogue(path=CATALOGUE):
    """{command: (family, meanings of parameters 1, 2 ...)}; None for a statement that takes any
    lines and reads none."""
    catalogue = {}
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
        catalogue[command] = (m.group(1), None if params == ["..."] else params)
    return catalogue


def builtin_statements():
    """The command names of the setup program's built-in statements."""
    return set(read_catalogue())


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
                    raise BuildError(f"{where}: a quoted value is not closed")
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
                raise BuildError(f"{where}: text after a closing quote")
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


def image_layout(data, name):
    """(image end, PointerToSymbolTable) of a PE32 or PE32+ file."""
    try:
        if data[:2] != b"MZ":
            raise ValueError
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError
        sections, = struct.unpack_from("<H", data, pe + 6)
        symbols, = struct.unpack_from("<I", data, pe + 12)
        optional_size, = struct.unpack_from("<H", data, pe + 20)
        table = pe + 24 + optional_size
        end = 0
        for i in range(sections):
            size, pointer = struct.unpack_from("<II", data, table + 40 * i + 16)
            end = max(end, pointer + size)
        return end, symbols
    except (ValueError, struct.error):
        raise BuildError(f"{name} is no PE image")


def check_bare_image(data, name):
    end, symbols = image_layout(data, name)
    if symbols != 0:
        raise BuildError(f"{name} is not stripped (it carries a symbol table; link it with -s)")
    if end != len(data):
        raise BuildError(f"{name} already carries {len(data) - end} appended bytes")


def pack_support(folder, archive, pkwpack):
    entries = sorted(os.listdir(folder))
    if not entries:
        raise BuildError(f"the support folder {folder} is empty")
    if os.path.exists(archive):
        os.remove(archive)
    result = subprocess.run([pkwpack, os.path.abspath(archive)] + entries, cwd=folder,
                            capture_output=True, text=True)
    if result.returncode != 0:
        raise BuildError(f"pkwpack failed: {result.stderr.strip()}")


def stage_pages(pages, staging, formconv):
    """Every designer file of the pages folder, written as a form resource, with its rule file."""
    names = sorted(n for n in os.listdir(pages) if n.lower().endswith(".dfm"))
    if not names:
        raise BuildError(f"the pages folder {pages} holds no designer file (.dfm)")
    for name in names:
        rules = os.path.join(pages, name + ".pkwf")
        if not os.path.isfile(rules):
            raise BuildError(f"the page {name} has no rule file {name}.pkwf")
        result = subprocess.run([formconv, os.path.join(pages, name), os.path.join(staging, name)],
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise BuildError(f"formconv refused {name}: {result.stderr.strip()}")
        shutil.copyfile(rules, os.path.join(staging, name + ".pkwf"))


def pack_support_and_pages(support, pages, archive, pkwpack, formconv, files):
    """The support folder, the pages and the generated files (name: bytes) into the archive."""
    if not pages and not files:
        pack_support(support, archive, pkwpack)
        return
    if pages and not formconv:
        raise BuildError("converting the pages needs formconv (--formconv)")
    with tempfile.TemporaryDirectory() as staging:
        if support:
            shutil.copytree(support, staging, dirs_exist_ok=True)
        # The pages come after the support folder: a page of the same name is the stock one.
        if pages:
            stage_pages(pages, staging, formconv)
        for name, data in files.items():
            if os.path.exists(os.path.join(staging, name)):
                raise BuildError(f"the support folder holds {name}, which the translations write")
            with open(os.path.join(staging, name), "wb") as f:
                f.write(data)
        pack_support(staging, archive, pkwpack)


def unscramble_password(stored):
    """The password a stored (scrambled) web media password stands for, as the setup reads it."""
    digits = "".join(chr(ord(c) ^ (n & 0xFF)) for n, c in enumerate(stored))

    def value(c):
        return int(c, 16) if c in "0123456789abcdefABCDEF" else 0
    return "".join(chr(value(digits[n + 1]) * 16 + value(digits[n])) for n in range(0, len(digits) - 1, 2))


def stored_password(lists, block):
    pairs = lists["webmediapasswords"]
    for wanted in (block, "offline"):
        for n in range(0, len(pairs) - 1, 2):
            if pairs[n].upper() == wanted.upper() and pairs[n + 1]:
                return pairs[n + 1]
    return ""


def pack_media_blocks(lists, media_dir, source_dir, pkwpack):
    """Packs every declared web media block into media_dir/BLOCK.7zip (its files below a folder
    named after the block, encrypted with the block's stored password) and records the archive's
    SHA-256 and size among the compiler variables, where the setup checks a downloaded block
    against them."""
    blocks = lists["webmediablocks"]
    if not blocks:
        return
    if not pkwpack:
        raise BuildError("packing web media blocks needs pkwpack (--pkwpack)")
    os.makedirs(media_dir, exist_ok=True)
    for n in range(0, len(blocks), 2):
        name, folder = blocks[n], os.path.join(source_dir, blocks[n + 1])
        if not is_block_name(name):
            raise BuildError(f"[WebMediaBlocks] {name!r} is not a block name (letters, digits, _ . -)")
        if not os.path.isdir(folder):
            raise BuildError(f"[WebMediaBlocks] {name}: no folder {folder}")
        archive = os.path.join(media_dir, name + ".7zip")
        if os.path.exists(archive):
            os.remove(archive)
        with tempfile.TemporaryDirectory() as staging:
            shutil.copytree(folder, os.path.join(staging, name))
            password = unscramble_password(stored_password(lists, name))
            command = [pkwpack] + (["-p", password] if password else []) + [os.path.abspath(archive), name]
            result = subprocess.run(command, cwd=staging, capture_output=True, text=True)
        if result.returncode != 0:
            raise BuildError(f"pkwpack failed for web media block {name}: {result.stderr.strip()}")
        with open(archive, "rb") as f:
            data = f.read()
        # The setup checks a download against both: its hash, and its size while it arrives.
        lists["compilervariables"] += ["WEBMEDIASHA256_" + name.upper(), hashlib.sha256(data).hexdigest(),
                                       "WEBMEDIASIZE_" + name.upper(), str(len(data))]


def main(argv):
    ap = argparse.ArgumentParser(description="Makes a setup program from pkwstub.exe and an install script.")
    ap.add_argument("script")
    ap.add_argument("--stub")
    ap.add_argument("--out")
    ap.add_argument("--overlay")
    ap.add_argument("--support")
    ap.add_argument("--pkwpack", default=shutil.which("pkwpack"))
    ap.add_argument("--pages")
    ap.add_argument("--formconv", default=shutil.which("formconv"))
    ap.add_argument("--pkwlib")
    ap.add_argument("--lang")
    ap.add_argument("--encoding", default="utf-8")
    ap.add_argument("--media", help="where the web media blocks' archives go (default: beside --out or --overlay)")
    args = ap.parse_args(argv)
    try:
        with open(args.script, "rb") as f:
            try:
                text = f.read().decode(args.encoding)
            except UnicodeDecodeError as e:
                raise BuildError(f"{args.script} is not {args.encoding} text: {e}")
        if text.startswith("\ufeff"):
            text = text[1:]
        try:
            product, lists, statements = parse_source(text)
            target = args.out or args.overlay or "."
            pack_media_blocks(lists, args.media or os.path.dirname(os.path.abspath(target)),
                              os.path.dirname(os.path.abspath(args.script)), args.pkwpack)
            overlay = encode_overlay(build_overlay(product, lists, statements))
            translations = pkw_translations.translation_files(
                product.get("productTitle", ""), statements, lists["translations"],
                os.path.dirname(os.path.abspath(args.script)), BuildError)
        except BuildError as e:
            raise BuildError(f"{args.script}: {e}")
        if args.lang and not args.pkwlib:
            raise BuildError("--lang needs --pkwlib")
        if bool(args.stub) != bool(args.out) or not (args.out or args.overlay):
            raise BuildError("give --stub with --out, or --overlay")
        if args.overlay:
            with open(args.overlay, "wb") as f:
                f.write(overlay)
        if not args.out:
            return 0
        with open(args.stub, "rb") as f:
            stub = f.read()
        check_bare_image(stub, args.stub)

        out_dir = os.path.dirname(os.path.abspath(args.out))
        os.makedirs(out_dir, exist_ok=True)
        if args.support or args.pages or translations:
            if not args.pkwpack:
                raise BuildError("packing the support folder needs pkwpack (--pkwpack)")
            pack_support_and_pages(args.support, args.pages, os.path.splitext(args.out)[0] + ".res", args.pkwpack,
                                   args.formconv, translations)
        if args.pkwlib:
            with open(args.pkwlib, "rb") as f:
                lib = f.read()
            check_bare_image(lib, args.pkwlib)
            if args.lang:
                with open(args.lang, "rb") as f:
                    lib += f.read()
            with open(os.path.join(out_dir, "pkw.lib"), "wb") as f:
                f.write(lib)
        with tempfile.NamedTemporaryFile(dir=out_dir, delete=False) as f:
            f.write(stub + overlay)
        # The temporary file is private to its maker; a setup is for everyone to read and run.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(f.name, 0o777 & ~umask)
        os.replace(f.name, args.out)
        return 0
    except (BuildError, OSError) as e:
        print(f"pkwbuild: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
