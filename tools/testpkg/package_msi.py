"""The test package written out: the WiX source wixl turns into the package, and the edits
msibuild makes for what wixl cannot express (component conditions, compressed files, the
Environment, MoveFile, RemoveFile, IniFile and ActionText tables, the package code)."""
import subprocess
from xml.sax.saxutils import quoteattr

from package_content import PackageError, guid


FILE_COMPRESSED_VITAL = 0x4000 | 0x200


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
    sequenced = sequenced_actions(msi)
    for rows, table, schema, columns, sequence in tables:
        if not rows:
            continue
        if schema:
            queries.append("CREATE TABLE `%s` %s" % (table, schema))
        queries += ["INSERT INTO `%s` (%s) VALUES (%s)"
                    % (table, columns, ", ".join(str(v) if isinstance(v, int) else sql_text(v) for v in row))
                    for row in rows]
        # wixl sequences RemoveFiles itself once a RemoveFolder element (shortcut, service) exists.
        queries += ["INSERT INTO `InstallExecuteSequence` (`Action`, `Sequence`) VALUES ('%s', %d)" % a
                    for a in sequence if a[0] not in sequenced]
    # wixl writes no action texts: without them the installer's progress names no action.
    queries.append("CREATE TABLE `ActionText` (`Action` CHAR(72) NOT NULL, `Description` CHAR(0) LOCALIZABLE, "
                   "`Template` CHAR(0) LOCALIZABLE PRIMARY KEY `Action`)")
    queries += ["INSERT INTO `ActionText` (`Action`, `Description`, `Template`) VALUES (%s)"
                % ", ".join(sql_text(v) for v in row) for row in ACTION_TEXTS]
    for q in queries:
        run(["msibuild", msi, "-q", q])
    run(["msibuild", msi, "-s", title, "Pakworth Test Packages", "Intel;1033", revision])


def sequenced_actions(msi):
    """The actions wixl already put into the package's InstallExecuteSequence."""
    table = run(["msiinfo", "export", msi, "InstallExecuteSequence"])
    return {line.split("\t", 1)[0] for line in table.splitlines()[3:]}


def run(command, cwd=None):
    result = subprocess.run(command, capture_output=True, text=True, cwd=cwd)
    if result.returncode != 0:
        raise PackageError("%s failed: %s" % (command[0], (result.stderr or result.stdout).strip()))
    return result.stdout
