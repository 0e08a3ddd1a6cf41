#!/usr/bin/env python3
"""testpkg: makes a Windows Installer package for a setup built by pkwbuild, standing in for
the package the real installer builder makes (test and demo use only).

    testpkg.py SCRIPT --actions testpkg_actions.dll --out setup.msi
               [--payload FOLDER] [--wxs FILE] [--fail] [--capture WINPATH] [--gate WINPATH]
               [--encoding utf-8]

SCRIPT is the pkwbuild source of the setup (README.md in tools/pkwbuild); it must give its
RevisionCode, which becomes the package code. What each action statement does in the package:

- Install Files (header H): parameter 1 is a folder under --payload, parameter 2 the file names
  or wildcards (";" between them, default "*"). The files go into the directory "P<H>_1" (the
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
import fnmatch
import os
import shutil
import subprocess
import sys
import tempfile
import uuid
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
GUID_NAMESPACE = uuid.UUID("0b4e7c1d-93a2-4f5e-8c61-5d2a9f3e7b10")
REGISTRY_ROOTS = {"HKCR": "HKCR", "HKEY_CLASSES_ROOT": "HKCR", "0": "HKCR",
                  "HKCU": "HKCU", "HKEY_CURRENT_USER": "HKCU", "1": "HKCU",
                  "HKLM": "HKLM", "HKEY_LOCAL_MACHINE": "HKLM", "2": "HKLM",
                  "HKU": "HKU", "HKEY_USERS": "HKU", "3": "HKU"}
SHORTCUT_COMMANDS = ("Create Shortcut", "Advertised Shortcut")
SERVICE_START_TYPES = {"auto": "auto", "demand": "demand", "disabled": "disabled", "": "demand"}
SERVICE_CONTROLS = {"start": 'Start="install"', "stop": 'Stop="install"'}
FILE_COMPRESSED_VITAL = 0x4000 | 0x200


class PackageError(Exception):
    pass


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


def text_bool(text):
    return text.strip().upper() in ("TRUE", "YES", "1")


def guid(*parts):
    return "{" + str(uuid.uuid5(GUID_NAMESPACE, "\x1f".join(parts))).upper() + "}"


def param(statement, n):
    return statement.params[n - 1] if len(statement.params) >= n else ""


def split_list(text, separators=";"):
    for s in separators[1:]:
        text = text.replace(s, separators[0])
    return [item.strip() for item in text.split(separators[0]) if item.strip()]


class Package:
    """The package's content, gathered from the script."""

    def __init__(self, product, statements, headers, payload, title):
        self.code = product["productCode"].upper()
        self.title = title
        self.sources = {}  # name in the work folder -> payload file
        self.program_dirs, self.menu_dirs, self.root_components = [], [], []
        self.environment = []  # (row id, name with its flags, value, component id)
        self.environment_headers = []
        self.split_headers = []  # recorded paths whose folder the package needs apart
        self.move_files, self.remove_files, self.ini_files = [], [], []
        self.conditions = {}  # component id -> condition
        self.flags = []
        self.file_count = 0
        for k, s in enumerate(statements):
            h = headers.get(k)
            if not h:
                continue
            self.flags.append("A" + h)
            if s.command == "Install Files":
                self.install_files(s, h, payload)
            elif s.command in SHORTCUT_COMMANDS:
                self.shortcut(s, h)
            elif s.command == "Create File Type":
                self.file_type(s, h)
            elif s.command == "Write Registry":
                self.registry(s, h)
            elif s.command == "Install Service":
                self.install_service(s, h, payload)
            elif s.command == "Control Service":
                self.control_service(s, h)
            elif s.command == "Set Environment":
                self.set_environment(s, h)
            elif s.command == "Create Folder":
                self.create_folder(s, h)
            elif s.command == "Copy/Move Local Files":
                self.copy_move_files(s, h)
            elif s.command == "Delete Files":
                self.delete_files(s, h)
            elif s.command == "Edit INI File":
                self.edit_ini_file(s, h)

    def component(self, cid, h, body, also=None):
        # A remove run records every flag "FALSE" again; its components must still go.
        reached = 'A%s = "TRUE"' % h if also is None else '(A%s = "TRUE" AND %s)' % (h, also)
        self.conditions[cid] = reached + ' OR REMOVE~="ALL"'
        return ('<Component Id="%s" Guid="%s">%s</Component>'
                % (cid, guid(self.code, cid), body))

    def install_files(self, s, h, payload):
        if payload is None:
            raise PackageError("%s: Install Files needs --payload" % s.where)
        folder = os.path.join(payload, param(s, 1).replace("\\", "/"))
        masks = split_list(param(s, 2)) or ["*"]
        try:
            names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
        except OSError as e:
            raise PackageError("%s: payload folder %s: %s" % (s.where, folder, e.strerror))
        names = [n for n in names if any(fnmatch.fnmatch(n.lower(), m.lower()) for m in masks)]
        if not names:
            raise PackageError("%s: no payload file in %s matches %s" % (s.where, folder, param(s, 2) or "*"))
        components = []
        for i, name in enumerate(names, 1):
            fid = "F%s_%d" % (h, i)
            self.sources[fid] = os.path.join(folder, name)
            components.append(self.component(
                "C" + fid, h, '<File Id="%s" Name=%s Source="%s" KeyPath="yes"/>' % (fid, quoteattr(name), fid)))
            self.file_count += 1
        self.program_dirs.append('<Directory Id="P%s_1" Name=%s>%s</Directory>'
                                 % (h, quoteattr(self.title), "".join(components)))

    def keypath_value(self, name):
        return ('<RegistryValue Root="HKMU" Key=%s Name="%s" Type="string" Value="1" KeyPath="yes"/>'
                % (quoteattr("Software\\Pakworth Test Packages\\" + self.code), name))

    def shortcut(self, s, h):
        attributes = 'Id="S%s" Name=%s Target="[P%s_2]"' % (h, quoteattr(param(s, 2) or s.command), h)
        if param(s, 4):
            attributes += " Description=%s" % quoteattr(param(s, 4))
        if param(s, 5):
            attributes += ' Arguments="[P%s_3]"' % h
        if param(s, 6):
            attributes += ' WorkingDirectory="P%s_4"' % h
        body = ('<Shortcut %s/><RemoveFolder Id="R%s" On="uninstall"/>%s'
                % (attributes, h, self.keypath_value("S" + h)))
        self.menu_dirs.append('<Directory Id="P%s_1" Name=%s>%s</Directory>'
                              % (h, quoteattr(self.title), self.component("CS" + h, h, body)))

    def file_type(self, s, h):
        extension = param(s, 6).lstrip(".")
        if not extension:
            raise PackageError("%s: Create File Type needs its extension (parameter 6)" % s.where)
        prog = "[P%s_1]" % h
        values = [(".%s" % extension, prog), (prog, "[P%s_3]" % h)]
        for verb in split_list(param(s, 7), ";,") or ["open"]:
            values.append((prog + "\\shell\\%s\\command" % verb, '"[P%s_2]" "%%1"' % h))
        if param(s, 4):
            values.append((prog + "\\DefaultIcon", "[P%s_4],[P%s_5]" % (h, h)))
        body = "".join('<RegistryValue Root="HKCR" Key=%s Type="string" Value=%s%s/>'
                       % (quoteattr(key), quoteattr(value), ' KeyPath="yes"' if i == 0 else "")
                       for i, (key, value) in enumerate(values))
        self.root_components.append(self.component("CT" + h, h, body))

    def registry(self, s, h):
        root = REGISTRY_ROOTS.get(param(s, 1).strip().upper(), "HKMU")
        kind = param(s, 2).strip().lower()
        value, typ = "[P%s_3]" % h, "string"
        if kind in ("integer", "dword", "reg_dword"):
            typ = "integer"
        elif kind in ("expandable", "reg_expand_sz"):
            typ = "expandable"
        body = ('<RegistryValue Root="%s" Key="[P%s_1]" Name="[P%s_2]" Type="%s" Value=%s KeyPath="yes"/>'
                % (root, h, h, typ, quoteattr(value)))
        self.root_components.append(self.component("CR" + h, h, body))

    def install_service(self, s, h, payload):
        if payload is None:
            raise PackageError("%s: Install Service needs --payload" % s.where)
        program = os.path.join(payload, param(s, 1).replace("\\", "/"))
        if not param(s, 1) or not os.path.isfile(program):
            raise PackageError("%s: Install Service: no service program %s" % (s.where, program))
        start = SERVICE_START_TYPES.get(param(s, 3).strip().lower())
        if start is None:
            raise PackageError("%s: Install Service: unknown start type %r" % (s.where, param(s, 3)))
        fid = "V" + h
        self.sources[fid] = program
        self.file_count += 1
        body = ('<File Id="%(f)s" Name=%(name)s Source="%(f)s" KeyPath="yes"/>'
                '<ServiceInstall Id="I%(h)s" Name="[P%(h)s_1]" DisplayName="[P%(h)s_2]" Description="[P%(h)s_3]" '
                'Arguments="[P%(h)s_7]" Type="ownProcess" Start="%(start)s" ErrorControl="normal"/>'
                # The removal takes the service away again, stopped first.
                '<ServiceControl Id="X%(h)s" Name="[P%(h)s_1]" Stop="uninstall" Remove="uninstall" Wait="yes"/>'
                % dict(f=fid, h=h, name=quoteattr(os.path.basename(program)), start=start))
        self.program_dirs.append('<Directory Id="P%s_6" Name=%s>%s</Directory>'
                                 % (h, quoteattr(self.title), self.component("C" + fid, h, body)))

    def control_service(self, s, h):
        # The control is a run-time value but a ServiceControl row's event is fixed: one
        # component per control, installed when the recorded control names it.
        for control, event in SERVICE_CONTROLS.items():
            cid = "CK%s_%s" % (h, control)
            body = ('<ServiceControl Id="K%s_%s" Name="[P%s_1]" %s Wait="yes"/>%s'
                    % (h, control, h, event, self.keypath_value(cid)))
            self.root_components.append(self.component(cid, h, body, 'P%s_2 ~= "%s"' % (h, control)))

    def split_path(self, s, h, what):
        """The file name part of parameter 1, fixed when the package is built; the folder part is
        the recorded value's, which the package's action SplitFilePaths puts into PKWTEST_DIR_<H>."""
        name = param(s, 1).replace("/", "\\").rsplit("\\", 1)[-1]
        if "\\" not in param(s, 1) or not name or "$" in name:
            raise PackageError("%s: %s needs a folder and a fixed file name in parameter 1" % (s.where, what))
        self.split_headers.append(h)
        return name, "PKWTEST_DIR_" + h

    def create_folder(self, s, h):
        body = "<CreateFolder/>" + self.keypath_value("CF" + h)
        self.program_dirs.append('<Directory Id="P%s_1" Name=%s>%s</Directory>'
                                 % (h, quoteattr(self.title), self.component("CF" + h, h, body)))

    def copy_move_files(self, s, h):
        name, folder = self.split_path(s, h, "Copy/Move Local Files")
        mode = param(s, 2).strip().lower()
        if mode not in ("", "copy", "move"):
            raise PackageError("%s: Copy/Move Local Files: parameter 2 is copy or move, not %r" % (s.where, param(s, 2)))
        cid = "CM" + h
        self.move_files.append(("M" + h, cid, name, folder, "P%s_2" % h, 1 if mode == "move" else 0))
        self.root_components.append(self.component(cid, h, self.keypath_value(cid)))

    def delete_files(self, s, h):
        name, folder = self.split_path(s, h, "Delete Files")
        mode = (1 if text_bool(param(s, 3)) else 0) | (2 if text_bool(param(s, 4)) else 0)
        if not mode:
            raise PackageError("%s: Delete Files: at least one delete mode must be selected" % s.where)
        cid = "CD" + h
        self.remove_files.append(("D" + h, cid, name, folder, mode))
        self.root_components.append(self.component(cid, h, self.keypath_value(cid)))

    def edit_ini_file(self, s, h):
        name, folder = self.split_path(s, h, "Edit INI File")
        cid = "CI" + h
        self.ini_files.append(("I" + h, name, folder, "[P%s_2]" % h, "[P%s_3]" % h, "[P%s_4]" % h, 0, cid))
        self.root_components.append(self.component(cid, h, self.keypath_value(cid)))

    def set_environment(self, s, h):
        name = param(s, 2).split("=", 1)[0].strip()
        if "=" not in param(s, 2) or not name or "$" in name:
            raise PackageError("%s: Set Environment needs NAME=value with a fixed NAME (parameter 2)" % s.where)
        # "=" sets it during the install, "-" removes it with the component, "*" the system's.
        flags = "=-" + ("" if param(s, 1).strip().lower() == "user" else "*")
        cid = "CE" + h
        self.environment.append(("E" + h, flags + name, "[PKWTEST_ENV_%s]" % h, cid))
        self.environment_headers.append(h)
        self.root_components.append(self.component(cid, h, self.keypath_value(cid)))


def make_wxs(product, pkg, fail, capture, gate=None):
    version = product.get("version") or "1.0.0"
    publisher = product.get("publisher") or "Pakworth Test Packages"
    props = ['<Property Id="%s" Value="FALSE"/>' % f for f in pkg.flags]
    if capture:
        props.append('<Property Id="PKWTEST_CAPTURE" Value=%s/>' % quoteattr(capture))
    actions = ['<Custom Action="UnquoteProperties" Sequence="790"/>',
               '<Custom Action="LoadSetupProperties" Sequence="791"/>']
    names = ["UnquoteProperties", "LoadSetupProperties"]
    if pkg.environment:
        props.append('<Property Id="PKWTEST_ENVIRONMENT" Value="%s"/>'
                     % ";".join(pkg.environment_headers))
        actions.append('<Custom Action="SplitEnvironmentEntries" Sequence="792"/>')
        names.append("SplitEnvironmentEntries")
    custom = ['<CustomAction Id="%s" BinaryKey="TestPkgActions" DllEntry="%s" Return="check"/>' % (n, n)
              for n in names]
    if fail:
        custom.append('<CustomAction Id="FailInstall" BinaryKey="TestPkgActions" DllEntry="FailInstall" '
                      'Return="check"/>')
        actions.append('<Custom Action="FailInstall" After="CostFinalize"/>')
    if gate:
        # Deferred: the installer copies the files when it runs its script, not when it makes it.
        # The action's data is the property of its own name.
        props.append('<Property Id="WaitForGate" Value=%s/>' % quoteattr(gate))
        custom.append('<CustomAction Id="WaitForGate" BinaryKey="TestPkgActions" DllEntry="WaitForGate" '
                      'Execute="deferred" Return="check"/>')
        actions.append('<Custom Action="WaitForGate" After="InstallFiles"/>')
    if pkg.split_headers:
        props.append('<Property Id="PKWTEST_SPLIT" Value="%s"/>' % ";".join(pkg.split_headers))
        actions.append('<Custom Action="SplitFilePaths" Sequence="793"/>')
        names.append("SplitFilePaths")
        custom.append('<CustomAction Id="SplitFilePaths" BinaryKey="TestPkgActions" DllEntry="SplitFilePaths" '
                      'Return="check"/>')
    refs = "".join('<ComponentRef Id="%s"/>' % c for c in pkg.conditions)
    return """<?xml version="1.0" encoding="utf-8"?>
<Wix xmlns="http://schemas.microsoft.com/wix/2006/wi">
<Product Id="%(code)s" Name=%(title)s Language="1033" Version=%(version)s Manufacturer=%(publisher)s
         UpgradeCode="%(upgrade)s">
<Package InstallerVersion="200" Compressed="yes" InstallScope="perMachine"/>
<Media Id="1" Cabinet="payload.cab" EmbedCab="yes"/>
%(props)s
<Binary Id="TestPkgActions" SourceFile="testpkg_actions.dll"/>
%(custom)s
<InstallExecuteSequence>%(actions)s</InstallExecuteSequence>
<Directory Id="TARGETDIR" Name="SourceDir">
<Directory Id="ProgramFilesFolder">%(program)s</Directory>
<Directory Id="ProgramMenuFolder">%(menu)s</Directory>
%(root)s
</Directory>
<Feature Id="ALL" Level="1">%(refs)s</Feature>
</Product>
</Wix>
""" % dict(code=pkg.code, title=quoteattr(pkg.title), version=quoteattr(version),
           publisher=quoteattr(publisher), upgrade=guid(pkg.code, "upgrade"), props="\n".join(props),
           custom="\n".join(custom),
           actions="".join(actions), program="".join(pkg.program_dirs), menu="".join(pkg.menu_dirs),
           root="".join(pkg.root_components), refs=refs)


def sql_text(text):
    if "'" in text:
        raise PackageError("a quote in %r cannot go into the package" % text)
    return "'%s'" % text


# What Windows Installer's own packages say for their standard actions: the description
# starts the action, the template words each item it works on (its fields are the item's).
ACTION_TEXTS = (
    ("CostInitialize", "Computing space requirements", ""),
    ("FileCost", "Computing space requirements", ""),
    ("CostFinalize", "Computing space requirements", ""),
    ("InstallValidate", "Validating install", ""),
    ("StopServices", "Stopping services", "Service: [1]"),
    ("DeleteServices", "Deleting services", "Service: [1]"),
    ("RemoveEnvironmentStrings", "Updating environment strings", "Name: [1], Value: [2], Action [3]"),
    ("RemoveIniValues", "Removing INI files entries", "File: [1],  Section: [2],  Key: [3], Value: [4]"),
    ("RemoveRegistryValues", "Removing system registry values", "Key: [1], Name: [2]"),
    ("RemoveShortcuts", "Removing shortcuts", "Shortcut: [1]"),
    ("RemoveFiles", "Removing files", "File: [1], Directory: [9]"),
    ("RemoveFolders", "Removing folders", "Folder: [1]"),
    ("CreateFolders", "Creating folders", "Folder: [1]"),
    ("MoveFiles", "Moving files", "File: [1],  Directory: [9],  Size: [6]"),
    ("InstallFiles", "Copying new files", "File: [1],  Directory: [9],  Size: [6]"),
    ("WriteIniValues", "Writing INI files values", "File: [1],  Section: [2],  Key: [3], Value: [4]"),
    ("WriteRegistryValues", "Writing system registry values", "Key: [1], Name: [2], Value: [3]"),
    ("WriteEnvironmentStrings", "Updating environment strings", "Name: [1], Value: [2], Action [3]"),
    ("CreateShortcuts", "Creating shortcuts", "Shortcut: [1]"),
    ("InstallServices", "Installing new services", "Service: [2]"),
    ("StartServices", "Starting services", "Service: [1]"),
    ("RegisterUser", "Registering user", "[1]"),
    ("RegisterProduct", "Registering product", "[1]"),
    ("PublishFeatures", "Publishing Product Features", "Feature: [1]"),
    ("UnpublishFeatures", "Unpublishing Product Features", "Feature: [1]"),
    ("PublishProduct", "Publishing product information", ""),
    ("UnpublishProduct", "Unpublishing product information", ""),
)


def post_process(msi, pkg, revision, title):
    queries = ["UPDATE `Component` SET `Condition` = %s WHERE `Component` = %s" % (sql_text(c), sql_text(cid))
               for cid, c in pkg.conditions.items()]
    if pkg.file_count:
        queries.append("UPDATE `File` SET `Attributes` = %d" % FILE_COMPRESSED_VITAL)
    if pkg.environment:
        # wixl has no element for the Environment table.
        queries.append("CREATE TABLE `Environment` (`Environment` CHAR(72) NOT NULL, `Name` CHAR(255) NOT NULL "
                       "LOCALIZABLE, `Value` CHAR(255) LOCALIZABLE, `Component_` CHAR(72) NOT NULL "
                       "PRIMARY KEY `Environment`)")
        queries += ["INSERT INTO `Environment` (`Environment`, `Name`, `Value`, `Component_`) VALUES (%s)"
                    % ", ".join(sql_text(v) for v in row) for row in pkg.environment]
        queries += ["INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('%s', %d)" % a
                    for a in (("RemoveEnvironmentStrings", 3300), ("WriteEnvironmentStrings", 5200))]
    # wixl has no elements for moved, removed or INI entries either.
    tables = (
        (pkg.move_files, "MoveFile", "(`FileKey` CHAR(72) NOT NULL, `Component_` CHAR(72) NOT NULL, `SourceName` "
         "CHAR(255) LOCALIZABLE, `DestName` CHAR(255) LOCALIZABLE, `SourceFolder` CHAR(72), `DestFolder` CHAR(72) NOT NULL, `Options` SHORT NOT NULL "
         "PRIMARY KEY `FileKey`)", "`FileKey`, `Component_`, `SourceName`, `SourceFolder`, `DestFolder`, `Options`",
         (("MoveFiles", 3800),)),
        (pkg.remove_files, "RemoveFile", None,
         "`FileKey`, `Component_`, `FileName`, `DirProperty`, `InstallMode`", (("RemoveFiles", 3500),)),
        (pkg.ini_files, "IniFile", "(`IniFile` CHAR(72) NOT NULL, `FileName` CHAR(255) NOT NULL LOCALIZABLE, "
         "`DirProperty` CHAR(72), `Section` CHAR(96) NOT NULL LOCALIZABLE, `Key` CHAR(128) NOT NULL LOCALIZABLE, "
         "`Value` CHAR(255) NOT NULL LOCALIZABLE, `Action` SHORT NOT NULL, `Component_` CHAR(72) NOT NULL "
         "PRIMARY KEY `IniFile`)", "`IniFile`, `FileName`, `DirProperty`, `Section`, `Key`, `Value`, `Action`, "
         "`Component_`", (("RemoveIniValues", 3100), ("WriteIniValues", 5100))))
    for rows, table, schema, columns, sequence in tables:
        if not rows:
            continue
        if schema:
            queries.append("CREATE TABLE `%s` %s" % (table, schema))
        queries += ["INSERT INTO `%s` (%s) VALUES (%s)"
                    % (table, columns, ", ".join(str(v) if isinstance(v, int) else sql_text(v) for v in row))
                    for row in rows]
        queries += ["INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('%s', %d)" % a
                    for a in sequence]
    # wixl writes no action texts: without them the installer's progress names no action.
    queries.append("CREATE TABLE `ActionText` (`Action` CHAR(72) NOT NULL, `Description` CHAR(0) LOCALIZABLE, "
                   "`Template` CHAR(0) LOCALIZABLE PRIMARY KEY `Action`)")
    queries += ["INSERT INTO `ActionText` (`Action`, `Description`, `Template`) VALUES (%s)"
                % ", ".join(sql_text(v) for v in row) for row in ACTION_TEXTS]
    for q in queries:
        run(["msibuild", msi, "-q", q])
    run(["msibuild", msi, "-s", title, "Pakworth Test Packages", "Intel;1033", revision])


def run(command, cwd=None):
    result = subprocess.run(command, capture_output=True, text=True, cwd=cwd)
    if result.returncode != 0:
        raise PackageError("%s failed: %s" % (command[0], (result.stderr or result.stdout).strip()))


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
