"""The Dask job against one velkarn-cli filter run, byte for byte.

Run by ctest (Cluster.DaskJob), and so by tools/test.sh and .ci/run:
    VELKARN_CLI=build/velkarn-cli /usr/bin/python3 cluster/test_velkarn_dask.py
Each job starts and stops its own local cluster on 127.0.0.1; every process
the tests start has a time bound so a hung cluster fails the test instead of
the run.
"""

import asyncio
import gzip
import json
import os
import re
import shutil
import subprocess
import ssl
import sys
import tempfile
import textwrap
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
JOB = os.path.join(HERE, "velkarn_dask.py")
CLI = os.path.abspath(os.environ.get("VELKARN_CLI", os.path.join(HERE, "..", "build", "velkarn-cli")))
PYTHON = "/usr/bin/python3"
BOUND = 240  # seconds: far beyond any sound run, only to stop a hung one

sys.path.insert(0, HERE)
import spark_pipe  # noqa: E402
import velkarn_dask  # noqa: E402

STAGE_TEST = os.path.join(HERE, "velkarn-stage-test.sh")
DOCS = os.path.join(HERE, "..", "docs", "cluster.md")


def run(cmd, cwd, env=None):
    return subprocess.run(cmd, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=BOUND, env=env)


def make_certificates(folder):
    """Runs the openssl recipe of docs/cluster.md, as written there, in folder."""
    with open(DOCS, encoding="utf-8") as f:
        text = f.read()
    section = text[text.index("## On a real cluster"):]
    code = section[section.index("```sh\n") + 6:]
    code = textwrap.dedent(code[:code.index("```")])
    os.makedirs(folder, exist_ok=True)
    made = subprocess.run(["/bin/sh", "-e", "-c", code], cwd=folder, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=BOUND)
    if made.returncode != 0:
        raise AssertionError("the certificate recipe failed: %s" % made.stdout.decode())
    return folder


def tls_context(ca=None, cert=None, key=None):
    """A client's TLS context that takes any server (so that only the server's
    check of the client decides), showing cert if given."""
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    context.check_hostname = False
    context.verify_mode = ssl.CERT_NONE
    if cert:
        context.load_cert_chain(cert, key)
    return context


def dask_greeting(address, context):
    """What a dask server at address says first to a client that connects
    with context (None: plain tcp://): its handshake, or the error that ended
    the connection. One attempt, no retry: a peer that refuses the client
    ends the connection at once; the bound only stops a hung test."""
    from distributed.comm import registry
    from distributed.comm.addressing import parse_address

    async def greet():
        scheme, location = parse_address(address)
        if context is None:
            scheme = "tcp"
        connector = registry.get_backend(scheme).get_connector()
        extra = {} if context is None else {"ssl_context": context}
        comm = await asyncio.wait_for(connector.connect(location, deserialize=True, **extra),
                                      BOUND)
        try:
            await asyncio.wait_for(comm.write(comm.handshake_info()), BOUND)
            return await asyncio.wait_for(comm.read(), BOUND)
        finally:
            comm.abort()

    try:
        return asyncio.run(greet())
    except asyncio.TimeoutError:
        raise AssertionError("%s neither answered nor refused" % address)
    except (OSError, registry_errors()) as e:
        return e


def registry_errors():
    from distributed.comm.core import CommClosedError
    return CommClosedError


def listening(pids):
    """The local addresses of the TCP sockets the processes listen on."""
    sockets = run(["ss", "-ltnpH"], "/").stdout.decode().splitlines()
    return [line.split()[3] for line in sockets if any("pid=%d," % pid in line for pid in pids)]


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="velkarn-dask-")
        d = cls.dir
        # Duplicates across files in other case, rewritten names that meet
        # (www., http://), names beyond ASCII folded simply (ß is not ss),
        # and names the reject list and the word list decide.
        files = {
            "a.txt": "Shop.com\nMÜNCHEN.de\nstraße.de\nfoo.net\nbanned.com\nshopping.org\n",
            "b.txt": "www.SHOP.com\nmünchen.DE\nSTRASSE.de\nbar.org\nhttp://foo.NET/\n",
            "c.txt": "STRAẞE.DE\nbar.ORG\nnew.io\nFOO.net\nBANNED.com\nshopnow.net\n",
        }
        for name, text in files.items():
            with open(os.path.join(d, name), "wb") as f:
                f.write(text.encode("utf-8"))
        with open(os.path.join(d, "reject.txt"), "wb") as f:
            f.write(b"banned.com\nnew.io\n")
        # 8 gzip files of names with duplicates across them.
        for i in range(8):
            lines = []
            for j in range(3000):
                n = (j * 7 + i * 1000) % 9000
                name = "name%d.%s" % (n, ("com", "net", "org")[n % 3])
                lines.append(name.upper() if (i + j) % 2 else name)
            with gzip.open(os.path.join(d, "g%d.txt.gz" % i), "wb") as f:
                f.write(("\n".join(lines) + "\n").encode("ascii"))
        # A large text file that the job cuts at line boundaries, its
        # duplicates in other blocks; CR LF lines and a name beyond ASCII.
        with open(os.path.join(d, "large.txt"), "wb") as f:
            for j in range(20000):
                n = (j * 13) % 7000
                name = "Big%d.com" % n if j % 3 else "big%d.COM" % n
                f.write(name.encode("ascii") + (b"\r\n" if j % 5 == 0 else b"\n"))
                if j % 1000 == 0:
                    f.write(("Café%d.fr\n" % (j % 3000)).encode("utf-8"))
        # Files of each form larger than a block of 10000 bytes. A hosts list
        # (entries, adblock rules, comments, duplicates in other case) with two
        # overlong lines in different blocks: one run warns once, for the first.
        with open(os.path.join(d, "hosts.txt"), "wb") as f:
            f.write(b"# blocked hosts\n")
            for j in range(3000):
                n = (j * 11) % 2000
                # A run of bare names, from which a block on its own would
                # take the rest of the file for text.
                f.write(b"plain%d.com\n" % n if 1000 <= j < 2000 else
                        (b"0.0.0.0 Ads%d.site.com\n", b"||track%d.site.NET^\n",
                         b"! comment %d\n", b"127.0.0.1 ADS%d.SITE.com\n")[j % 4] % n)
                if j in (1500, 2600):
                    f.write(b"0.0.0.0 " + b"a" * 5000 + b".com\n")
        # A zone whose relative owners need the $ORIGIN in effect and whose
        # lines that start with a blank take the owner before: cut anywhere,
        # a block would read other names.
        with open(os.path.join(d, "zone.txt"), "wb") as f:
            f.write(b"$ORIGIN com.\n$TTL 3600\n@ IN SOA ns.com. host.com. (\n  1 2 3 4 5 )\n")
            for j in range(2500):
                if j % 500 == 0:
                    f.write(b"$ORIGIN %s.\n" % (b"com", b"net", b"org")[j // 500 % 3])
                f.write(b"name%d IN NS ns1.name%d.com.\n\tIN NS ns2.example.com.\n" % (j % 900, j))
        # A CSV file whose column is named in its header row, a quoted cell
        # holding a line end.
        with open(os.path.join(d, "table.csv"), "wb") as f:
            f.write(b"price,domain\n")
            for j in range(2000):
                f.write(b'"1\n0",Row%d.com\n' % (j % 1500) if j % 7 == 0 else b"3,row%d.COM\n" % j)
        # Text whose later lines look like a zone's, from which a block on
        # its own would read owners instead of words.
        with open(os.path.join(d, "mixed.txt"), "wb") as f:
            f.write(b"".join(b"start%d.com\n" % j for j in range(600)))
            f.write(b"".join(b"name%d IN NS ns%d.site.com.\n" % (j, j) for j in range(2000)))
        # Text with a zero byte past the first block: the text ends there.
        with open(os.path.join(d, "zero.txt"), "wb") as f:
            f.write(b"".join(b"head%d.com\n" % j for j in range(2000)) + b"cut\0here.com\n"
                    + b"".join(b"after%d.com\n" % j for j in range(2000)))
        # A word lists file with a start word.
        words = os.path.join(d, "words.flt")
        subprocess.run([CLI, "words", "--file", words, "add", "start", "shop"], check=True,
                       stdout=subprocess.DEVNULL, timeout=BOUND)
        subprocess.run([CLI, "words", "--file", os.path.join(d, "none.flt"), "add", "exclude",
                        "zzzzzz"], check=True, stdout=subprocess.DEVNULL, timeout=BOUND)
        # gzip data cut short: the run fails on it.
        whole = gzip.compress(b"".join(b"broken%d.com\n" % i for i in range(50000)))
        with open(os.path.join(d, "broken.gz"), "wb") as f:
            f.write(whole[: len(whole) // 2])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    def one_machine(self, options, files):
        return run([CLI, "filter"] + options + files, self.dir)


class DaskJob(Fixture):

    def job(self, options, files, where=("--local", "3"), extra=()):
        return run([PYTHON, JOB] + list(where) + ["--cli", CLI] + list(extra) + ["filter"]
                   + options + files, self.dir)

    def assertSameAsOneMachine(self, options, files, where=("--local", "3"), extra=()):
        one = self.one_machine(options, files)
        self.assertEqual(one.returncode, 0, one.stderr)
        self.assertNotEqual(one.stdout, b"")
        job = self.job(options, files, where, extra)
        self.assertEqual(job.returncode, 0, job.stderr)
        self.assertEqual(job.stdout, one.stdout)
        return job

    def test_prints_what_one_machine_prints(self):
        common = ["--defaults", "--words", "none.flt"]
        cases = [
            (common, ["a.txt", "b.txt", "c.txt"]),
            (common + ["--reject-list", "reject.txt"], ["a.txt", "b.txt", "c.txt"]),
            (["--defaults", "--words", "words.flt", "--start-filter"], ["a.txt", "b.txt", "c.txt"]),
            (common + ["--strip-tld", "--min=2"], ["c.txt", "a.txt", "b.txt"]),
            (common + ["-z"], ["a.txt"]),
            (common, ["g%d.txt.gz" % i for i in range(8)] + ["b.txt"]),
        ]
        for options, files in cases:
            with self.subTest(options=options, files=files):
                self.assertSameAsOneMachine(options, files)

    def test_large_text_file_cut_at_line_boundaries(self):
        size = os.path.getsize(os.path.join(self.dir, "large.txt"))
        blocks = velkarn_dask.line_blocks(os.path.join(self.dir, "large.txt"), size, 10000)
        self.assertGreater(len(blocks), 10)
        with open(os.path.join(self.dir, "large.txt"), "rb") as f:
            data = f.read()
        for start, end in blocks:
            self.assertTrue(start == 0 or data[start - 1:start] == b"\n", start)
        self.assertEqual([b[1] for b in blocks[:-1]], [b[0] for b in blocks[1:]])
        self.assertEqual(blocks[-1][1], size)

        # No block but the first starts with what would make it read as gzip
        # data or as text with a byte-order mark.
        marked = os.path.join(self.dir, "marked.txt")
        with open(marked, "wb") as f:
            for j in range(400):
                f.write((b"\x1f\x8bz%d.com\n", b"\xef\xbb\xbfy%d.com\n", b"\xff\xfex%d.com\n",
                         b"ok%d.com\n")[(j + 3) % 4] % j)
        with open(marked, "rb") as f:
            data = f.read()
        blocks = velkarn_dask.line_blocks(marked, len(data), 7)
        self.assertGreater(len(blocks), 50)
        for start, end in blocks[1:]:
            self.assertTrue(data[start:start + 2] == b"ok", data[start:start + 8])
        self.assertEqual([b[1] for b in blocks[:-1]], [b[0] for b in blocks[1:]])
        self.assertSameAsOneMachine(["--defaults", "--words", "none.flt", "--text"],
                                    ["marked.txt"], extra=["--block-size", "7"])

        job = self.assertSameAsOneMachine(
            ["--defaults", "--words", "none.flt", "--text"], ["a.txt", "large.txt", "c.txt"],
            extra=["--block-size", "10000", "--timings"])
        match = re.search(rb"(\d+) blocks", job.stderr)
        self.assertIsNotNone(match, job.stderr)
        self.assertGreater(int(match.group(1)), 10)
        # The time of each stage, as bench/run_cluster_bench.sh reads it.
        self.assertRegex(job.stderr, rb"splitting [0-9.]+s, test stage [0-9.]+s .*shuffle "
                         rb"[0-9.]+s, dedup [0-9.]+s, merge and print [0-9.]+s\n")

    def test_each_form_cut_or_whole_prints_what_one_machine_prints(self):
        # Text and hosts files are cut into blocks at line starts, their form
        # told once from the start of the file; zone files and CSV columns
        # are read whole. Warnings too are one run's, the job's timings apart.
        common = ["--defaults", "--words", "none.flt"]
        cases = [
            (common, ["large.txt", "mixed.txt"], "many"),
            (common, ["hosts.txt"], "many"),
            (common + ["--hosts"], ["hosts.txt", "large.txt"], "many"),
            (common, ["zero.txt", "a.txt"], "many"),
            (common + ["--text"], ["zero.txt"], "many"),
            (common, ["zone.txt"], 1),
            (common + ["--zone-owners", "delegations"], ["zone.txt"], 1),
            (common + ["--column", "domain"], ["table.csv"], 1),
        ]
        for options, files, blocks in cases:
            with self.subTest(options=options, files=files):
                job = self.assertSameAsOneMachine(options, files,
                                                  extra=["--block-size", "10000", "--timings"])
                told = [line for line in job.stderr.splitlines(keepends=True)
                        if not line.startswith(b"velkarn_dask.py: ")]
                self.assertEqual(b"".join(told), self.one_machine(options, files).stderr)
                count = int(re.search(rb"(\d+) blocks", job.stderr).group(1))
                if blocks == "many":
                    self.assertGreater(count, len(files) + 2)
                else:
                    self.assertEqual(count, len(files))
        # The hosts list warns of its first overlong line, past a cut.
        one = self.one_machine(common, ["hosts.txt"])
        self.assertIn(b"velkarn-cli: hosts.txt: a line longer than 4096 bytes on line 1503 ",
                      one.stderr)

    def test_blocks_get_the_form_their_file_is_read_in(self):
        path = os.path.join(self.dir, "hosts.txt")
        asked = []

        def detect(paths):
            asked.append(paths)
            return 0, ["hosts"], b""

        blocks = velkarn_dask.plan_blocks([path, os.path.join(self.dir, "a.txt")], [], 10000,
                                          detect)
        self.assertEqual(asked, [[path]])  # a.txt is smaller than a block
        self.assertEqual({(b.number, b.form) for b in blocks}, {(0, "--hosts"), (1, None)})
        self.assertGreater(len(blocks), 3)
        # Detected a zone, or not detected at all (the file cannot be read),
        # it goes whole; given as a form, it is not asked.
        for answer in ((0, ["zone"], b""), (1, [], b"cannot read")):
            whole = velkarn_dask.plan_blocks([path], [], 10000, lambda paths: answer)
            self.assertEqual([(b.start, b.end, b.form) for b in whole], [(0, None, None)])
        given = velkarn_dask.plan_blocks([path], ["--text"], 10000, None)
        self.assertEqual({b.form for b in given}, {None})
        self.assertGreater(len(given), 3)

    def test_a_failing_input_stops_the_job_with_the_clis_message(self):
        for files in (["a.txt", "missing.txt"], ["a.txt", "broken.gz", "b.txt"]):
            with self.subTest(files=files):
                one = self.one_machine(["--defaults", "--words", "none.flt"], files)
                self.assertNotEqual(one.returncode, 0)
                job = self.job(["--defaults", "--words", "none.flt"], files)
                self.assertEqual(job.returncode, one.returncode)
                self.assertEqual(job.stderr, one.stderr)
                self.assertEqual(job.stdout, b"")
        # A worker without the program says so, as a shell would.
        job = run([PYTHON, JOB, "--local", "2", "--cli", os.path.join(self.dir, "no-cli"),
                   "filter", "--defaults", "a.txt"], self.dir)
        self.assertEqual(job.returncode, 127)
        self.assertIn(b"cannot run", job.stderr)
        self.assertEqual(job.stdout, b"")

    def test_refuses_what_the_stages_cannot_give(self):
        for option in (["--stats"], ["--stats=json"], ["--save-lists", "x.dta"], ["--jsonl"],
                       ["--export"], ["--stage=test"]):
            with self.subTest(option=option):
                job = self.job(["--defaults"] + option, ["a.txt"])
                self.assertEqual(job.returncode, 2)
                self.assertIn(b"is not supported by the job", job.stderr)
                self.assertEqual(job.stdout, b"")

    def test_value_options_are_those_of_the_help(self):
        help_text = run([CLI, "--help"], self.dir).stdout.decode()
        # "  --min N, --max N": every option followed by a placeholder.
        taking = set(re.findall(r"(--[a-z0-9-]+) (?:[A-Z\"]|FILE)", help_text))
        self.assertIn("--reject-list", taking)
        self.assertEqual(taking, velkarn_dask.VALUE_OPTIONS)

    def test_scheduler_with_two_workers_on_loopback(self):
        # A scheduler without TLS that the user started on this machine.
        sched_file = os.path.join(self.dir, "scheduler.json")
        procs = []
        try:
            procs.append(subprocess.Popen(
                ["/usr/bin/dask-scheduler", "--host", "127.0.0.1", "--port", "0",
                 "--dashboard-address", "127.0.0.1:0", "--scheduler-file", sched_file],
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            deadline = time.monotonic() + BOUND
            while not os.path.exists(sched_file):
                self.assertLess(time.monotonic(), deadline, "the scheduler did not start")
                time.sleep(0.1)
            for _ in range(2):
                procs.append(subprocess.Popen(
                    ["/usr/bin/dask-worker", "--host", "127.0.0.1", "--nthreads", "1",
                     "--dashboard-address", "127.0.0.1:0", "--scheduler-file", sched_file],
                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=self.dir))
            import json
            with open(sched_file) as f:
                address = json.load(f)["address"]
            self.assertTrue(address.startswith("tcp://127.0.0.1:"), address)
            wait = run([PYTHON, "-c", "import distributed, os, sys; "
                        "c = distributed.Client(sys.argv[1]); c.wait_for_workers(2); "
                        "print(*c.run(os.getpid).values()); c.close()",
                        address], self.dir)
            self.assertEqual(wait.returncode, 0, wait.stderr)
            # The scheduler, the nannies and the workers listen on the
            # loopback address only.
            pids = [p.pid for p in procs] + [int(w) for w in wait.stdout.split()]
            sockets = run(["ss", "-ltnpH"], self.dir).stdout.decode().splitlines()
            ours = [line.split()[3] for line in sockets
                    if any("pid=%d," % pid in line for pid in pids)]
            self.assertGreaterEqual(len(ours), 5, sockets)
            for local in ours:
                self.assertTrue(local.startswith("127.0.0.1:"), ours)
            self.assertSameAsOneMachine(
                ["--defaults", "--words", "none.flt"],
                ["g%d.txt.gz" % i for i in range(8)] + ["a.txt", "b.txt", "c.txt"],
                where=("--scheduler", address))
        finally:
            for p in reversed(procs):
                p.terminate()
            for p in procs:
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()

    def strangers(self):
        """Clients that lack the cluster's credentials: plain tcp://, TLS
        without a certificate, and a certificate of another CA."""
        import distributed
        other = distributed.Security.temporary()
        cert, key = os.path.join(self.dir, "other.pem"), os.path.join(self.dir, "other.key")
        for path, text in ((cert, other.tls_client_cert), (key, other.tls_client_key)):
            with open(path, "w") as f:
                f.write(text)
        return {"plain tcp": None, "TLS without a certificate": tls_context(),
                "a certificate of another CA": tls_context(cert=cert, key=key)}

    def assertOnlyKeyHoldersGetIn(self, peers, key_holder, strangers):
        for address in peers:
            with self.subTest(address=address):
                self.assertTrue(address.startswith("tls://127.0.0.1:"), address)
                greeting = dask_greeting(address, key_holder)
                self.assertIsInstance(greeting, dict)
                self.assertIn("pickle-protocol", greeting)
            for who, context in strangers.items():
                with self.subTest(address=address, client=who):
                    greeting = dask_greeting(address, context)
                    self.assertIsInstance(greeting, Exception, greeting)

    def test_local_cluster_takes_only_peers_with_its_key(self):
        import distributed
        cluster = velkarn_dask.start_local_cluster(2)
        try:
            with distributed.Client(cluster, timeout=BOUND) as client:
                # The job's own client holds the key and runs work.
                self.assertEqual(client.submit(sum, [1, 2, 3]).result(timeout=BOUND), 6)
                info = client.scheduler_info()
                pids = [os.getpid()] + list(client.run(os.getpid).values())
            nannies = [nanny.address for nanny in cluster.workers.values()]
            peers = [cluster.scheduler_address] + nannies + list(info["workers"])
            dashboards = [info["services"]["dashboard"]] + \
                [w["services"]["dashboard"] for w in info["workers"].values()]
            self.assertEqual(len(peers), 5)
            # Every socket of the cluster is on the loopback address, and each
            # but the web servers is one of the peers checked below.
            ours = listening(pids)
            for local in ours:
                self.assertTrue(local.startswith("127.0.0.1:"), ours)
            self.assertEqual(sorted(ours), sorted([a[len("tls://"):] for a in peers]
                                                  + ["127.0.0.1:%d" % p for p in dashboards]))
            self.assertOnlyKeyHoldersGetIn(
                peers, cluster.security.get_connection_args("client")["ssl_context"],
                self.strangers())
            # The key reaches the workers by their pipes, not their command
            # lines, which every user of the machine may read.
            secret = cluster.security.tls_client_key.splitlines()[1].encode()
            for pid in pids[1:]:
                with open("/proc/%d/cmdline" % pid, "rb") as f:
                    self.assertNotIn(secret, f.read())
        finally:
            cluster.close()

    def test_scheduler_address_without_tls_only_on_loopback(self):
        import dask
        import distributed
        temporary = distributed.Security.temporary()
        cert, key = os.path.join(self.dir, "client.pem"), os.path.join(self.dir, "client.key")
        both = os.path.join(self.dir, "client-and-key.pem")
        for path, text in ((cert, temporary.tls_client_cert), (key, temporary.tls_client_key),
                           (both, temporary.tls_client_cert + temporary.tls_client_key)):
            with open(path, "w") as f:
                f.write(text)
        no_config = {"distributed.comm.tls.ca-file": None,
                     "distributed.comm.tls.client.cert": None,
                     "distributed.comm.tls.client.key": None}
        files = (cert, cert, key)
        # (address, TLS files, the start of the refusal or None)
        cases = [
            ("tcp://127.0.0.1:8786", (None,) * 3, None),
            ("127.0.0.2:8786", (None,) * 3, None),
            ("tcp://[::1]:8786", (None,) * 3, None),
            ("tcp://localhost:8786", (None,) * 3, None),
            ("tcp://10.0.0.5:8786", (None,) * 3, "refusing tcp://10.0.0.5:8786"),
            ("10.0.0.5:8786", (None,) * 3, "refusing 10.0.0.5:8786"),
            ("tcp://0.0.0.0:8786", (None,) * 3, "refusing"),
            ("tcp://sched.example:8786", (None,) * 3, "refusing"),
            ("ws://10.0.0.5:8786", (None,) * 3, "refusing"),
            ("tcp://127.0.0.1:8786", files, "the TLS files are for a tls://"),
            ("tls://10.0.0.5:8786", files, None),
            ("tls://10.0.0.5:8786", (cert, both, None), None),  # the key in the certificate's file
            ("tls://10.0.0.5:8786", (cert, cert, None), "cannot use the TLS files"),
            ("tls://10.0.0.5:8786", (None,) * 3, "a tls:// scheduler needs"),
            ("tls://10.0.0.5:8786", (None, cert, key), "a tls:// scheduler needs"),
            ("tls://10.0.0.5:8786", (cert, os.path.join(self.dir, "nothing.pem"), None),
             "cannot use the TLS files"),
        ]
        with dask.config.set(no_config):
            for address, (ca, crt, k), refusal in cases:
                with self.subTest(address=address, files=(ca, crt, k)):
                    if refusal is None:
                        security = velkarn_dask.scheduler_security(address, ca, crt, k)
                        self.assertEqual(security.require_encryption, ca is not None)
                        self.assertEqual((security.tls_ca_file, security.tls_client_cert,
                                          security.tls_client_key), (ca, crt, k))
                    else:
                        with self.assertRaises(velkarn_dask.UsageError) as refused:
                            velkarn_dask.scheduler_security(address, ca, crt, k)
                        self.assertTrue(str(refused.exception).startswith(refusal),
                                        refused.exception)
        # Where the options are not given, dask's configuration names the files.
        with dask.config.set({"distributed.comm.tls.ca-file": cert,
                              "distributed.comm.tls.client.cert": cert,
                              "distributed.comm.tls.client.key": key}):
            security = velkarn_dask.scheduler_security("tls://10.0.0.5:8786", None, None, None)
            self.assertTrue(security.require_encryption)
            self.assertEqual((security.tls_ca_file, security.tls_client_cert,
                              security.tls_client_key), (cert, cert, key))
        # On the command line: one line and status 2, before any connection.
        for where, told in ((["--scheduler", "tcp://10.0.0.5:8786"], b"--tls-ca-file FILE"),
                            (["--local", "2", "--tls-cert", cert], b"a --local cluster")):
            with self.subTest(where=where):
                job = self.job(["--defaults"], ["a.txt"], where=where)
                self.assertEqual(job.returncode, 2)
                self.assertEqual(job.stdout, b"")
                self.assertEqual(job.stderr.count(b"\n"), 1, job.stderr)
                self.assertTrue(job.stderr.startswith(b"velkarn_dask.py: "), job.stderr)
                self.assertIn(told, job.stderr)

    def test_tls_scheduler_with_two_workers_on_loopback(self):
        # The certificates of the recipe in docs/cluster.md, and those of a
        # second run of it: another CA, certificates of the same names.
        certs = make_certificates(os.path.join(self.dir, "tls"))
        others = make_certificates(os.path.join(self.dir, "tls-other"))
        tls = {role: ["--tls-ca-file", os.path.join(certs, "ca.pem"),
                      "--tls-cert", os.path.join(certs, role + ".pem"),
                      "--tls-key", os.path.join(certs, role + ".key")]
               for role in ("scheduler", "worker", "client")}
        sched_file = os.path.join(self.dir, "scheduler.json")
        procs = []
        try:
            procs.append(subprocess.Popen(
                ["/usr/bin/dask-scheduler", "--host", "tls://127.0.0.1", "--port", "0",
                 "--dashboard-address", "127.0.0.1:0", "--scheduler-file", sched_file]
                + tls["scheduler"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))
            deadline = time.monotonic() + BOUND
            while not os.path.exists(sched_file):
                self.assertLess(time.monotonic(), deadline, "the scheduler did not start")
                time.sleep(0.1)
            for _ in range(2):
                procs.append(subprocess.Popen(
                    ["/usr/bin/dask-worker", "--host", "127.0.0.1", "--nthreads", "1",
                     "--dashboard-address", "127.0.0.1:0", "--scheduler-file", sched_file]
                    + tls["worker"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                    cwd=self.dir))
            with open(sched_file) as f:
                address = json.load(f)["address"]
            self.assertTrue(address.startswith("tls://127.0.0.1:"), address)
            wait = run([PYTHON, "-c", "import distributed, json, os, sys; "
                        "s = distributed.Security(tls_ca_file=sys.argv[2], "
                        "tls_client_cert=sys.argv[3], tls_client_key=sys.argv[4], "
                        "require_encryption=True); "
                        "c = distributed.Client(sys.argv[1], security=s); c.wait_for_workers(2); "
                        "print(json.dumps([c.run(os.getpid), "
                        "[w['nanny'] for w in c.scheduler_info()['workers'].values()]])); "
                        "c.close()",
                        address] + tls["client"][1::2], self.dir)
            self.assertEqual(wait.returncode, 0, wait.stderr)
            workers, nannies = json.loads(wait.stdout)
            # The scheduler, the nannies and the workers listen on the
            # loopback address only.
            ours = listening([p.pid for p in procs] + list(workers.values()))
            self.assertGreaterEqual(len(ours), 5, ours)
            for local in ours:
                self.assertTrue(local.startswith("127.0.0.1:"), ours)
            # And take only peers with a certificate of the cluster's CA.
            strangers = self.strangers()
            strangers["a certificate of the same name from another CA"] = tls_context(
                cert=os.path.join(others, "client.pem"), key=os.path.join(others, "client.key"))
            self.assertOnlyKeyHoldersGetIn(
                [address] + list(workers) + nannies,
                tls_context(cert=os.path.join(certs, "client.pem"),
                            key=os.path.join(certs, "client.key")), strangers)
            self.assertSameAsOneMachine(
                ["--defaults", "--words", "none.flt"],
                ["g%d.txt.gz" % i for i in range(8)] + ["a.txt", "b.txt", "c.txt"],
                where=["--scheduler", address] + tls["client"])
            # The files may come from dask's configuration instead.
            env = dict(os.environ,
                       DASK_DISTRIBUTED__COMM__TLS__CA_FILE=tls["client"][1],
                       DASK_DISTRIBUTED__COMM__TLS__CLIENT__CERT=tls["client"][3],
                       DASK_DISTRIBUTED__COMM__TLS__CLIENT__KEY=tls["client"][5])
            options, files = ["--defaults", "--words", "none.flt"], ["a.txt", "b.txt", "c.txt"]
            job = run([PYTHON, JOB, "--scheduler", address, "--cli", CLI, "filter"] + options
                      + files, self.dir, env=env)
            self.assertEqual(job.returncode, 0, job.stderr)
            self.assertEqual(job.stdout, self.one_machine(options, files).stdout)
            # Without them, the job says what it needs before it connects.
            job = self.job(options, files, where=["--scheduler", address])
            self.assertEqual(job.returncode, 2)
            self.assertIn(b"a tls:// scheduler needs --tls-ca-file FILE", job.stderr)
        finally:
            for p in reversed(procs):
                p.terminate()
            for p in procs:
                try:
                    p.wait(timeout=30)
                except subprocess.TimeoutExpired:
                    p.kill()
                    p.wait()


class SparkRecipe(Fixture):
    """The recipe of docs/cluster.md, as written there, on spark_pipe's RDDs."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        with open(DOCS, encoding="utf-8") as f:
            text = f.read()
        section = text[text.index("## Under Spark's `pipe()`"):]
        code = section[section.index("```python\n") + 10:]
        code = code[:code.index("```")]
        cls.recipe = {}
        exec(compile(code, DOCS, "exec"), cls.recipe)

    def spark(self, options, files, partitions=3, sc=None):
        sc = sc or spark_pipe.Context()
        paths = [os.path.join(self.dir, f) for f in files]
        end = b"\0" if "-z" in options else b"\n"
        names = self.recipe["filter_on_spark"](sc, CLI, STAGE_TEST, options, paths, partitions)
        return b"".join(name + end for name in names)

    def test_prints_what_one_machine_prints(self):
        common = ["--defaults", "--words", os.path.join(self.dir, "none.flt")]
        cases = [
            (common, ["a.txt", "b.txt", "c.txt"]),
            (common + ["--reject-list", os.path.join(self.dir, "reject.txt")],
             ["c.txt", "b.txt", "a.txt"]),
            (["--defaults", "--words", os.path.join(self.dir, "words.flt"), "--start-filter"],
             ["a.txt", "b.txt", "c.txt"]),
            (common + ["-z"], ["a.txt", "b.txt"]),
            (common, ["g%d.txt.gz" % i for i in range(8)] + ["b.txt", "large.txt"]),
        ]
        for options, files in cases:
            for partitions in (1, 4):
                with self.subTest(options=options, files=files, partitions=partitions):
                    one = self.one_machine(options, files)
                    self.assertEqual(one.returncode, 0, one.stderr)
                    self.assertNotEqual(one.stdout, b"")
                    out = self.spark(options, files, partitions)
                    self.assertEqual(out, one.stdout)

    def test_a_failing_input_fails_the_pipe_with_the_clis_status(self):
        options = ["--defaults", "--words", os.path.join(self.dir, "none.flt")]
        for files in (["a.txt", "missing.txt"], ["a.txt", "broken.gz"]):
            with self.subTest(files=files):
                one = self.one_machine(options, [os.path.join(self.dir, f) for f in files])
                self.assertNotEqual(one.returncode, 0)
                sc = spark_pipe.Context()
                with self.assertRaises(spark_pipe.PipeFailed) as failed:
                    self.spark(options, files, sc=sc)
                self.assertEqual(failed.exception.status, one.returncode)
                # velkarn-cli's own message, in the executor's log.
                self.assertIn(one.stderr, b"".join(sc.log))


if __name__ == "__main__":
    result = unittest.main(exit=False, verbosity=2).result
    # A test counts once however many of its subtests failed.
    failed = len({getattr(t, "test_case", t).id()
                  for t, _ in result.failures + result.errors}) + len(result.unexpectedSuccesses)
    print("cluster tests: %d of %d passed, %d failed, %d skipped"
          % (result.testsRun - failed - len(result.skipped), result.testsRun, failed,
             len(result.skipped)))
    sys.exit(1 if failed or not result.testsRun else 0)
