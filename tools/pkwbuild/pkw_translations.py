"""The translation files of a setup: what pkwbuild writes into the support archive for every
[Translations LANGUAGE] section of the script source.

The setup reads four parallel lists of lines from its support folder: the keys ("TITLE.mtx"),
the script's own texts ("translations.Original"), the dialog map ("translations.Map") and the
texts of each language ("translations.LANGUAGE"); "shared.translations.LANGUAGE" replaces the
setup's own messages while that language is active. A statement owns one line per translatable
text, starting at the line holding its identifier, so every statement gets all of its lines,
untranslated ones keeping the script's own text.
"""
import os
import re

# The statements that translate, and the parameter each translatable text comes from, in the
# order the setup numbers them.
TRANSLATED_PARAMS = {
    "Create Share": (2, 3), "Set Access Control": (1, 6), "Delete Share": (1,),
    "Create File Type": (1, 3), "Advertised File Type": (1, 3),
    "Create Shortcut": (2, 4), "Advertised Shortcut": (2, 4),
    "Delete Scheduled Task": (1,), "Schedule Task": (1,), "Control Service": (1,),
    "Install Service": (4, 5, 6, 9, 10), "Get IIS Site Index": (1,), "Set Variable": (2,),
    "Create IIS Site": (1,), "Create Virtual Folder": (1, 12, 13),
    "Get Component Space": (1,), "Get Component State": (1,), "Set Component State": (1,),
    "Set Component Space": (1,), "Set Component Choice": (1,), "Set Component Visibility": (1,),
    "Delete Component": (1,), "Define Component": (1, 3),
    "If": (1, 3), "Else If": (1, 3), "MessageBox": (1, 2), "MessageBalloon": (1, 2),
}
# The languages the setup knows by name (its language dialog offers the file name's ending).
LANGUAGES = [
    "Arabic", "Catalan", "Chinese (Taiwan)", "Chinese (PRC)", "Czech", "Danish", "German", "Greek",
    "English", "Spanish", "Estonian", "Finnish", "French", "Hebrew", "Hungarian", "Italian", "Japanese",
    "Korean", "Lithuanian", "Latvian", "Dutch", "Norwegian", "Polish", "Portugese (Brazil)",
    "Portugese (Portugal)", "Romanian", "Russian", "Croatian", "Slovak", "Swedish", "Thai", "Turkish",
    "Slovenian", "Vietnamese", "Basque",
]
GUID_RE = re.compile(r"^\{[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\}$")
VARIABLE_RE = re.compile(r"^\$([A-Za-z0-9_]+)\$$")


def language_name(text, where, error):
    for name in LANGUAGES:
        if name.lower() == text.lower():
            return name
    raise error(f"{where}: {text!r} is not a language the setup knows")


def variable_name(param):
    m = VARIABLE_RE.match(param)
    return m.group(1) if m else param


class Entry:
    """One key's lines: the script's own texts and, per language, the translations."""

    def __init__(self, key, originals):
        self.key, self.originals, self.texts = key, originals, {}


def statement_entries(statements):
    """{key: Entry} for every statement with an @id that translates, and every localization
    variable (under the setup's key for it), in script order."""
    entries = {}
    for s in statements:
        if s.command == "Localization Variable" and s.params:
            key = "KESTRAVO$" + variable_name(s.params[0]).upper() + "$KESTRAVO"
            entries.setdefault(key, Entry(key, [s.params[1] if len(s.params) > 1 else ""]))
        elif s.id and s.command in TRANSLATED_PARAMS:
            originals = [s.params[n - 1] if n <= len(s.params) else "" for n in TRANSLATED_PARAMS[s.command]]
            entries[s.id.upper()] = Entry(s.id.upper(), originals)
    return entries


def read_sections(sections, statements, source_dir, error):
    """Fills the entries from the [Translations LANGUAGE] sections: {language: (lines, messages
    file or None)} -> (entries in script order, {language: messages file})."""
    entries = statement_entries(statements)
    messages = {}
    for language, (lines, messages_file) in sections.items():
        if messages_file:
            path = os.path.join(source_dir, messages_file)
            if not os.path.isfile(path):
                raise error(f"[Translations {language}]: no language file {path}")
            messages[language] = path
        for fields, where in lines:
            target, texts = fields[0], fields[1:]
            if GUID_RE.match(target):
                key = target.upper()
            elif VARIABLE_RE.match(target):
                key = "KESTRAVO$" + variable_name(target).upper() + "$KESTRAVO"
            else:
                raise error(f"{where}: a translation names a statement ({{GUID}}) or a variable ($NAME$)")
            entry = entries.get(key)
            if entry is None:
                raise error(f"{where}: {target} is no translatable statement's @id nor a Localization Variable")
            if language in entry.texts:
                raise error(f"{where}: {target} is translated twice")
            if not texts or len(texts) > len(entry.originals):
                raise error(f"{where}: {target} has {len(entry.originals)} translatable text(s)")
            entry.texts[language] = texts
    return [e for e in entries.values() if e.texts], messages


def encode_lines(lines, name, error):
    try:
        return "".join(line + "\r\n" for line in lines).encode("cp1252")
    except UnicodeEncodeError as e:
        raise error(f"{name}: a character the setup cannot hold (code page 1252): {e.object[e.start:e.end]!r}")


def translation_files(title, statements, sections, source_dir, error):
    """{file name: bytes} of the translation files; {} when the source translates nothing."""
    if not sections:
        return {}
    if re.search(r'[\\/:*?"<>|]', title) or title.strip(" .") != title:
        raise error(f"the title {title!r} cannot name the translation keys file")
    entries, messages = read_sections(sections, statements, source_dir, error)
    keys, originals, texts = [], [], {language: [] for language in sections}
    for entry in entries:
        keys += [entry.key] * len(entry.originals)
        originals += entry.originals
        for language in sections:
            given = entry.texts.get(language, [])
            texts[language] += given + entry.originals[len(given):]
    files = {
        title + ".mtx": encode_lines(keys, title + ".mtx", error),
        "translations.Original": encode_lines(originals, "translations.Original", error),
        # No dialog texts are translated: the map has a line for every key, none naming a dialog.
        "translations.Map": encode_lines([""] * len(keys), "translations.Map", error),
    }
    for language, lines in texts.items():
        files["translations." + language] = encode_lines(lines, "translations." + language, error)
    for language, path in messages.items():
        with open(path, "rb") as f:
            files["shared.translations." + language] = f.read()
    return files
