"""What the setup builder packs beside the setup: the support archive (the support folder, the
converted pages and the translation files) and the web media blocks' archives, whose SHA-256 and
size it records."""
import hashlib
import os
import shutil
import subprocess
import tempfile

from pkw_source import BuildError, is_block_name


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
