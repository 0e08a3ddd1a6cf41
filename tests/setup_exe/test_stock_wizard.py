"""A setup made of the stock pages (setup/pages), walked by clicks from a second process under
Wine: Welcome -> Licence (Next disabled until the text is scrolled to its end and "I accept" is
ticked) -> Destination (the default folder shown, another typed over it). The script ends with
an exit code that tells whether the acceptance and the typed folder arrived in their variables.
A second setup is cancelled on the Destination page, the question answered Yes by the driver,
and ends on the Interrupted page. The Features, Ready, Progress and Finish pages with the
installer run behind them are not walked yet.
"""
import os
import subprocess
import unittest

from test_setup_exe import ENV, SetupTest

PAGES = os.environ.get("PKW_PAGES")
DRIVER = os.environ.get("PKW_PAGE_DRIVER")

SCRIPT = """[Product]
Code = {7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D}
Title = Stock Walk
RevisionCode = {22222222-3333-4444-5555-666666666666}

[Script]
Set Variable | LICENSEACCEPTED | FALSE
Display Dialog | Welcome | RESULT | TRUE |
Display Dialog | Licence | RESULT | TRUE |
Display Dialog | Destination | RESULT | TRUE |
If | LICENSEACCEPTED | 0 | TRUE | FALSE
  If | TARGETDIR | 0 | C:\\Walked Folder\\ | FALSE
    Terminate with Exit Code | 40
  End
  Terminate with Exit Code | 42
End
Terminate with Exit Code | 41
"""

STEPS = [
    "text:Title:Welcome to the Stock Walk Setup Wizard", "enabled:Back:no", "click:Next",
    "text:Title:License Agreement", "enabled:Next:no", "enabled:Accept:no", "scroll:Licence",
    "enabled:Accept:yes", "enabled:Next:no", "click:Accept", "enabled:Next:yes", "click:Next",
    "text:Title:Destination Folder", "text:Target:C:\\Program Files\\Stock Walk\\",
    "retype:Target:C:\\Walked Folder\\", "text:Target:C:\\Walked Folder\\", "click:Next",
]

CANCEL_SCRIPT = """[Product]
Code = {7A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4E}
Title = Cancel Walk
RevisionCode = {22222222-3333-4444-5555-666666666667}

[Script]
Display Dialog | Welcome | RESULT | TRUE |
Display Dialog | Destination | RESULT | TRUE |
If | RESULT | 0 | CANCEL | FALSE
  Display Dialog | Interrupted | RESULT | TRUE |
  Terminate with Exit Code | 45
End
Terminate with Exit Code | 46
"""

# The cancel confirmed: the setup ends on the Interrupted page, whose Finish closes it.
CANCEL_STEPS = [
    "text:Title:Welcome to the Cancel Walk Setup Wizard", "click:Next", "text:Title:Destination Folder",
    "click:Cancel", "answer:yes", "text:Title:Cancel Walk Setup Wizard ended prematurely", "click:Next",
]


@unittest.skipUnless(PAGES and DRIVER and all(ENV[k] for k in ENV if k != "PKW_WORK"),
                     "run through ctest in the win64 tree")
class StockWizard(SetupTest):
    def walk(self, script, caption, steps):
        """Runs the setup with the stock pages while the page driver takes the steps; returns
        (exit code, message boxes, driver exit code, what the driver said)."""
        support = {"license.txt": "".join("Clause %d of the licence agreement.\r\n" % k for k in range(1, 200))}
        for name in os.listdir(PAGES):
            with open(os.path.join(PAGES, name), "rb") as f:
                support[name] = f.read()
        s = self.setup(script=script, support=support)
        with open(os.path.join(s.root, "driver.out"), "wb") as out:
            driver = subprocess.Popen([ENV["PKW_WINE_RUN"], DRIVER, "caption:" + caption] + steps,
                                      stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT)
            self.addCleanup(lambda: driver.poll() is None and driver.kill())
            code, boxes = s.run(silent=False, timeout_ms=120000)
            driver_code = driver.wait(timeout=300)
        with open(os.path.join(s.root, "driver.out"), "rb") as f:
            driver_out = f.read().decode("latin-1")
        return code, boxes, driver_code, driver_out + "\n".join(s.log_lines())

    def test_walked_page_by_page_by_clicks(self):
        code, boxes, driver_code, said = self.walk(SCRIPT, "Stock Walk Setup", STEPS)
        self.assertEqual((code, boxes), (40, []), said)
        self.assertEqual(driver_code, 0, "a step did not find what it waited for: " + said)

    def test_cancel_answered_yes_ends_on_the_interrupted_page(self):
        # The cancel question is the driver's to answer, not the probe's.
        os.environ["PKW_PROBE_LEAVE_QUESTIONS"] = "1"
        self.addCleanup(os.environ.pop, "PKW_PROBE_LEAVE_QUESTIONS", None)
        code, boxes, driver_code, said = self.walk(CANCEL_SCRIPT, "Cancel Walk Setup", CANCEL_STEPS)
        # Exit 45 is the Interrupted page's Finish, reached only through Yes. The probe records
        # the question only when it looks before the driver has answered it: then its text.
        self.assertEqual(code, 45, said)
        self.assertIn(boxes, ([], ["Cancel Walk - Pakworth Wizard|Are you sure you want to cancel?"]), said)
        self.assertEqual(driver_code, 0, "a step did not find what it waited for: " + said)

if __name__ == "__main__":
    unittest.main()
