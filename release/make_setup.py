#!/usr/bin/env python3
"""make_setup: puts TvDraft's delivered setup together in one folder.

    make_setup.py --tvdraft TvDraft.exe --stub pkwstub.exe --pkwlib pkw.lib --plugin msisetup.dll
                  --actions testpkg_actions.dll --formconv FORMCONV --pkwpack PKWPACK --out DIR
                  [--script release/TvDraft.pkws] [--gate WINPATH]

DIR receives setup.exe (the stub with the install script), setup.res (the stock pages, the
licence shown on the Licence page and the "(Un)Install MSI Setup" plug-in), setup.msi (the
package made by tools/testpkg from the script's command headers, carrying TvDraft.exe,
TvDraft.ini, TvDraft.dft and Licence.txt), pkw.lib, and data\\<product code>, which marks the
folder as the installation sources. The programs are taken as given: scripts/release passes the
stripped i686 ones, the tests and the demo the x86_64 ones. --gate (tests and pictures only, never
a shipped setup) gives the package tools/testpkg's gate: the installer waits after copying the
files until the file WINPATH exists, so the Progress page can be looked at while it works.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PKWBUILD = os.path.join(ROOT, "tools", "pkwbuild", "pkwbuild.py")
TESTPKG = os.path.join(ROOT, "tools", "testpkg", "testpkg.py")
PAGES = os.path.join(ROOT, "setup", "pages")
# The files the script's "Install Files" names, from the text files of this folder (written with
# CR LF, as Windows programs read them) and the program.
TEXT_FILES = {"TvDraft.ini": "TvDraft.ini", "TvDraft.dft": "TvDraft.dft", "Licence.txt": "licence.txt"}


class SetupError(Exception):
    pass


def windows_text(source, target):
    with open(source, encoding="utf-8") as f:
        text = f.read()
    with open(target, "wb") as f:
        f.write(text.replace("\r\n", "\n").replace("\n", "\r\n").encode("cp1252"))


def tool(args):
    result = subprocess.run([sys.executable] + args, capture_output=True, text=True)
    if result.returncode != 0:
        raise SetupError((result.stderr or result.stdout).strip())


def product_code(script):
    sys.path.insert(0, os.path.dirname(PKWBUILD))
    import pkwbuild
    with open(script, encoding="utf-8") as f:
        product, _, _ = pkwbuild.parse_source(f.read())
    return product["productCode"]


def make_setup(args):
    out = os.path.abspath(args.out)
    if os.path.exists(out):
        shutil.rmtree(out)
    os.makedirs(os.path.join(out, "data"))
    with tempfile.TemporaryDirectory(prefix="make-setup-") as work:
        app = os.path.join(work, "payload", "app")
        support = os.path.join(work, "support")
        os.makedirs(app)
        os.makedirs(support)
        shutil.copy(args.tvdraft, os.path.join(app, "TvDraft.exe"))
        for name, source in TEXT_FILES.items():
            windows_text(os.path.join(HERE, source), os.path.join(app, name))
        # The Licence page shows license.txt of the support folder.
        windows_text(os.path.join(HERE, "licence.txt"), os.path.join(support, "license.txt"))
        shutil.copy(args.plugin, os.path.join(support, "msisetup.dll"))
        tool([TESTPKG, args.script, "--actions", args.actions, "--payload", os.path.join(work, "payload"),
              "--out", os.path.join(out, "setup.msi")] + (["--gate", args.gate] if args.gate else []))
        # The package first: its files are the size the setup shows for the predefined component.
        tool([PKWBUILD, args.script, "--stub", args.stub, "--out", os.path.join(out, "setup.exe"),
              "--support", support, "--pkwpack", args.pkwpack, "--pages", PAGES, "--formconv", args.formconv,
              "--pkwlib", args.pkwlib, "--package", os.path.join(out, "setup.msi")])
    open(os.path.join(out, "data", product_code(args.script)), "wb").close()


def main(argv):
    ap = argparse.ArgumentParser(description="Puts TvDraft's delivered setup together in one folder.")
    for name in ("tvdraft", "stub", "pkwlib", "plugin", "actions", "formconv", "pkwpack", "out"):
        ap.add_argument("--" + name, required=True)
    ap.add_argument("--script", default=os.path.join(HERE, "TvDraft.pkws"))
    ap.add_argument("--gate", help="Windows path of a file the installer waits for (tests only)")
    args = ap.parse_args(argv)
    # The builder runs the packer in the folder it packs.
    for name in ("tvdraft", "stub", "pkwlib", "plugin", "actions", "formconv", "pkwpack", "script"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    try:
        make_setup(args)
    except (SetupError, OSError) as e:
        print("make_setup: %s" % e, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
