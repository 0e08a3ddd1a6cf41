"""Letter case under the system's code page, through a setup made by the setup builder and run
under Wine with the Cyrillic code page 1251 (ctest starts it with LC_ALL=ru_RU.UTF-8, which is
how Wine picks its ANSI code page).

The builder writes the install script in code page 1252, so the script below spells its
Cyrillic text with the 1252 characters of the same bytes: "÷àé ¸ëêà ÿð" is the 1251 text
"чай ёлка яр", and "×ÀÉ ¨" is "ЧАЙ Ё". Under 1252's table che (the division sign) and yo (the
cedilla) have no case, and ya would become 0x9F, dzhe under 1251.
"""
import unittest

from test_setup_exe import HEADER, SetupTest

SCRIPT = HEADER + """
Set Variable | WORD | ÷àé ¸ëêà ÿð
If | WORD | 3 | ×ÀÉ ¨ | FALSE
  MessageBox | Probe | contains | 0 | 0 | ANSWER
Else
  Terminate with Exit Code | 9
End
Convert Case | WORD | TRUE
MessageBox | Probe | upper=$WORD$ | 0 | 0 | ANSWER
Convert Case | WORD | FALSE
MessageBox | Probe | lower=$WORD$ | 0 | 0 | ANSWER
Set Variable | ÿâ | named
MessageBox | Probe | name=$ßÂ$ | 0 | 0 | ANSWER
"""


class CyrillicCodePage(SetupTest):
    def test_convert_case_if_and_variable_names_follow_code_page_1251(self):
        s = self.setup(script=SCRIPT, support={"readme.txt": "hello"})
        code, boxes = s.run()
        self.assertEqual((code, boxes), (0, []))
        lines = [l for l in s.log_lines() if l.startswith("    MessageBox: Probe: ")]
        self.assertEqual(lines, ["    MessageBox: Probe: contains",
                                 "    MessageBox: Probe: upper=ЧАЙ ЁЛКА ЯР",
                                 "    MessageBox: Probe: lower=чай ёлка яр",
                                 "    MessageBox: Probe: name=named"])


if __name__ == "__main__":
    unittest.main()
