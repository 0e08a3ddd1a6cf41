"""The installer package a setup runs, as far as the builder reads it: the bytes of its files."""
import subprocess

# Defined selected at every start, never shown: it stands for what every install needs.
PREDEFINED_COMPONENT = "QARN-PREDEF-COMPONENT"


def package_files_size(package, msiinfo, error):
    """The sum of the File table's FileSize column, read with msiinfo (msitools)."""
    if not msiinfo:
        raise error("reading the package needs msiinfo (--msiinfo)")
    run = subprocess.run([msiinfo, "export", package, "File"], capture_output=True)
    if run.returncode != 0:
        raise error(f"{package}: its File table cannot be read: {run.stderr.decode(errors='replace').strip()}")
    # Table export: the column names, their types, the table's name and keys, then the rows.
    lines = run.stdout.decode("latin-1").replace("\r\n", "\n").split("\n")
    column = lines[0].split("\t").index("FileSize") if lines and "FileSize" in lines[0].split("\t") else -1
    if column < 0:
        raise error(f"{package}: its File table has no FileSize column")
    total = 0
    for row in lines[3:]:
        fields = row.split("\t")
        if len(fields) > column and fields[column].isdigit():
            total += int(fields[column])
    return total


def add_predefined_size(sizes, package, msiinfo, error):
    """[ComponentSizes] gains the predefined component's size, the package's files, unless the
    script source gives one itself."""
    names = {sizes[i].upper() for i in range(0, len(sizes), 2)}
    if PREDEFINED_COMPONENT not in names:
        sizes += [PREDEFINED_COMPONENT, str(package_files_size(package, msiinfo, error))]
