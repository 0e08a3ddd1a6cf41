"""The layer check: a back include in a made-up tree fails it; the repository passes it."""
import importlib.util
import os
import shutil
import tempfile
import unittest

_REPO = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
_spec = importlib.util.spec_from_file_location("check_layers", os.path.join(_REPO, "scripts", "check_layers.py"))
check_layers = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(check_layers)

_FOLDERS = ["setup/engine/" + f for f in ("core", "seams", "messages", "script", "install", "statements")] + [
    "setup/host/" + f for f in ("log", "system", "web", "media", "msi", "ui", "startup")
] + ["setup/forms/" + f for f in ("stream", "model", "exchange", "windows")]


class CheckLayersTest(unittest.TestCase):
    def make_tree(self, files):
        root = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(shutil.rmtree, root)
        for folder in _FOLDERS:
            os.makedirs(os.path.join(root, folder))
        for path, text in files.items():
            with open(os.path.join(root, path), "w") as f:
                f.write(text)
        return root

    def test_includes(self):
        cases = [
            # what, file, its text, the forbidden layer or None
            ("down the engine", "setup/engine/statements/a.cpp", '#include "script/script_run.h"\n', None),
            ("own folder", "setup/engine/core/a.cpp", '#include "core/b.h"\n#include "b.h"\n', None),
            ("host to the engine", "setup/host/msi/a.cpp", '#include "install/recorded_actions.h"\n', None),
            ("system header", "setup/engine/core/a.cpp", "#include <string>\n", None),
            ("engine back up", "setup/engine/install/a.cpp", '#include "statements/web_media.h"\n', "engine/statements"),
            ("core to the seams", "setup/engine/core/a.h", '  #  include "seams/host.h"\n', "engine/seams"),
            ("host below to above", "setup/host/msi/a.cpp", '#include "startup/setup_log.h"\n', "host/startup"),
            ("host to statements", "setup/host/system/a.cpp", '#include "statements/x.h"\n', "engine/statements"),
            ("sibling host folders", "setup/host/web/a.cpp", '#include "media/media_win.h"\n', "host/media"),
            ("forms down its layers", "setup/forms/windows/a_win.cpp",
             '#include "forms/exchange/b.h"\n#include "forms/model/c.h"\n#include "forms/stream/d.h"\n', None),
            ("forms to the engine", "setup/forms/exchange/a.cpp", '#include "install/components.h"\n', None),
            ("startup to the forms' windows", "setup/host/startup/a.cpp", '#include "forms/windows/b_win.h"\n', None),
            ("forms back up", "setup/forms/model/a.h", '#include "forms/exchange/b.h"\n', "forms/exchange"),
            ("forms stream to the model", "setup/forms/stream/a.cpp", '#include "forms/model/b.h"\n', "forms/model"),
            ("forms exchange to windows", "setup/forms/exchange/a.h", '#include "forms/windows/b_win.h"\n',
             "forms/windows"),
            ("forms to the host", "setup/forms/windows/a_win.cpp", '#include "ui/b_win.h"\n', "host/ui"),
            ("engine to the forms", "setup/engine/statements/a.cpp", '#include "forms/model/b.h"\n', "forms/model"),
            ("a known back include elsewhere", "setup/engine/script/other.cpp", '#include "install/components.h"\n',
             "engine/install"),
        ]
        for what, path, text, layer in cases:
            with self.subTest(what=what):
                found = check_layers.forbidden_includes(self.make_tree({path: text}))
                self.assertEqual([f[3] for f in found], [layer] if layer else [], what)
                if layer:
                    self.assertEqual(found[0][:2], (path, 1), what)

    def test_a_folder_the_table_does_not_list_fails(self):
        for folder in ("setup/host/extra", "setup/forms/extra"):
            with self.subTest(what=folder):
                root = self.make_tree({})
                os.makedirs(os.path.join(root, folder))
                found = check_layers.forbidden_includes(root)
                self.assertEqual([f[0] for f in found], [folder])

    def test_the_repository_keeps_its_layers(self):
        self.assertEqual(check_layers.forbidden_includes(_REPO), [])


if __name__ == "__main__":
    unittest.main()
