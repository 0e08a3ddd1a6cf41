"""The builder's guide (tools/pkwbuild/README.md): every source example in it builds as written and
passes the setup's own script check, and its whole setup is there.
tests/setup_install/test_guide_setup.py installs and removes that setup."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

from test_pkwbuild import PKWBUILD

GUIDE = os.path.join(os.path.dirname(os.path.abspath(PKWBUILD)), "README.md")
# A fragment without a product gets one, so that it can be built on its own.
PRODUCT_KEYS = "Code = {0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}\nTitle = Guide\n"
# The setup's own script check, built in the native tree (script_check_probe.cpp).
PROBE = os.environ.get("PKW_CHECK_PROBE")


def guide_blocks(kind, marker=None):
    """The guide's fenced blocks of this kind (```pkws, ```sh), in order; with marker, only those
    right after the line "<!-- marker -->"."""
    with open(GUIDE, encoding="utf-8") as f:
        text = f.read()
    lead = r"<!-- %s -->\n" % re.escape(marker) if marker else ""
    return re.findall(lead + r"```%s\n(.*?)```" % re.escape(kind), text, re.S)


def whole_source(block):
    if re.search(r"^\s*Code\s*=", block, re.M):
        return block
    if re.search(r"^\[Product\]$", block, re.M):
        return block.replace("[Product]\n", "[Product]\n" + PRODUCT_KEYS, 1)
    return "[Product]\n" + PRODUCT_KEYS + block


class GuideExamples(unittest.TestCase):
    def test_the_table_of_codes_is_what_the_catalogues_say(self):
        table = os.path.join(os.path.dirname(GUIDE), "codes_table.py")
        p = subprocess.run([sys.executable, table, "--check"], capture_output=True, text=True)
        self.assertEqual((p.returncode, p.stderr), (0, ""))
        # The rows come from the catalogues the setup reads, not from the guide's own text.
        with open(GUIDE, encoding="utf-8") as f:
            guide = f.read()
        for row in ("| 4 | the value is the text, letter case aside", "| 5 |  | Yes, No, Cancel |",
                    "| 14 | Start menu programs |", "| TMemo, TRichEdit | 2 | shows license.txt"):
            with self.subTest(row):
                self.assertIn(row, guide)

    def test_every_source_example_builds(self):
        blocks = guide_blocks("pkws")
        self.assertGreater(len(blocks), 1)
        with tempfile.TemporaryDirectory() as folder:
            for n, block in enumerate(blocks, 1):
                first = block.strip().splitlines()[0]
                with self.subTest("example %d (%s)" % (n, first)):
                    source = os.path.join(folder, "example%d.pkws" % n)
                    with open(source, "w", encoding="utf-8") as f:
                        f.write(whole_source(block))
                    p = subprocess.run([sys.executable, PKWBUILD, source, "--overlay", source + ".ovl"],
                                       capture_output=True, text=True)
                    self.assertEqual((p.returncode, p.stderr), (0, ""), block)
                    if PROBE:
                        p = subprocess.run([PROBE, source + ".ovl"], capture_output=True, text=True)
                        self.assertEqual((p.returncode, p.stdout), (0, "-1 Script compiled successfully\n"), block)
                    # A "#" after a value is part of the value: an example's comment stands on its own line.
                    self.assertNotRegex(block, re.compile(r"^[^#\n]*\S[ \t]+#[ \t]", re.M))

    def test_the_whole_setup_has_every_part_a_setup_needs(self):
        [source] = guide_blocks("pkws", "the complete example")
        [commands] = guide_blocks("sh", "builds the complete example")
        for what, pattern in [
            ("product", r"^Code = \{[0-9A-F-]{36}\}$"), ("revision", r"^RevisionCode = "),
            ("wizard loop", r"^Wizard Loop$"), ("pages", r"Display Dialog \| Licence \|"),
            ("removal branch", r"^If \| REMOVE \| 4 \| TRUE \| FALSE\n\s*#.*\n\s*#.*\n\s*Apply Changes \| .* \| FALSE \| TRUE$"),
            ("files", r"Install Files \| app \|"), ("shortcut", r"Create Shortcut \|"),
            ("condition", r"^If \| ARCHITECTURE \| 0 \| AMD64 \| FALSE$"), ("message", r"MessageBox \|"),
            ("second language", r"^\[Translations German\]$"),
        ]:
            with self.subTest(what):
                self.assertRegex(source, re.compile(pattern, re.M))
        code = re.search(r"^Code = (\{.*\})$", source, re.M).group(1)
        self.assertIn('touch "dist/data/%s"' % code, commands)

    def test_the_statement_lines_shown_are_what_the_builder_prints(self):
        [source] = guide_blocks("pkws", "a run-time error's line")
        [lines] = guide_blocks("text", "its statement lines")
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "setup.pkws"), "w", encoding="utf-8") as f:
                f.write(source)
            p = subprocess.run([sys.executable, PKWBUILD, "setup.pkws", "--lines"], capture_output=True, text=True,
                               cwd=folder)
        self.assertEqual((p.returncode, p.stderr, p.stdout), (0, "", lines))


if __name__ == "__main__":
    unittest.main()
