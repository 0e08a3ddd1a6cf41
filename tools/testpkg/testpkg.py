#!/usr/bin/env python3
"""testpkg: makes a Windows Installer package for a setup built by pkwbuild, standing in for
the package the real installer builder makes (test and demo use only).

    testpkg.py SCRIPT --actions testpkg_actions.dll --out setup.msi
               [--payload FOLDER] [--wxs FILE] [--fail] [--capture WINPATH] [--gate WINPATH]
               [--encoding utf-8]

SCRIPT is the pkwbuild source of the setup (README.md in tools/pkwbuild); it must give its
RevisionCode, which becomes the package code. What each action statement does in the package:

- Install Files (header H): parameter 1 is a folder under --payload, parameter 2 the file names
  or wildcards (";" between them, default "*"; a name or wildcard that matches no file of the
  folder is refused). The files go into the directory "P<H>_1" (the
  recorded target folder; default Program Files\\<Title>), one compressed component per file.
- Create Shortcut / Advertised Shortcut: a shortcut named by parameter 2 with the description of
  parameter 4 in the directory "P<H>_1" (default: the programs menu\\<Title>), to "[P<H>_2]" with
  the arguments "[P<H>_3]" and the working folder "P<H>_4".
- Create File Type: HKCR\\.<parameter 6> = [P<H>_1]; HKCR\\[P<H>_1] = [P<H>_3];
  HKCR\\[P<H>_1]\\shell\\<verb>\\command = "[P<H>_2]" "%1" for each verb of parameter 7 (";" or ","
  between them, default open); HKCR\\[P<H>_1]\\DefaultIcon = [P<H>_4],[P<H>_5] when parameter 4 is
  given.
- Write Registry: root from parameter 1 (HKCR, HKCU, HKLM, HKU or 0-3; else per machine or
  user), type from parameter 2 (string, expandable, integer), key [P<H>_1], name [P<H>_2],
  value [P<H>_3].
- Install Service: the program of parameter 1 (a file under --payload) goes into the directory
  "P<H>_6" (default Program Files\\<Title>) and is installed as the own-process service [P<H>_1]
  with the display name [P<H>_2], the description [P<H>_3], the arguments [P<H>_7] and the start
  type of parameter 3 (auto, demand or disabled; default demand); the removal stops and deletes
  it.
- Control Service: [P<H>_2] "start" starts the service [P<H>_1] during the install, "stop" stops
  it (letter case ignored; one component per control, chosen by its condition).
- Set Environment: parameter 2 is NAME=value; NAME is fixed when the package is built (it may
  not hold a variable), the value is the text after the first "=" of [P<H>_1] (the package's
  action SplitEnvironmentEntries puts it into PKWTEST_ENV_<H>). Parameter 1 "user" writes the
  user's environment, anything else the system's; the removal takes the entry away.
- Create Folder: the folder "P<H>_1" is created (and removed again when empty).
- Copy/Move Local Files, Delete Files, Edit INI File: parameter 1 is folder\\name with the name
  fixed when the package is built (wildcards allowed for the first two); the folder is the
  recorded one (the action SplitFilePaths puts it into PKWTEST_DIR_<H>). The matching files are
  copied into "P<H>_2", or moved when parameter 2 is "move"; deleted during the install when
  parameter 3 is true, during the removal when parameter 4 is; the INI entry [P<H>_3]=[P<H>_4]
  is added to the section [P<H>_2].
Every component is installed when its statement's "A<H>" is "TRUE" and removed by REMOVE=ALL.
The package's custom actions (testpkg_actions.dll) turn "$QUOTE$" back into "'" and load the
recorded properties from the setup's properties file; --fail adds one that fails the run, --capture WINPATH makes the
package copy the properties file to WINPATH while it runs and write the run's own properties
(ALLUSERS, ADDLOCAL, REINSTALL, REMOVE, SRCDIR ...) as NAME=value lines to WINPATH.run;
--gate WINPATH makes the run wait after InstallFiles until the file WINPATH exists (at most two
minutes), so a test can look at the setup while the installer is busy.

wixl writes the package; msibuild adds what wixl cannot express (component conditions, the
compressed flag of every file, the Environment table, the package code).
"""
import argparse
import os
import shutil
import sys
import tempfile

from package_content import Package, PackageError
from package_msi import make_wxs, post_process, run

HERE = os.path.dirname(os.path.abspath(__file__))


def load_pkwbuild():
    """The setup builder's own script reader, so both tools read a source the same way."""
    folder = os.path.join(os.path.dirname(HERE), "pkwbuild")
    if folder not in sys.path:
        sys.path.insert(0, folder)
    import pkwbuild
    return pkwbuild


def read_overlay(lines):
    """(product code, revision code, {statement index: header}) from the install script's lines,
    read section by section as the setup reads them."""
    pos = 0

    def take_list():
        nonlocal pos
        end = lines.index("$", pos)
        items, pos = lines[pos:end], end + 1
        return items

    def take_single():
        nonlocal pos
        pos += 1
        return lines[pos - 1]

    take_list()  # commands
    take_list()  # identifiers
    take_list()  # parameters
    take_list()  # flags
    code = take_single()
    take_single()  # title
    take_list()  # plug-in commands
    for _ in range(6):  # publisher, contact, help link, update info, comments, version
        take_single()
    take_list()  # web media passwords
    take_list()  # statement media
    take_single()  # media mode
    take_list()  # component sizes
    revision = take_single()
    take_list()  # web media files
    take_single()  # language dialog
    take_single()  # default language
    headers = take_list()
    return code, revision, {int(headers[i + 1]): headers[i] for i in range(0, len(headers), 2)}


def main(argv):
    ap = argparse.ArgumentParser(description="Makes a test package for a pkwbuild setup script.")
    ap.add_argument("script")
    ap.add_argument("--actions", required=True, help="testpkg_actions.dll")
    ap.add_argument("--out", required=True)
    ap.add_argument("--payload")
    ap.add_argument("--wxs")
    ap.add_argument("--fail", action="store_true", help="the package fails every install")
    ap.add_argument("--capture", help="Windows path the package copies the properties file to")
    ap.add_argument("--gate", help="Windows path of a file the run waits for after InstallFiles")
    ap.add_argument("--encoding", default="utf-8")
    args = ap.parse_args(argv)
    pkwbuild = load_pkwbuild()
    try:
        with open(args.script, "rb") as f:
            text = f.read().decode(args.encoding)
        if text.startswith("\ufeff"):
            text = text[1:]
        try:
            product, lists, statements = pkwbuild.parse_source(text)
            if not product.get("revisionCode"):
                raise PackageError("[Product] RevisionCode is required: it is the package code")
            _, revision, headers = read_overlay(pkwbuild.build_overlay(product, lists, statements))
        except pkwbuild.BuildError as e:
            raise PackageError(str(e))
        title = product["productTitle"]
        pkg = Package(product, statements, headers, args.payload, title)
        wxs = make_wxs(product, pkg, args.fail, args.capture, args.gate)
        out = os.path.abspath(args.out)
        if args.wxs:
            with open(args.wxs, "w", encoding="utf-8") as f:
                f.write(wxs)
        # wixl takes sources relative to its working folder only.
        with tempfile.TemporaryDirectory(prefix="testpkg-") as work:
            shutil.copy(args.actions, os.path.join(work, "testpkg_actions.dll"))
            for name, path in pkg.sources.items():
                shutil.copy(path, os.path.join(work, name))
            with open(os.path.join(work, "package.wxs"), "w", encoding="utf-8") as f:
                f.write(wxs)
            msi = os.path.join(work, "package.msi")
            run(["wixl", "-o", msi, "package.wxs"], cwd=work)
            post_process(msi, pkg, revision, title)
            os.makedirs(os.path.dirname(out), exist_ok=True)
            shutil.move(msi, out)
        return 0
    except (PackageError, OSError, UnicodeDecodeError) as e:
        print("testpkg: %s: %s" % (args.script, e), file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
