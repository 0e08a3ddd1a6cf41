"""Job intake: the second instance as a point-of-sale application starts it, the job message,
the queue's order, and shutting down."""


import os
import time

from fixtures import DRAFT, INIT, LF, ini, marker_draft, marker_job, model
from harness import (IDC_TEST, IDM_SHUTDOWN, IDM_TRAY_SHUTDOWN, JOB_TIMEOUT, START_TIMEOUT,
                     OfflinePrinter, TcpPrinter, TvDraftTest, wait_until)

SERVER = ("TTvPrintDraftServer", "TvPrintDraftServer")
WM_QUERYENDSESSION, WM_ENDSESSION = 0x11, 0x16
# At log-off the job being printed may go on for 10 s, then TvDraft stops it and ends.
LOG_OFF_BOUND = 10.0
# A TCP printer that answers no connection, or takes no byte, fails its job after 10 s.
TCP_STALL_LIMIT = 10.0
# What a loaded machine may add to a bound.
SLACK = 10.0
# A receipt of 22 lines; with a pause of 100 ms after each of its 25 line feeds it takes 2.5 s.
SLOW_RECEIPT = model(extra=["LineFeedDelay=100"])
# The same receipt at 300 ms a line feed, 7.5 s: time enough for the shutdown to arrive while
# it prints even when each probe takes seconds to start on a loaded machine.
SLOWER_RECEIPT = model(extra=["LineFeedDelay=300"])


def receipt(name):
    return ["<body>"] + ["%s line %02d" % (name, i) for i in range(22)] + ["</body>"]


def receipt_job(name):
    return marker_job("\r\n".join(receipt(name)[1:-1]))


def net_ini(port, section=None):
    return ini({"Printer": "Network receipt", "Port": "TCP/IP", "IP Address": "127.0.0.1",
                "IP Port": str(port)},
               printers=[("NET", "Network receipt")], sections={"NET": section or model()})


class Intake(TvDraftTest):
    group = "intake"

    def setUp(self):
        self.net = TcpPrinter()
        self.addCleanup(self.net.close)

    def test_first_instance_prints_its_argument_without_a_window(self):
        draft = self.tv.write_draft("first.txt", marker_draft("FIRST"))
        self.start(net_ini(self.net.port), draft)
        self.assertBytes(self.net.jobs(1)[0], marker_job("FIRST"))
        self.assertEqual(self.tv.probe("visible").strip(), "0")

    def test_job_sent_while_the_first_instance_starts_is_kept(self):
        # The point-of-sale application does not wait for TvDraft to be ready: whichever of
        # the two takes the mutex first, the job prints once and "-c" ends what runs. Nothing
        # that takes long comes before the server window: not 2,000 printer models either.
        many = [("M%04d" % i, "Model %04d" % i) for i in range(2000)]
        cases = [("one printer model", net_ini(self.net.port)),
                 ("2,000 printer models",
                  ini({"Printer": "NET", "Port": "TCP/IP", "IP Address": "127.0.0.1",
                       "IP Port": str(self.net.port)},
                      printers=many + [("NET", "Network receipt")],
                      sections=dict([(k, model()) for k, _ in many] + [("NET", model())])))]
        for n, (name, lines) in enumerate(cases):
            with self.subTest(name):
                self.tv.write_ini(lines)
                first = self.prefix.popen([self.tv.win_exe], cwd=self.tv.dir)
                marker = "EARLY %d" % n
                second = self.prefix.popen(
                    [self.tv.win_exe, self.tv.write_draft("early.txt", marker_draft(marker))],
                    cwd=self.tv.dir)
                self.assertBytes(self.net.jobs(n + 1)[n], marker_job(marker))
                self.send_job("-c")
                for p in (first, second):
                    self.assertEqual(p.wait(timeout=20), 0)
                self.assertEqual(self.net.count(), n + 1)

    def test_job_sent_while_the_program_ends_is_printed_by_the_next_instance(self):
        # Shut down during a long job, then a new job at once: its instance waits for the
        # ending one and prints the job itself, running on as the first instance.
        slow = model(extra=["LineFeedDelay=1000"])
        self.start(net_ini(self.net.port, slow))
        self.send_job(self.tv.write_draft("long.txt", marker_draft("LONG")))
        self.net.wait_first_byte()
        ending = self.tv.proc
        self.send_job("-c")
        after = self.tv.write_draft("after.txt", marker_draft("AFTER"))
        self.tv.proc = self.prefix.popen([self.tv.win_exe, after], cwd=self.tv.dir)
        self.assertEqual(ending.wait(timeout=JOB_TIMEOUT), 0)
        self.assertEqual(self.net.jobs(2), [marker_job("LONG"), marker_job("AFTER")])
        self.assertTrue(self.tv.running(), "the instance that took over ended")
        self.tv.stop()
        self.assertEqual(self.tv.proc.returncode, 0)

    def test_job_answered_by_an_instance_that_is_ending_is_printed_by_the_second(self):
        # A stand-in for a TvDraft that is ending when the job reaches it: it answers so, and
        # ends a second later. The second instance waits for it and prints the job itself.
        self.tv.write_ini(net_ini(self.net.port))
        ready = os.path.join(self.tv.dir, "held.ending")
        holder = self.prefix.popen([self.tv.probe_exe, "hold-instance", "ending", "60000",
                                    self.prefix.win_path(ready)], cwd=self.tv.dir)
        self.addCleanup(holder.wait, 10)
        self.addCleanup(holder.kill)
        wait_until(lambda: os.path.exists(ready), START_TIMEOUT, "the stand-in")
        draft = self.tv.write_draft("taken.txt", marker_draft("TAKEN OVER"))
        self.tv.proc = self.prefix.popen([self.tv.win_exe, draft], cwd=self.tv.dir)
        self.assertBytes(self.net.jobs(1)[0], marker_job("TAKEN OVER"))
        self.assertEqual(holder.wait(timeout=20), 0)
        self.assertTrue(self.tv.running(), "the instance that took over ended")
        self.tv.stop()
        self.assertEqual(self.tv.proc.returncode, 0)

    def test_second_instance_that_cannot_hand_its_job_over_exits_non_zero(self):
        # A stand-in for a running TvDraft that shows no server window, refuses the job, or
        # hangs: the point-of-sale application learns it from the exit code 1, and only after
        # the second instance's bounded waits (10 s for the window, 10 s for the answer).
        draft = self.tv.write_draft("lost.txt", marker_draft("LOST"))
        cases = [("no server window", "nowindow", 9.0), ("job refused", "refuse", 0.0),
                 ("hung", "hung", 9.0)]
        for name, mode, waits_at_least in cases:
            with self.subTest(name):
                ready = os.path.join(self.tv.dir, "held.%s" % mode)
                holder = self.prefix.popen([self.tv.probe_exe, "hold-instance", mode, "60000",
                                            self.prefix.win_path(ready)], cwd=self.tv.dir)
                try:
                    wait_until(lambda: os.path.exists(ready), START_TIMEOUT, "the stand-in")
                    started = time.monotonic()
                    rc = self.tv.send(draft, timeout=60)
                    took = time.monotonic() - started
                    self.assertEqual(rc, 1, "exit code of the second instance")
                    self.assertGreaterEqual(took, waits_at_least, "it gave up before its wait")
                finally:
                    holder.kill()
                    holder.wait(timeout=10)
        self.assertEqual(self.net.count(), 0)

    def test_path_split_at_blanks_is_one_job(self):
        # The shell passes an unquoted path with blanks as several arguments.
        self.start(net_ini(self.net.port))
        for n, name in enumerate(["sales draft.txt", "my sales draft 2.txt"]):
            with self.subTest(name):
                path = self.tv.write_draft(name, marker_draft("SPLIT %d" % n))
                self.send_job(*path.split(" "))
                self.assertBytes(self.net.jobs(n + 1)[n], marker_job("SPLIT %d" % n))

    def test_no_arguments_shows_the_dialog(self):
        self.start(net_ini(self.net.port))
        self.assertEqual(self.tv.probe("visible").strip(), "0")
        self.send_job()
        self.tv.probe("wait-visible", 1, 10000)
        # Closing the dialog only hides it; jobs still print.
        self.tv.probe("close")
        self.tv.probe("wait-visible", 0, 10000)
        self.send_job(self.tv.write_draft("after.txt", marker_draft("AFTER")))
        self.assertBytes(self.net.jobs(1)[0], marker_job("AFTER"))

    def test_test_button_prints_the_test_draft(self):
        self.tv.write_draft("TvDraft.dft", marker_draft("TEST DRAFT"))
        self.start(net_ini(self.net.port))
        self.send_job()
        self.tv.probe("wait-visible", 1, 10000)
        self.tv.probe("click", IDC_TEST)
        title, _, text = self.tv.probe("close-box", 10000).rstrip("\n").partition("\t")
        self.assertEqual((title, text), ("Tarvell Draft Printer", "Test draft complete."))
        self.assertBytes(self.net.jobs(1)[0], marker_job("TEST DRAFT"))

    def test_shutdown_arguments(self):
        for args, ends in [(["-c"], True), (["-T"], True), (["-C", "extra"], False)]:
            with self.subTest(args=args):
                self.start(net_ini(self.net.port))
                self.send_job(*args)
                if ends:
                    self.assertEqual(self.tv.wait_exit(), 0)
                    self.tv.probe("wait-gone", *SERVER, 10000)
                else:
                    self.tv.drain()
                    self.assertTrue(self.tv.running(), "\"-C extra\" ended TvDraft")
                    self.tv.stop()
        # The mutex went with the instance: the next start is a first instance again.
        self.start(net_ini(self.net.port), self.tv.write_draft("again.txt",
                                                               marker_draft("AGAIN")))
        self.assertBytes(self.net.jobs(1)[0], marker_job("AGAIN"))

    def test_shutdown_job_waits_for_the_drafts_queued_before_it(self):
        # Three receipts queued on a slow printer, then "-c" from a second instance (as the
        # setup ends TvDraft before replacing it): each receipt arrives whole, then the
        # program ends.
        self.start(net_ini(self.net.port, SLOW_RECEIPT))
        names = ["FIRST", "SECOND", "THIRD"]
        for name in names:
            self.send_job(self.tv.write_draft(name.lower() + ".txt", receipt(name)))
        self.send_job("-c")
        self.assertEqual(self.tv.wait_exit(3 * 2.5 + JOB_TIMEOUT), 0)
        for name, got in zip(names, self.net.jobs(3)):
            with self.subTest(name):
                self.assertBytes(got, receipt_job(name))
        self.assertEqual(self.net.count(), 3)

    def test_shutdown_job_behind_a_printer_that_takes_nothing_ends_the_program(self):
        # The job ahead of "-c" makes no progress: it fails by the output's own limit, and
        # "-c" ends the program after it.
        # Long lines, so that the system's send buffer fills at once.
        big = ["<body>"] + ["%06d %s" % (i, "x" * 240) for i in range(5000)] + ["</body>"]
        cases = [("offline: no connection answered", OfflinePrinter, marker_draft("OFFLINE")),
                 ("stalled: no byte taken", lambda: TcpPrinter(reads=False), big)]
        for name, printer, draft in cases:
            with self.subTest(name):
                net = printer()
                self.addCleanup(net.close)
                self.start(net_ini(net.port, model(width=255)))
                try:
                    self.send_job(self.tv.write_draft("stuck.txt", draft))
                    started = time.monotonic()
                    self.send_job("-c")
                    self.assertEqual(self.tv.wait_exit(TCP_STALL_LIMIT + SLACK), 0)
                finally:
                    self.tv.kill()
                print("%s: ended %.2f s after -c" % (name, time.monotonic() - started))

    def test_job_message(self):
        self.start(net_ini(self.net.port))
        ignored = self.tv.write_draft("ignored.txt", marker_draft("IGNORED"))
        taken = self.tv.write_draft("taken.txt", marker_draft("TAKEN"))
        whole = self.tv.write_draft("whole.txt", marker_draft("NO NUL"))
        # Another identifier is not a job; a text without its NUL is taken as it is.
        cases = [(0x2421, ignored, [], "0"), (0x2420, taken, [], "1"),
                 (0x2420, whole, ["nonul"], "1")]
        for ident, path, extra, answer in cases:
            with self.subTest(ident=hex(ident), path=path, extra=extra):
                self.assertEqual(self.tv.probe("send", hex(ident), path, *extra).strip(), answer)
        self.tv.drain()
        self.assertEqual(self.net.jobs(2), [marker_job("TAKEN"), marker_job("NO NUL")])

    def test_quick_jobs_print_in_arrival_order(self):
        self.start(net_ini(self.net.port))
        names = ["ONE", "TWO", "THREE"]
        for name in names:
            self.send_job(self.tv.write_draft(name.lower() + ".txt", marker_draft(name)))
        self.assertEqual(self.net.jobs(3), [marker_job(n) for n in names])

    def test_cancelled_log_off_makes_the_next_close_end_the_program(self):
        self.start(net_ini(self.net.port))
        self.tv.probe("close")  # before the log-off a close request only hides
        self.tv.drain()
        self.assertTrue(self.tv.running())
        self.assertEqual(self.tv.probe("message", WM_QUERYENDSESSION, 0, 0).strip(), "1")
        self.tv.probe("message", WM_ENDSESSION, 0, 0)  # the session does not end after all
        self.send_job()
        self.tv.probe("wait-visible", 1, 10000)  # still running, still taking jobs
        self.tv.probe("close")
        self.assertEqual(self.tv.wait_exit(), 0)

    def shut_down(self, how):
        if how == "File > Shutdown":
            self.tv.probe("menu", IDM_SHUTDOWN)
        elif how == "tray Shutdown":
            self.tv.probe("menu", IDM_TRAY_SHUTDOWN)
        elif how == "log-off":
            # The session has asked (ask_to_end_session); now it ends. TvDraft answers the end
            # only once it has ended its job, so the message is sent from a probe of its own.
            ending = self.prefix.popen([self.tv.probe_exe, "message", str(WM_ENDSESSION), "1",
                                        "0"], cwd=self.tv.dir)
            self.addCleanup(ending.wait, 30)
        else:
            raise AssertionError(how)

    def ask_to_end_session(self):
        # Asked before the jobs are sent: then only the queued job's sender and the probe that
        # ends the session start while the receipt prints, which a loaded machine makes slow.
        self.assertEqual(self.tv.probe("message", WM_QUERYENDSESSION, 0, 0).strip(), "1")

    def test_shutdown_during_a_job_lets_it_complete(self):
        # A receipt of 7.5 s is printing when the program is shut down: it arrives whole, then
        # the program ends; the job queued behind it is not printed.
        for how in ["File > Shutdown", "tray Shutdown", "log-off"]:
            with self.subTest(shutdown=how):
                net = TcpPrinter()
                self.addCleanup(net.close)
                self.start(net_ini(net.port, SLOWER_RECEIPT))
                try:
                    if how == "log-off":
                        self.ask_to_end_session()
                    self.send_job(self.tv.write_draft("receipt.txt", receipt("SHUT")))
                    self.send_job(self.tv.write_draft("queued.txt", marker_draft("QUEUED")))
                    net.wait_first_byte()
                    self.shut_down(how)
                    self.assertEqual(self.tv.wait_exit(JOB_TIMEOUT), 0)
                finally:
                    self.tv.kill()  # a case that fails must not hold the next one
                self.assertBytes(net.jobs(1)[0], receipt_job("SHUT"))
                self.assertEqual(net.count(), 1, "the queued job was printed")

    def test_log_off_during_a_long_job_ends_the_program_within_the_bound(self):
        # Definitions at the edge of what TvDraft accepts, and a draft too long for a slow
        # printer: each job would run for hours (or days) while bytes move. Windows ends the
        # session's programs soon after a log-off, so the job has 10 s, then it is stopped
        # where it is, and the job queued behind it is dropped.
        twenty = ["<body>"] + ["line %02d" % i for i in range(20)] + ["</body>"]
        fills = ["<body>"] + ["[~,=]"] * 20 + ["</body>"]
        long_draft = ["<body>"] + ["line %06d" % i for i in range(100000)] + ["</body>"]
        first_fill = INIT + DRAFT + LF + b"=" * 255 + LF  # Width is read as 255
        cases = [
            ("LineFeedDelay=2147483647", model(extra=["LineFeedDelay=2147483647"]), twenty,
             False),
            ("Copies=1000000", model(copies=1000000, extra=["LineFeedDelay=1000"]),
             marker_draft("COPY"), False),
            ("Width=2000000000", model(width=2000000000, extra=["LineFeedDelay=1000"]), fills,
             False),
            ("a very long draft on a slow printer", model(), long_draft, True),
        ]
        for name, section, draft, slow in cases:
            with self.subTest(name):
                net = TcpPrinter(slow=slow)
                self.addCleanup(net.close)
                self.start(net_ini(net.port, section))
                try:
                    self.check_log_off_during(net, draft, draft is fills and first_fill)
                finally:
                    self.tv.kill()  # a case that fails must not hold the next one
                print("%s: ended %.2f s after the log-off" % (name, self.shutdown_took))

    def check_log_off_during(self, net, draft, first_bytes):
        self.ask_to_end_session()
        self.send_job(self.tv.write_draft("long.txt", draft))
        self.send_job(self.tv.write_draft("queued.txt", marker_draft("QUEUED")))
        if first_bytes:
            self.assertBytes(net.wait_bytes(len(first_bytes))[:len(first_bytes)], first_bytes,
                             "the first line")
        else:
            net.wait_first_byte()
        started = time.monotonic()
        self.shut_down("log-off")
        self.assertEqual(self.tv.wait_exit(LOG_OFF_BOUND + SLACK), 0)
        self.shutdown_took = time.monotonic() - started
        self.assertGreaterEqual(self.shutdown_took, LOG_OFF_BOUND - 1, "the job had no time")
        got = net.jobs(1)[0]  # and the connection was closed
        self.assertTrue(got.startswith(INIT + DRAFT), got[:32])
        self.assertEqual(net.count(), 1, "the queued job was printed")
