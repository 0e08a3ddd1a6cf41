"""Job intake: the second instance as a point-of-sale application starts it, the job message,
the queue's order, and shutting down."""


from fixtures import AL, DRAFT, FF, INIT, LF, ini, marker_draft, marker_job, model
from harness import IDC_TEST, IDM_SHUTDOWN, TcpPrinter, TvDraftTest

SERVER = ("TTvPrintDraftServer", "TvPrintDraftServer")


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
        # the two takes the mutex first, the job prints once and "-c" ends what runs.
        self.tv.write_ini(net_ini(self.net.port))
        first = self.prefix.popen([self.tv.win_exe], cwd=self.tv.dir)
        second = self.prefix.popen([self.tv.win_exe,
                                    self.tv.write_draft("early.txt", marker_draft("EARLY"))],
                                   cwd=self.tv.dir)
        self.assertBytes(self.net.jobs(1)[0], marker_job("EARLY"))
        self.send_job("-c")
        for p in (first, second):
            self.assertEqual(p.wait(timeout=20), 0)
        self.assertEqual(self.net.count(), 1)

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
        wm_queryendsession, wm_endsession = 0x11, 0x16
        self.start(net_ini(self.net.port))
        self.tv.probe("close")  # before the log-off a close request only hides
        self.tv.drain()
        self.assertTrue(self.tv.running())
        self.assertEqual(self.tv.probe("message", wm_queryendsession, 0, 0).strip(), "1")
        self.tv.probe("message", wm_endsession, 0, 0)  # the session does not end after all
        self.send_job()
        self.tv.probe("wait-visible", 1, 10000)  # still running, still taking jobs
        self.tv.probe("close")
        self.assertEqual(self.tv.wait_exit(), 0)

    def test_shutdown_during_a_job_finishes_it(self):
        # A slow printer: every line feed waits 300 ms, so the job takes about two seconds.
        lines = ["line one", "line two", "line three"]
        slow = ["<body>"] + lines + ["</body>"]
        expected = (INIT + DRAFT + LF + b"".join(l.encode() + LF for l in lines)
                    + LF + AL + LF + AL + FF)
        for how in ["second instance -c", "File > Shutdown"]:
            with self.subTest(how):
                net = TcpPrinter()
                self.addCleanup(net.close)
                self.start(net_ini(net.port, model(extra=["LineFeedDelay=300"])))
                self.send_job(self.tv.write_draft("slow.txt", slow))
                self.send_job(self.tv.write_draft("queued.txt", marker_draft("QUEUED")))
                net.wait_first_byte()
                if how == "File > Shutdown":
                    self.tv.probe("menu", IDM_SHUTDOWN)
                else:
                    self.send_job("-c")
                self.assertEqual(self.tv.wait_exit(), 0)
                got = net.jobs(1)
                self.assertBytes(got[0], expected, "the job printing at shutdown")
                # "-c" is queued behind the waiting job, so that job prints; the menu ends the
                # program at once after the running job.
                want = 2 if how == "second instance -c" else 1
                if want == 2:
                    self.assertBytes(net.jobs(2)[1], marker_job("QUEUED"), "the queued job")
                self.assertEqual(net.count(), want)
