"""TCP/IP output: a loopback listener receives each job on its own connection."""

from fixtures import (INIT, LAYOUT, LAYOUT_COPY, RECEIPT, RECEIPT_COPY, ini, marker_draft,
                      marker_job, model)
from harness import TcpPrinter, TvDraftTest


def net_ini(port_text, section):
    return ini({"Printer": "Network receipt", "Port": "TCP/IP", "IP Address": "127.0.0.1",
                "IP Port": port_text},
               printers=[("NET", "Network receipt")], sections={"NET": section})


class TcpOutput(TvDraftTest):
    group = "tcp"

    def printer(self, listen=True):
        p = TcpPrinter(listen=listen)
        self.addCleanup(p.close)
        return p

    def test_jobs_arrive_byte_exact(self):
        cases = [
            ("two copies", model(copies=2), RECEIPT, INIT + RECEIPT_COPY + RECEIPT_COPY),
            ("no copy", model(copies=0), RECEIPT, INIT),
            ("layout by TvDraft", model(align=False), LAYOUT, INIT + LAYOUT_COPY),
        ]
        for name, section, draft, expected in cases:
            with self.subTest(name):
                net = self.printer()
                self.start(net_ini(str(net.port), section))
                self.send_job(self.tv.write_draft("sale.txt", draft))
                self.assertBytes(net.jobs(1)[0], expected, "TCP job")
                self.tv.stop()
                self.assertEqual(net.count(), 1)

    def test_ip_port_texts(self):
        # "$" introduces hexadecimal digits, in either case.
        for fmt in ("%d", "$%04X", "$%x"):
            with self.subTest(fmt):
                net = self.printer()
                self.start(net_ini(fmt % net.port, model()))
                self.send_job(self.tv.write_draft("port.txt", marker_draft("PORT")))
                self.assertBytes(net.jobs(1)[0], marker_job("PORT"), "TCP job")
                self.tv.stop()

    def test_refused_connection_loses_only_that_job(self):
        net = self.printer(listen=False)  # bound, not listening: connections are refused
        self.start(net_ini(str(net.port), model()))
        self.send_job(self.tv.write_draft("lost.txt", marker_draft("LOST")))
        self.tv.drain()
        net.listen()
        self.send_job(self.tv.write_draft("next.txt", marker_draft("NEXT")))
        self.assertBytes(net.jobs(1)[0], marker_job("NEXT"), "the job after the refused one")
        self.tv.drain()
        self.assertEqual(net.count(), 1, "the refused job came back")
