#!/usr/bin/env python3
"""Fails when a source file includes a folder it may not use.

The setup's includes name their folder from a shared root ("core/variables.h",
"msi/msi_api_win.h", "forms/model/form_model.h"), so include directories cannot keep a folder
from seeing its siblings; this check reads every include instead. Each folder lists the folders it may include, lower
ones only; a file's own folder and system headers are always allowed.

    scripts/check_layers.py [REPO]     prints each forbidden include, exits 1 if there is one
"""
import os
import re
import sys

# Root folders whose first-level subfolders are the layers: the layers' name, and what an include
# writes before a layer's folder ("core/variables.h", "forms/model/form_model.h").
ROOTS = {
    "setup/engine": ("engine", ""),
    "setup/host": ("host", ""),
    "setup/forms": ("forms", "forms/"),
}
# Folders included by name from outside the roots.
OUTSIDE = {
    "portable": "winlib/portable",
    "win32": "winlib/win32",
}

_ENGINE_BASE = ["winlib/portable"]
_ENGINE_BELOW_SCRIPT = _ENGINE_BASE + ["engine/core", "engine/seams", "engine/messages"]
_ENGINE_FOR_FORMS = _ENGINE_BELOW_SCRIPT + ["engine/script", "engine/install"]
_ENGINE_FOR_HOST = _ENGINE_FOR_FORMS + ["winlib/win32"]
_FORMS = ["forms/stream", "forms/model", "forms/exchange", "forms/windows"]

# Folder -> the folders it may include. Lowest first.
ALLOWED = {
    "engine/core": _ENGINE_BASE,
    "engine/seams": _ENGINE_BASE + ["engine/core"],
    "engine/messages": _ENGINE_BASE + ["engine/core", "engine/seams"],
    "engine/script": _ENGINE_BELOW_SCRIPT,
    "engine/install": _ENGINE_BELOW_SCRIPT + ["engine/script"],
    "engine/statements": _ENGINE_BELOW_SCRIPT + ["engine/script", "engine/install"],
    "host/log": _ENGINE_FOR_HOST,
    "host/system": _ENGINE_FOR_HOST + ["host/log"],
    "host/web": _ENGINE_FOR_HOST + ["host/log", "host/system"],
    "host/media": _ENGINE_FOR_HOST + ["host/log", "host/system", "host/web"],
    "host/msi": _ENGINE_FOR_HOST + ["host/log", "host/system"],
    "host/ui": _ENGINE_FOR_HOST + ["host/log", "host/system", "host/web", "host/media", "host/msi"],
    "forms/stream": _ENGINE_BASE,
    "forms/model": _ENGINE_BASE + _FORMS[:1],
    "forms/exchange": _ENGINE_FOR_FORMS + _FORMS[:2],
    "forms/windows": _ENGINE_FOR_HOST + _FORMS[:3],
    "host/startup": _ENGINE_FOR_HOST
    + ["host/log", "host/system", "host/web", "host/media", "host/msi", "host/ui"]
    + _FORMS,
}

# Back includes allowed as exceptions, each one file and one header. None stands: the
# interpreter reaches the installation model only through the run steps it is handed.
KNOWN = set()

_INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def layer_of_include(root, include):
    """The layer an include names, or None for a header of the file's own folder or elsewhere."""
    if "/" not in include:
        return None
    head = include.split("/", 1)[0]
    if head in OUTSIDE:
        return OUTSIDE[head]
    # The file's own root first: its folder names are the ones it sees first on the include path.
    for path in sorted(ROOTS, key=lambda p: p != root):
        name, prefix = ROOTS[path]
        if not include.startswith(prefix):
            continue
        folder = include[len(prefix) :].split("/", 1)[0]
        if folder in _subfolders_cache.get(path, ()) and "/" in include[len(prefix) :]:
            return name + "/" + folder
    return None


_subfolders_cache = {}


def forbidden_includes(repo):
    """(file, line number, include, its layer) for every include its folder may not use."""
    for path in ROOTS:
        full = os.path.join(repo, path)
        _subfolders_cache[path] = {d for d in os.listdir(full) if os.path.isdir(os.path.join(full, d))}
    found = []
    for path, (name, _) in ROOTS.items():
        for folder in sorted(_subfolders_cache[path]):
            layer = name + "/" + folder
            allowed = ALLOWED.get(layer)
            if allowed is None:
                found.append((f"{path}/{folder}", 0, "", "a folder the layer table does not list"))
                continue
            for dirpath, _, files in os.walk(os.path.join(repo, path, folder)):
                for file in sorted(files):
                    if not file.endswith((".h", ".cpp")):
                        continue
                    source = os.path.join(dirpath, file)
                    rel = os.path.relpath(source, repo).replace(os.sep, "/")
                    with open(source, encoding="utf-8", errors="replace") as f:
                        text = f.read()
                    for match in _INCLUDE.finditer(text):
                        include = match.group(1)
                        target = layer_of_include(path, include)
                        if target is None or target == layer or target in allowed:
                            continue
                        if (rel, include) in KNOWN:
                            continue
                        line = text.count("\n", 0, match.start()) + 1
                        found.append((rel, line, include, target))
    return found


def main(argv):
    repo = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    found = forbidden_includes(repo)
    for rel, line, include, target in found:
        if include:
            print(f"{rel}:{line}: includes \"{include}\" ({target}), which its folder may not use")
        else:
            print(f"{rel}: {target}")
    if found:
        print(f"{len(found)} forbidden include(s); the allowed folders are listed in scripts/check_layers.py")
        return 1
    print("layers: no forbidden include")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
