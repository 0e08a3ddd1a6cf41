"""A sealed Wine prefix for tests that delete or overwrite files.

A fresh Wine prefix reaches the host in two ways: dosdevices/z: maps the host's root folder as
drive Z:, and the profile's shell folders (Desktop, Documents, Downloads, Music, Pictures, Videos,
Templates...) are symbolic links to the host's home folder. A deleting statement that goes wrong
in such a prefix empties the host. A sealed prefix has every drive letter that points outside
the prefix removed and every link inside drive_c that leaves the prefix replaced by an empty
folder of its own; check() then proves that no path in it resolves outside it.

Use (one test's own copy of a ready prefix; programs staged inside, as Z: is gone):

    import sealed_prefix
    path = sealed_prefix.make(template, os.path.join(work, "prefix"), prefix_tool, env)
    exe = sealed_prefix.stage(path, host_exe)        # -> 'C:\\stage\\setup.exe'
    ... run it with WINEPREFIX=path, then read the results under path/drive_c ...

make() fails (AssertionError) when the prefix still leaks after Wine has started in it, so a
test that calls it in setUp never runs against a prefix that reaches the host. Wine itself keeps
its \\\\?\\unix\\ namespace: a test must not hand the program such paths.

Links to devices (dosdevices/com1 -> /dev/ttyS0, which Wine makes again at every start) are
no folders and are allowed.
"""
import os
import shutil
import subprocess
import tempfile

_DEVICE_ROOT = "/dev"


def _inside(path, root):
    return path == root or path.startswith(root + os.sep)


def _is_device(target):
    return _inside(target, _DEVICE_ROOT) and not os.path.isdir(target)


def _outside_links(prefix):
    """Every symbolic link under prefix whose target is outside it (or dangling outside),
    devices excepted, as (link path, resolved target)."""
    root = os.path.realpath(prefix)
    found = []
    for folder, dirs, files in os.walk(root, followlinks=False):
        for name in dirs + files:
            path = os.path.join(folder, name)
            if not os.path.islink(path):
                continue
            target = os.path.realpath(path)
            if not _inside(target, root) and not _is_device(target):
                found.append((path, target))
    return found


def leaks(prefix):
    """What in the prefix reaches outside it: a list of 'path -> target' texts (empty when
    sealed). Mount points inside the prefix count as leaks too."""
    root = os.path.realpath(prefix)
    found = ["%s -> %s" % pair for pair in _outside_links(root)]
    for folder, dirs, _ in os.walk(root, followlinks=False):
        found += ["%s (mount point)" % os.path.join(folder, d) for d in dirs
                  if os.path.ismount(os.path.join(folder, d))]
    return found


def seal(prefix):
    """Removes the drive letters that point outside the prefix and replaces every other link
    that leaves it by an empty folder (or removes it when it named a file)."""
    root = os.path.realpath(prefix)
    dosdevices = os.path.join(root, "dosdevices")
    for path, target in _outside_links(root):
        os.remove(path)
        if _inside(path, dosdevices) or os.path.isfile(target):
            continue
        os.mkdir(path)


def check(prefix):
    """Raises AssertionError naming every path of the prefix that resolves outside it."""
    found = leaks(prefix)
    if found:
        raise AssertionError("the Wine prefix %s reaches outside itself:\n  %s"
                             % (prefix, "\n  ".join(found)))


def make(template, path, prefix_tool, env):
    """A sealed copy of the ready prefix template at path, warmed by prefix_tool (the project's
    scripts/wine-prefix) with env (WINEPREFIX=path among it), and checked after Wine started in
    it, since Wine makes some links again at start-up. Returns path."""
    subprocess.run(["cp", "-a", template, path], check=True)
    # Debian's Wine names the server's temporary folder in this file; a copy must not share it.
    if os.path.exists(os.path.join(path, "wineserver")):
        os.remove(os.path.join(path, "wineserver"))
    seal(path)
    subprocess.run([prefix_tool, path], env=env, check=True, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    check(path)
    return path


def for_test(test, template, work, prefix_tool):
    """A sealed prefix of one test's own under work, made by make(), with its folder and its
    wineserver ended by the test's cleanups. Returns (prefix path, environment for Wine)."""
    os.makedirs(work, exist_ok=True)
    root = tempfile.mkdtemp(prefix="sealed-", dir=work)
    test.addCleanup(shutil.rmtree, root, True)
    path = os.path.join(root, "prefix")
    env = dict(os.environ, WINEPREFIX=path, TV_WINEPREFIX=path, WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    test.addCleanup(subprocess.run, ["wineserver", "-k"], env=env,
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return make(template, path, prefix_tool, env), env


def stage(prefix, host_file, folder="stage"):
    """Copies a host file into C:\\<folder> of the prefix (programs cannot be started from Z:
    any more); returns its Windows path."""
    target = os.path.join(prefix, "drive_c", folder)
    os.makedirs(target, exist_ok=True)
    shutil.copy2(host_file, target)
    return "C:\\%s\\%s" % (folder.replace("/", "\\"), os.path.basename(host_file))
