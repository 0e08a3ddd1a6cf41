"""Settings: the dialog's lists, Apply into HKCU and what the next start selects, Cancel."""

from fixtures import ini, marker_draft, marker_job, model
from harness import (IDC_APPLY, IDC_CANCEL, IDC_IPADDRESS, IDC_IPPORT, IDC_PORTS, IDC_PRINTERS,
                     REG_KEY, TcpPrinter, TvDraftTest)


class Settings(TvDraftTest):
    group = "settings"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        for name in ("Kitchen", "bar"):
            cls.tv.probe("add-printer", name, "/dev/null")

    def tearDown(self):
        self.prefix.reg_delete_key(REG_KEY)

    def selected(self, control):
        line = self.tv.probe("selected", control).rstrip("\n")
        return None if line == "-1" else line.split("\t", 1)[1]

    def text(self, control):
        return self.tv.probe("get-text", control).rstrip("\n")

    def enabled(self, control):
        return self.tv.probe("enabled", control).strip() == "1"

    def apply(self):
        self.assertTrue(self.enabled(IDC_APPLY), "Apply is not enabled after a change")
        self.tv.probe("click", IDC_APPLY)
        self.tv.probe("wait-enabled", IDC_APPLY, 0, 10000)

    def restart(self, lines):
        self.tv.stop()
        self.start(lines)

    SHOP = ini({"Printer": "net", "Port": "TCP/IP", "IP Address": "127.0.0.1",
                "IP Port": "4242"},
               printers=[("NET", "Network receipt"), ("SER", "Serial receipt")],
               sections={"NET": model(), "SER": model()})

    def test_apply_serial_port_writes_printer_and_port_only(self):
        self.start(self.SHOP)
        self.assertIsNone(self.prefix.reg_query(REG_KEY), "settings written without Apply")
        self.assertEqual((self.selected(IDC_PRINTERS), self.selected(IDC_PORTS)),
                         ("Network receipt", "TCP/IP"))
        self.assertFalse(self.enabled(IDC_APPLY))
        self.tv.probe("select", IDC_PORTS, "COM2")
        self.assertFalse(self.enabled(IDC_IPADDRESS) or self.enabled(IDC_IPPORT))
        self.apply()
        self.assertEqual(self.prefix.reg_query(REG_KEY),
                         {"Printer": ("REG_SZ", "Network receipt"), "Port": ("REG_SZ", "COM2")})
        # The next start selects them again; the IP fields load empty, as nothing wrote them.
        self.restart(self.SHOP)
        self.assertEqual((self.selected(IDC_PRINTERS), self.selected(IDC_PORTS)),
                         ("Network receipt", "COM2"))
        self.assertEqual((self.text(IDC_IPADDRESS), self.text(IDC_IPPORT)), ("", ""))

    def test_apply_tcp_writes_all_four(self):
        self.start(self.SHOP)
        self.tv.probe("select", IDC_PRINTERS, "Serial receipt")
        self.tv.probe("select", IDC_PORTS, "COM3")
        self.tv.probe("select", IDC_PORTS, "TCP/IP")
        self.assertTrue(self.enabled(IDC_IPADDRESS) and self.enabled(IDC_IPPORT))
        self.tv.probe("set-text", IDC_IPADDRESS, "127.0.0.9")
        self.tv.probe("set-text", IDC_IPPORT, "$1F90")
        self.apply()
        self.assertEqual(self.prefix.reg_query(REG_KEY), {
            "Printer": ("REG_SZ", "Serial receipt"), "Port": ("REG_SZ", "TCP/IP"),
            "IP Address": ("REG_SZ", "127.0.0.9"), "IP Port": ("REG_SZ", "$1F90")})
        self.restart(self.SHOP)
        self.assertEqual([self.selected(IDC_PRINTERS), self.selected(IDC_PORTS),
                          self.text(IDC_IPADDRESS), self.text(IDC_IPPORT)],
                         ["Serial receipt", "TCP/IP", "127.0.0.9", "$1F90"])

    def test_printer_list_and_default_selection(self):
        printers = [("Z1", "zebra"), ("A1", "Shop Printer"), ("B1", "beta"),
                    ("S2", "SHOP PRINTER"), ("C1", "Alpha")]
        expected_items = ["Alpha", "bar", "beta", "Kitchen", "Shop Printer", "SHOP PRINTER",
                          "WIN: bar", "WIN: Kitchen", "zebra"]
        # [Defaults] "Printer" is a [Printers] key (any case), a display text or a "WIN: "
        # entry; with several matches the lowest in the sorted list stays selected.
        cases = [("shop printer", "last"), ("b1", "beta"), ("win: KITCHEN", "WIN: Kitchen"),
                 ("no such printer", None)]
        for default, want in cases:
            with self.subTest(default=default):
                self.restart(ini({"Printer": default, "Port": "COM1"},
                                 printers=printers + [("bar", "bar"), ("K", "Kitchen")],
                                 sections={k: model() for k, _ in printers}))
                items = self.tv.probe_lines("items", IDC_PRINTERS)
                self.assertEqual(sorted(items), sorted(expected_items))
                self.assertEqual(items, sorted(items, key=str.casefold), "not sorted")
                line = self.tv.probe("selected", IDC_PRINTERS).rstrip("\n")
                if want is None:
                    self.assertEqual(line, "-1")
                elif want == "last":
                    shops = [i for i, t in enumerate(items) if t.casefold() == "shop printer"]
                    self.assertEqual(line.split("\t")[0], str(shops[-1]))
                else:
                    self.assertEqual(line.split("\t", 1)[1], want)

    def test_stored_value_of_another_type_takes_the_files_default(self):
        # Stored: the other model, printing to port b. [Defaults]: the network model, port a.
        # A value that is no text is never an error box: that setting comes from [Defaults],
        # and printing goes on from the first job, sent while TvDraft starts.
        a, b = TcpPrinter(), TcpPrinter()
        self.addCleanup(a.close)
        self.addCleanup(b.close)
        lines = ini({"Printer": "net", "Port": "TCP/IP", "IP Address": "127.0.0.1",
                     "IP Port": str(a.port)},
                    printers=[("NET", "Network receipt"), ("OTHER", "Other receipt")],
                    sections={"NET": model(), "OTHER": model()})
        stored = {"Printer": "Other receipt", "Port": "TCP/IP", "IP Address": "127.0.0.1",
                  "IP Port": str(b.port)}
        wrong = {"Printer": ("REG_DWORD", "7"), "Port": ("REG_BINARY", "434f4d31"),
                 "IP Address": ("REG_MULTI_SZ", "127.0.0.1\\0x"), "IP Port": ("REG_DWORD", "4242")}
        cases = [("IP Port",), ("Printer",), ("Port",), ("IP Address",), tuple(wrong)]
        for n, odd in enumerate(cases):
            with self.subTest(wrong_type=odd):
                self.prefix.reg_delete_key(REG_KEY)
                for name, text in stored.items():
                    kind, data = wrong[name] if name in odd else ("REG_SZ", text)
                    self.prefix.reg_add(REG_KEY, name, data, kind)
                self.start(lines)  # fails when a box holds up the server window
                printer = a if "IP Port" in odd else b
                before = printer.count()
                marker = "TYPES %d" % n
                self.send_job(self.tv.write_draft("types.txt", marker_draft(marker)))
                self.assertBytes(printer.jobs(before + 1)[-1], marker_job(marker))
                boxes = [w for w in self.tv.probe_lines("windows") if "\t#32770\t" in w]
                self.assertEqual(boxes, [], "a message box is shown")
                self.assertEqual(
                    [self.selected(IDC_PRINTERS), self.selected(IDC_PORTS),
                     self.text(IDC_IPADDRESS), self.text(IDC_IPPORT)],
                    ["Network receipt" if "Printer" in odd else "Other receipt", "TCP/IP",
                     "127.0.0.1", str(printer.port)])
                self.tv.stop()

    def test_cancel_reverts_then_hides(self):
        self.start(self.SHOP)
        self.send_job()
        self.tv.probe("wait-visible", 1, 10000)
        self.tv.probe("select", IDC_PORTS, "COM4")
        self.tv.probe("click", IDC_CANCEL)
        self.tv.probe("wait-enabled", IDC_APPLY, 0, 10000)
        self.assertEqual(self.selected(IDC_PORTS), "TCP/IP")
        self.assertEqual(self.tv.probe("visible").strip(), "1", "Cancel with changes hid")
        self.tv.probe("click", IDC_CANCEL)
        self.tv.probe("wait-visible", 0, 10000)
        self.assertIsNone(self.prefix.reg_query(REG_KEY))
