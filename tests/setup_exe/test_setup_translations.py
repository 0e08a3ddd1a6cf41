"""A setup built with a second language's translation files, under Wine: started in that
language it shows the translated texts and the language's own setup messages, and its
conditions on variables still hold.

Paths come from the environment as for test_setup_exe.
"""
import os
import stat
import unittest

from test_setup_exe import ENV, HEADER, SetupTest, win_path

GERMAN_TEXT = "{AAAAAAAA-0000-0000-0000-000000000001}"
GERMAN_IF = "{AAAAAAAA-0000-0000-0000-000000000002}"

SCRIPT = HEADER.replace("[Script]", "%s\n[Script]") + """
Set Variable | GREETING | Hello
Set Variable | OTHER | Hello
@id=%s MessageBox | Probe | greeting is $GREETING$ | 0 | 0 | ANSWER
@id=%s If | GREETING | 0 | $OTHER$ | FALSE
  MessageBox | Probe | translated condition holds | 0 | 0 | ANSWER
End
If | GREETING | 0 | $OTHER$ | FALSE
  MessageBox | Probe | plain condition holds | 0 | 0 | ANSWER
End
Localization Variable | $FAREWELL$ | Goodbye
MessageBox | Probe | $FAREWELL$ in $LANGUAGE$ | 0 | 0 | ANSWER
Parse String | x | y | L | R | $abc$ | FALSE | FALSE

[Translations German]
Messages = german.loc
%s | Sonde | Gruss ist $GREETING$
%s | GREETING | $OTHER$
$FAREWELL$ | Auf Wiedersehen
""" % (GERMAN_TEXT, GERMAN_IF, GERMAN_TEXT, GERMAN_IF)

# The default block of the language file: line 20 is "Runtime error in setup script:".
GERMAN_MESSAGES = [b""] * 115
GERMAN_MESSAGES[19] = b"Laufzeitfehler im Setup-Skript:"


def language_file(block):
    return b"".join(line + b"\r\n" for line in block)


@unittest.skipUnless(ENV["PKW_PACK"], "needs pkwpack")
class SecondLanguage(SetupTest):
    def pkwpack(self):
        """The Windows pkwpack run under Wine, as the builder calls a native one."""
        path = os.path.join(self.root, "pkwpack.sh")
        with open(path, "w") as f:
            f.write('#!/bin/sh\narchive="Z:$(echo "$1" | tr / \\\\\\\\)"\nshift\n'
                    'exec "%s" "%s" "$archive" "$@" </dev/null >/dev/null 2>&1\n' % (ENV["PKW_WINE_RUN"], ENV["PKW_PACK"]))
        os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
        return path

    def said(self, s, boxes, silent):
        """The MessageBox texts as caption|text, and the line of the run-time error."""
        if not silent:
            return boxes
        prefix = "    MessageBox: "
        shown = [l[len(prefix):].replace(": ", "|", 1) for l in s.log_lines() if l.startswith(prefix)]
        errors = [l.strip() for l in s.log_lines() if "Line 12:" in l]
        return shown + errors

    def test_started_in_german_it_speaks_german_and_its_conditions_hold(self):
        # The mode is read as written: a reference there is no number either (the builder refuses a
        # literal that is none, so the error comes from one).
        error = "'$abc$' is not a valid integer value"
        german = ["Sonde|Gruss ist Hello", "Probe|translated condition holds", "Probe|plain condition holds",
                  "Probe|Auf Wiedersehen in German"]
        english = ["Probe|greeting is Hello", "Probe|translated condition holds", "Probe|plain condition holds",
                   "Probe|Goodbye in "]
        cases = [
            # what, [Product] line, command line, silent, texts shown, error text
            ("no language", "", (), True, english, "Runtime error in setup script:  Line 12: " + error),
            ("command line", "", ("LANGUAGE=German",), True, german,
             "Laufzeitfehler im Setup-Skript:  Line 12: " + error),
            ("script's default language", "DefaultLanguage = German", (), True, german,
             "Laufzeitfehler im Setup-Skript:  Line 12: " + error),
            ("command line, on screen", "", ("LANGUAGE=German",), False, german,
             "Laufzeitfehler im Setup-Skript:\\n\\nLine 12: " + error),
        ]
        pkwpack = self.pkwpack()
        for what, product, args, silent, texts, error_text in cases:
            with self.subTest(what):
                s = self.setup(script=SCRIPT % product, sources={"german.loc": language_file(GERMAN_MESSAGES)},
                               build_args=("--pkwpack", pkwpack))
                code, boxes = s.run(*args, silent=silent)
                shown = self.said(s, boxes, silent)
                if not silent:
                    error_text = "Exit Test - Pakworth Wizard|" + error_text
                self.assertEqual(shown, texts + [error_text], what)
                self.assertEqual(s.support_folders(), [], what)


if __name__ == "__main__":
    unittest.main()
