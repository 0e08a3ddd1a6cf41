"""Web media through a setup made by the setup builder, under Wine: the builder packs the block
(encrypted with its stored password) and records its SHA-256; the setup downloads it from a
loopback server of the test's own, checks it, extracts it and places its files before the
statement that needs it runs. A block swapped on the server after the build is refused.

Paths come from the environment as for test_setup_exe.
"""
import glob
import hashlib
import os
import re
import shutil
import subprocess
import sys
import unittest

from test_setup_exe import ENV, SetupTest, Setup

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "host", "web"))
import web_server  # noqa: E402

SOURCE = """[Product]
Code = {0C1D2E3F-4A5B-4C6D-8E9F-A0B1C2D3E4F5}
Title = Web Media Test
RevisionCode = {revision}
MediaMode = 2

[WebMediaPasswords]
DATA = 1705

[WebMediaBlocks]
DATA = media/data

[WebMediaFiles]
DATA | bin\\app.txt | program\\bin

[Script]
Web Media Block | DATA | http://127.0.0.1:{port}/status/404/DATA.7zip$NEWLINE$http://127.0.0.1:{port}/served/DATA.7zip
@media=DATA\\ Install Files | a | b | [TARGETDIR]
MessageBox | Probe | placed | 0 | 0 | R
"""


@unittest.skipUnless(all(ENV[k] for k in ENV if k != "PKW_WORK"), "run through ctest in the win64 tree")
class WebMediaSetup(SetupTest):
    # Each test its own revision: blocks land in the engine cache of the shared Wine prefix.
    REVISIONS = {"test_block_downloaded_checked_extracted_and_placed": "{5EB0A001-0000-4000-8000-00000000000A}",
                 "test_block_swapped_on_the_server_is_refused": "{5EB0A001-0000-4000-8000-00000000000B}"}

    def setUp(self):
        super().setUp()
        self.revision = self.REVISIONS[self._testMethodName]
        with open(ENV["PKW_WINE_RUN"]) as f:
            self.prefix = re.search(r"TV_WINEPREFIX:-([^}]*)}", f.read()).group(1)
        self.clear_cache()
        self.addCleanup(self.clear_cache)
        http_server, tls_server = web_server.start_servers(os.path.join(self.root, "server"))
        self.addCleanup(http_server.shutdown)
        self.addCleanup(tls_server.shutdown)
        self.port = http_server.server_address[1]
        self.served = os.path.join(self.root, "served")
        os.makedirs(self.served)
        web_server._served[0] = self.served

    def cache_folders(self):
        """Where media mode 2 put the blocks: the engine cache of this revision, per user or for all."""
        return glob.glob(os.path.join(self.prefix, "drive_c", "ProgramData", self.revision)) + \
            glob.glob(os.path.join(self.prefix, "drive_c", "users", "*", "AppData", "Local", self.revision))

    def clear_cache(self):
        for folder in self.cache_folders():
            shutil.rmtree(folder, True)

    def build(self):
        s = Setup(os.path.join(self.root, "s"), script=None, support={"readme.txt": "hello"})
        source = os.path.join(self.root, "setup.pkws")
        os.makedirs(os.path.join(self.root, "media", "data", "bin"))
        with open(os.path.join(self.root, "media", "data", "bin", "app.txt"), "w") as f:
            f.write("the program")
        with open(os.path.join(self.root, "media", "data", "readme.txt"), "w") as f:
            f.write("read me")
        with open(source, "w") as f:
            f.write(SOURCE.replace("{port}", str(self.port)).replace("{revision}", self.revision))
        # The Windows packer, run by Wine in the staging folder (on Wine's Z: drive).
        pack = os.path.join(self.root, "pkwpack")
        with open(pack, "w") as f:
            f.write('#!/bin/sh\nexec "%s" "%s" "$@" </dev/null\n' % (ENV["PKW_WINE_RUN"], ENV["PKW_PACK"]))
        os.chmod(pack, 0o755)
        subprocess.run([sys.executable, ENV["PKW_BUILD"], source, "--stub", ENV["PKW_STUB"], "--out", s.exe,
                        "--pkwlib", ENV["PKW_LIB"], "--pkwpack", pack, "--media", self.served],
                       check=True, capture_output=True, timeout=300)
        return s

    def data(self, s, *parts):
        folders = self.cache_folders()
        return os.path.join(folders[0] if folders else os.path.join(self.root, "no cache folder"), *parts)

    def test_block_downloaded_checked_extracted_and_placed(self):
        s = self.build()
        with open(os.path.join(self.served, "DATA.7zip"), "rb") as f:
            sha = hashlib.sha256(f.read()).hexdigest().encode()
        self.assertIn(b"WEBMEDIASHA256_DATA\r\n" + sha, s.overlay())
        code, boxes = s.run()
        self.assertEqual((code, boxes), (0, []))
        self.assertIn("    MessageBox: Probe: placed", s.log_lines())
        with open(self.data(s, "program", "bin", "app.txt")) as f:
            self.assertEqual(f.read(), "the program")
        with open(self.data(s, "DATA", "readme.txt")) as f:
            self.assertEqual(f.read(), "read me")
        self.assertTrue(os.path.exists(self.data(s, "DATA", self.revision)))
        self.assertFalse(os.path.exists(os.path.join(s.dir, "data", "DATA.7zip")), "the download is deleted once placed")

    def test_block_swapped_on_the_server_is_refused(self):
        s = self.build()
        archive = os.path.join(self.served, "DATA.7zip")
        with open(archive, "rb") as f:
            data = bytearray(f.read())
        data[-30] ^= 0xFF  # a byte of the end records: the archive still opens, its hash differs
        with open(archive, "wb") as f:
            f.write(bytes(data))
        code, boxes = s.run()
        self.assertEqual(boxes, [])
        self.assertEqual(code, 1603, "a silent setup that installed nothing does not report success")
        log = s.log_lines()
        self.assertTrue(any("does not match its recorded SHA-256" in line for line in log), log)
        self.assertNotIn("    MessageBox: Probe: placed", log)
        self.assertFalse(os.path.exists(self.data(s, "program")))
        self.assertFalse(os.path.exists(self.data(s, "DATA", "readme.txt")))
        self.assertFalse(os.path.exists(os.path.join(s.dir, "data", "DATA.7zip")), "the refused download is deleted")


if __name__ == "__main__":
    unittest.main()
