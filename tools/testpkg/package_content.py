"""The test package's content gathered from a setup script's action statements: its components,
directories, files, registry values, services, environment entries and file operations, each
reached by its statement's recorded "A<H>" flag (see testpkg.py for what each statement does)."""
import fnmatch
import os
import re
import uuid
from xml.sax.saxutils import quoteattr


GUID_NAMESPACE = uuid.UUID("0b4e7c1d-93a2-4f5e-8c61-5d2a9f3e7b10")
REGISTRY_ROOTS = {"HKCR": "HKCR", "HKEY_CLASSES_ROOT": "HKCR", "0": "HKCR",
                  "HKCU": "HKCU", "HKEY_CURRENT_USER": "HKCU", "1": "HKCU",
                  "HKLM": "HKLM", "HKEY_LOCAL_MACHINE": "HKLM", "2": "HKLM",
                  "HKU": "HKU", "HKEY_USERS": "HKU", "3": "HKU"}
SHORTCUT_COMMANDS = ("Create Shortcut", "Advertised Shortcut")
SERVICE_START_TYPES = {"auto": "auto", "demand": "demand", "disabled": "disabled", "": "demand"}
SERVICE_CONTROLS = {"start": 'Start="install"', "stop": 'Stop="install"'}


class PackageError(Exception):
    pass


def text_bool(text):
    return text.strip().upper() in ("TRUE", "YES", "1")


def guid(*parts):
    return "{" + str(uuid.uuid5(GUID_NAMESPACE, "\x1f".join(parts))).upper() + "}"


def param(statement, n):
    return statement.params[n - 1] if len(statement.params) >= n else ""


def inside_payload(s, payload, relative, what):
    """The payload path of a statement's source: relative and inside the payload folder, as the
    files a package carries must come from the folder the package is made of."""
    parts = re.split(r"[\\/]", relative)
    if re.match(r"^([A-Za-z]:|[\\/])", relative) or ".." in parts:
        raise PackageError("%s: %s \"%s\" lies outside the payload folder: give a path inside --payload, such as "
                           "bin, and put the files there" % (s.where, what, relative))
    return os.path.join(payload, *[p for p in parts if p not in ("", ".")])


def held(names):
    """The files a payload folder holds, as a refusal names them."""
    return ", ".join(names) if names else "no file"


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
        folder = inside_payload(s, payload, param(s, 1), "the payload folder")
        masks = split_list(param(s, 2)) or ["*"]
        for mask in masks:
            if re.search(r"[\\/:]", mask) or mask in (".", ".."):
                raise PackageError("%s: the file name \"%s\" names a path: give file names or wildcards (parameter 2) "
                                   "and the folder inside the payload folder as parameter 1" % (s.where, mask))
        try:
            names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
        except OSError as e:
            raise PackageError("%s: payload folder %s: %s" % (s.where, folder, e.strerror))
        # Every name must find its file: a misspelt one would leave the setup installing the others
        # without a word, with shortcuts and file types pointing at the missing file.
        unmatched = [m for m in masks if not any(fnmatch.fnmatch(n.lower(), m.lower()) for n in names)]
        if unmatched:
            raise PackageError("%s: no payload file in %s matches %s (the folder holds %s): correct the name "
                               "(parameter 2), or put the file into the folder"
                               % (s.where, folder, ", ".join('"%s"' % m for m in unmatched), held(names)))
        names = [n for n in names if any(fnmatch.fnmatch(n.lower(), m.lower()) for m in masks)]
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
        program = inside_payload(s, payload, param(s, 1), "the service program")
        if not param(s, 1) or not os.path.isfile(program):
            folder = os.path.dirname(program) if param(s, 1) else payload
            try:
                names = sorted(n for n in os.listdir(folder) if os.path.isfile(os.path.join(folder, n)))
            except OSError:
                names = []
            raise PackageError("%s: Install Service: no service program %s (its folder holds %s): give the program's "
                               "path inside --payload as parameter 1" % (s.where, program, held(names)))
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
