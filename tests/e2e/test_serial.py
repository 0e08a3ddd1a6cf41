"""Serial output: a socat pty mapped as COM1 receives the job byte for byte."""

from fixtures import (AL, DRAFT, FF, FORMFEED_COPY, FORMFEED_DRAFT, INIT, RECEIPT, RECEIPT_COPY,
                      ini, model)
from harness import SerialPty, TvDraftTest


class SerialOutput(TvDraftTest):
    group = "serial"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.pty = SerialPty(cls.prefix.root)
        cls.prefix.on_close(cls.pty.close)
        cls.prefix.map_com(1, cls.pty.device)

    def print_on_com1(self, section, draft_lines):
        self.start(ini({"Printer": "recpt", "Port": "com1"},
                       printers=[("RECPT", "Serial receipt")],
                       sections={"RECPT": section}))
        self.send_job(self.tv.write_draft("sale.txt", draft_lines))

    def test_copies(self):
        # Init once per job, then the whole copy from DraftInit to FormFeed per copy.
        cases = [
            (0, INIT),
            (1, INIT + RECEIPT_COPY),
            (2, INIT + RECEIPT_COPY + RECEIPT_COPY),
        ]
        for copies, expected in cases:
            with self.subTest(copies=copies):
                self.print_on_com1(model(copies=copies), RECEIPT)
                self.assertBytes(self.pty.take(len(expected)), expected, "COM1")
                self.tv.stop()

    def test_formfeed_tag_starts_a_new_draft_page(self):
        self.print_on_com1(model(), FORMFEED_DRAFT)
        expected = INIT + FORMFEED_COPY
        self.assertBytes(self.pty.take(len(expected)), expected, "COM1")

    def test_margins_and_codes_from_the_section(self):
        # No top margin, four bottom lines, plain LineFeed, and a serial line set up as
        # 7 data bits with xon/xoff (the pty takes any line setting).
        section = [k for k in model(top=0, bottom=4) if not k.startswith("LineFeed=")]
        section += ["LineFeed=^J", "Baud=19200", "DataBits=7", "FlowControl=XON/XOFF"]
        self.print_on_com1(section, ["<body>", "x", "</body>"])
        expected = INIT + DRAFT + b"x\n" + (b"\n" + AL) * 4 + FF
        self.assertBytes(self.pty.take(len(expected)), expected, "COM1")
