"""Bad input: each bad job ends by itself, nothing hangs, and the next job prints."""

import os

from fixtures import DRAFT, FF, INIT, ini, marker_draft, marker_job, model
from harness import IDC_IPPORT, IDC_PORTS, IDC_PRINTERS, SerialPty, TcpPrinter, TvDraftTest


class BadInput(TvDraftTest):
    group = "bad_input"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # COM1 is a real, silent line: reading a draft from it would wait forever.
        cls.pty = SerialPty(cls.prefix.root)
        cls.prefix.on_close(cls.pty.close)
        cls.prefix.map_com(1, cls.pty.device)

    def setUp(self):
        self.net = TcpPrinter()
        self.addCleanup(self.net.close)

    def settings(self, printer="Receipt", ip_port=None, port="TCP/IP", bad_section=()):
        return ini({"Printer": printer, "Port": port, "IP Address": "127.0.0.1",
                    "IP Port": ip_port or str(self.net.port)},
                   printers=[("GOOD", "Receipt"), ("BAD", "Odd receipt")],
                   sections={"GOOD": model(), "BAD": model(extra=bad_section)})

    def test_job_paths_that_are_no_draft(self):
        fifo = os.path.join(self.tv.dir, "pipe.txt")
        os.mkfifo(fifo)
        cases = [
            ("missing file", self.prefix.win_path(os.path.join(self.tv.dir, "missing.txt"))),
            ("folder", self.prefix.win_path(self.tv.dir)),
            ("device NUL", "NUL"),
            ("device COM1", "COM1"),
            ("device path", "\\\\.\\COM1"),
            ("device in a folder", self.prefix.win_path(os.path.join(self.tv.dir, "nul"))),
            ("named pipe", self.prefix.win_path(fifo)),
        ]
        self.start(self.settings())
        for n, (name, path) in enumerate(cases):
            with self.subTest(name, path=path):
                self.send_job(path)
                marker = "AFTER %d" % n
                self.send_job(self.tv.write_draft("after.txt", marker_draft(marker)))
                got = self.net.jobs(n + 1)
                self.assertBytes(got[-1], marker_job(marker), "the job after %s" % name)
                self.assertEqual(self.net.count(), n + 1, "%s printed something" % name)
        self.assertEqual(self.pty.data(), b"", "a job wrote to COM1")

    def test_settings_that_fail_or_strain_a_job(self):
        def use_tcp():
            self.tv.probe("select", IDC_PORTS, "TCP/IP")

        def use_good_port():
            self.tv.probe("set-text", IDC_IPPORT, str(self.net.port))

        def use_good_printer():
            self.tv.probe("select", IDC_PRINTERS, "Receipt")

        # (case, settings, what the bad job sends, the fix before the next job)
        cases = [
            ("port WIN for a model", dict(port="WIN"), None, use_tcp),
            ("serial port that does not exist", dict(port="COM3"), None, use_tcp),
            ("IP port above 65535", dict(ip_port=str(65536 + self.net.port)), None,
             use_good_port),
            ("IP port not a number", dict(ip_port="12x"), None, use_good_port),
            ("Width 0", dict(printer="Odd receipt", bad_section=["Width=0"]), "some",
             use_good_printer),
            ("negative LineFeedDelay",
             dict(printer="Odd receipt", bad_section=["LineFeedDelay=-1"]),
             marker_job("BAD JOB"), use_good_printer),
        ]
        for name, settings, bad_output, fix in cases:
            with self.subTest(name):
                net = self.net = TcpPrinter()
                self.addCleanup(net.close)
                self.start(self.settings(**settings))
                self.send_job(self.tv.write_draft("bad.txt", marker_draft("BAD JOB")))
                self.tv.drain()  # the bad job has ended
                if bad_output is None:
                    self.assertEqual(net.count(), 0, "%s: something was sent" % name)
                else:
                    got = net.jobs(1)[0]  # sent, and the connection closed
                    if bad_output == "some":
                        self.assertTrue(got.startswith(INIT + DRAFT) and got.endswith(FF),
                                        "%s: %r" % (name, got))
                    else:
                        self.assertBytes(got, bad_output, name)
                fix()
                before = net.count()
                self.send_job(self.tv.write_draft("next.txt", marker_draft("NEXT")))
                self.assertBytes(net.jobs(before + 1)[-1], marker_job("NEXT"),
                                 "%s: the next job" % name)
                self.tv.stop()
