#!/usr/bin/env python3
"""pkwbuild: makes a setup program from the stub pkwstub.exe and a readable install script.

    pkwbuild.py SCRIPT [--stub pkwstub.exe --out OUT.exe]
                [--support FOLDER --pkwpack PKWPACK]   # OUT.res from the folder's contents
                [--pages FOLDER --formconv FORMCONV]   # pages (text designer files) into OUT.res
                [--pkwlib pkw.lib [--lang lang.loc]]   # pkw.lib beside OUT, language appended
                [--overlay FILE]                       # also write the bare install script
                [--package setup.msi]                  # its files' size for the predefined component
                [--encoding utf-8]                     # of SCRIPT; the setup reads code page 1252
                [--lines [FILE]]                       # which source line each "Line N" is

--lines writes the statement numbers that a run-time error names ("Line N") with their source
lines into FILE, or prints them without FILE; it works without --stub and --overlay too.

The script format is described in README.md beside this file. The install script is written
as the setup program reads it: 23 sections of CR LF lines, each list ended by a line "$".
"""
import argparse
import os
import shutil
import struct
import sys
import tempfile

# The builder's own modules lie beside it, also when it is loaded from elsewhere.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pkw_translations  # noqa: E402
# Other tools and the tests read sources and catalogues through this module.
from pkw_package import add_predefined_size  # noqa: E402
from pkw_overlay import CATALOGUE, build_overlay, encode_overlay, read_catalogue, read_marks  # noqa: E402,F401
from pkw_packing import pack_media_blocks, pack_support_and_pages, unscramble_password  # noqa: E402,F401
from pkw_source import BuildError, parse_source, statement_lines  # noqa: E402
from pkw_source_file import decode_source  # noqa: E402
from pkw_check import check_pages, check_script  # noqa: E402


def image_layout(data, name):
    """(image end, PointerToSymbolTable) of a PE32 or PE32+ file."""
    try:
        if data[:2] != b"MZ":
            raise ValueError
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError
        sections, = struct.unpack_from("<H", data, pe + 6)
        symbols, = struct.unpack_from("<I", data, pe + 12)
        optional_size, = struct.unpack_from("<H", data, pe + 20)
        table = pe + 24 + optional_size
        end = 0
        for i in range(sections):
            size, pointer = struct.unpack_from("<II", data, table + 40 * i + 16)
            end = max(end, pointer + size)
        return end, symbols
    except (ValueError, struct.error):
        raise BuildError(f"{name} is no PE image")


def check_bare_image(data, name):
    end, symbols = image_layout(data, name)
    if symbols != 0:
        raise BuildError(f"{name} is not stripped (it carries a symbol table; link it with -s)")
    if end != len(data):
        raise BuildError(f"{name} already carries {len(data) - end} appended bytes")


def main(argv):
    ap = argparse.ArgumentParser(description="Makes a setup program from pkwstub.exe and an install script.")
    ap.add_argument("script")
    ap.add_argument("--stub")
    ap.add_argument("--out")
    ap.add_argument("--overlay")
    ap.add_argument("--support")
    ap.add_argument("--pkwpack", default=shutil.which("pkwpack"))
    ap.add_argument("--pages")
    ap.add_argument("--formconv", default=shutil.which("formconv"))
    ap.add_argument("--pkwlib")
    ap.add_argument("--lang")
    ap.add_argument("--encoding", default="utf-8")
    ap.add_argument("--package", help="the installer package the setup runs: the bytes of its files become "
                    "the size of QARN-PREDEF-COMPONENT in [ComponentSizes], unless the script gives one")
    ap.add_argument("--msiinfo", default=shutil.which("msiinfo"))
    ap.add_argument("--media", help="where the web media blocks' archives go (default: beside --out or --overlay)")
    ap.add_argument("--lines", nargs="?", const="-", metavar="FILE",
                    help="write each statement's number (a run-time error's \"Line N\") and its source line to FILE, "
                    "or print them")
    args = ap.parse_args(argv)
    try:
        with open(args.script, "rb") as f:
            data = f.read()
        try:
            text = decode_source(data, args.encoding)
            product, lists, statements = parse_source(text)
            if args.package:
                add_predefined_size(lists["componentsizes"], args.package, args.msiinfo, BuildError)
            target = args.out or args.overlay
            if target:
                pack_media_blocks(lists, args.media or os.path.dirname(os.path.abspath(target)),
                                  os.path.dirname(os.path.abspath(args.script)), args.pkwpack)
            overlay = encode_overlay(build_overlay(product, lists, statements))
            translations = pkw_translations.translation_files(
                product.get("productTitle", ""), statements, lists["translations"],
                os.path.dirname(os.path.abspath(args.script)), BuildError)
            check_script(statements, read_catalogue(), lists["plugincommands"])
            if args.out and (args.pages or args.support):
                check_pages(statements, [args.pages, args.support])
        except BuildError as e:
            raise BuildError(f"{args.script}: {e}")
        if args.lang and not args.pkwlib:
            raise BuildError("--lang needs --pkwlib")
        if bool(args.stub) != bool(args.out) or not (args.out or args.overlay or args.lines):
            raise BuildError("give --stub with --out, or --overlay")
        if args.lines == "-":
            sys.stdout.write(statement_lines(statements, os.path.basename(args.script)))
        elif args.lines:
            with open(args.lines, "w", encoding="utf-8") as f:
                f.write(statement_lines(statements, os.path.basename(args.script)))
        if args.overlay:
            with open(args.overlay, "wb") as f:
                f.write(overlay)
        if not args.out:
            return 0
        with open(args.stub, "rb") as f:
            stub = f.read()
        check_bare_image(stub, args.stub)

        out_dir = os.path.dirname(os.path.abspath(args.out))
        os.makedirs(out_dir, exist_ok=True)
        if args.support or args.pages or translations:
            if not args.pkwpack:
                raise BuildError("packing the support folder needs pkwpack (--pkwpack)")
            pack_support_and_pages(args.support, args.pages, os.path.splitext(args.out)[0] + ".res", args.pkwpack,
                                   args.formconv, translations)
        if args.pkwlib:
            with open(args.pkwlib, "rb") as f:
                lib = f.read()
            check_bare_image(lib, args.pkwlib)
            if args.lang:
                with open(args.lang, "rb") as f:
                    lib += f.read()
            with open(os.path.join(out_dir, "pkw.lib"), "wb") as f:
                f.write(lib)
        with tempfile.NamedTemporaryFile(dir=out_dir, delete=False) as f:
            f.write(stub + overlay)
        # The temporary file is private to its maker; a setup is for everyone to read and run.
        umask = os.umask(0)
        os.umask(umask)
        os.chmod(f.name, 0o777 & ~umask)
        os.replace(f.name, args.out)
        return 0
    except (BuildError, OSError) as e:
        print(f"pkwbuild: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
