#!/usr/bin/python3
"""velkarn-cli filter as a Dask job that prints what one machine prints.

    velkarn_dask.py (--local N | --scheduler ADDRESS [--tls-ca-file FILE
                    --tls-cert FILE --tls-key FILE]) [--cli PATH]
                    [--block-size BYTES] [--partitions P] [--timings]
                    filter [velkarn-cli filter options] FILE...

The inputs are cut into blocks (whole files; large text and hosts files at
line starts; gzip and zone files whole). Each block goes through
`velkarn-cli filter --stage=test` on a worker; the records are shuffled by a
hash of their folded name so that the duplicates of a name meet in one
partition, where `velkarn-cli filter --stage=dedup` keeps the first of each.
The partitions' survivors are gathered by block, each block's put in input
order by the dedup stage again, and the blocks' names printed in order. The
job speaks TLS with every peer that can run its code (docs/cluster.md).
"""

import argparse
import ipaddress
import operator
import os
import re
import subprocess
import sys
import threading
import time
import zlib

PROG = "velkarn_dask.py"

# The filter options that take a value (those with a placeholder in
# `velkarn-cli --help`, --file of words among them, which filter refuses
# itself); the tests check this against the help text.
VALUE_OPTIONS = {
    "--file", "--zone-owners", "--settings", "--set", "--separators", "--words",
    "--min", "--max", "--ignore-chars", "--add-start", "--add-end",
    "--extensions", "--suffix-list", "--pattern", "--match", "--reject",
    "--idn", "--reject-list", "--keep-list", "--dictionary-words",
    "--dictionary", "--lookalikes", "--distance", "--start-word",
    "--any-word", "--end-word", "--exclude-word", "--watch-word",
    "--watch-list", "--save-lists", "--stage", "--input-number",
    "--block-offset", "--column", "--stats-file", "--preset",
}

# What the stages cannot give as one run gives it: the statistics and the
# saved lists need the whole run in one process, --jsonl and --export print
# other than names, and the stage options are this script's to set.
REFUSED = {
    "--save-lists": "the saved lists are written by one run on one machine",
    "--stats": "the statistics are counted by one run on one machine",
    "--stats-file": "the statistics are counted by one run on one machine",
    "--jsonl": "the job prints names only",
    "--export": "the job prints names only",
    "--stage": "the job runs the stages itself",
    "--input-number": "the job runs the stages itself",
    "--block-offset": "the job runs the stages itself",
    "--names": "the job runs the stages itself",
    "--help": "run velkarn-cli filter --help",
    "-h": "run velkarn-cli filter --help",
    "--version": "run velkarn-cli --version",
}

DEFAULT_BLOCK_SIZE = 64 << 20

distributed = None  # imported once the command line is sound


class UsageError(Exception):
    pass


# The schemes of dask's comms that encrypt and authenticate both ends with the
# TLS files; every other one (tcp://, ws://, ...) lets anyone who reaches the
# port in.
TLS_SCHEMES = ("tls", "wss")


class StageFailed(Exception):
    """velkarn-cli stopped on a worker: its message and exit status."""

    def __init__(self, status, message):
        super().__init__(status, message)
        self.status = status
        self.message = message


def split_filter_args(args):
    """The filter options (as given) and the FILE operands."""
    options, operands = [], []
    i = 0
    while i < len(args):
        arg = args[i]
        if arg == "--":
            operands.extend(args[i + 1:])
            break
        if arg.startswith("--") and len(arg) > 2:
            name = arg.split("=", 1)[0]
            if name in REFUSED:
                raise UsageError("option '%s' is not supported by the job: %s"
                                 % (name, REFUSED[name]))
            options.append(arg)
            if name in VALUE_OPTIONS and "=" not in arg:
                if i + 1 >= len(args):
                    raise UsageError("option '%s' needs a value" % name)
                options.append(args[i + 1])
                i += 1
        elif arg in ("-z",):
            options.append(arg)
        elif arg in REFUSED:
            raise UsageError("option '%s' is not supported by the job: %s"
                             % (arg, REFUSED[arg]))
        elif arg.startswith("-") and arg != "-":
            # velkarn-cli knows its options; an unknown one fails there
            # with its own message.
            options.append(arg)
        else:
            operands.append(arg)
        i += 1
    return options, operands


def has_option(options, name):
    return any(o == name or o.startswith(name + "=") for o in options)


# The first bytes by which an input is read as gzip data or as text with a
# byte-order mark: a block must not start with them unless its file does.
MARKS = (b"\x1f\x8b", b"\xef\xbb\xbf", b"\xff\xfe", b"\xfe\xff")

# The forms a file may be cut in, and the option that hands a block its
# file's form: a block from the middle cannot tell it by its own first lines.
CUT_FORMS = {"text": "--text", "hosts": "--hosts"}


def line_blocks(path, size, block_size):
    """Byte ranges of path, each starting at a line's start (none at a line
    that starts with a mark)."""
    starts = [0]
    with open(path, "rb") as f:
        pos = block_size
        while pos < size:
            # The block ends after the first line end at or after pos - 1.
            f.seek(pos - 1)
            while True:
                piece = f.read(1 << 16)
                if not piece:
                    pos = size
                    break
                nl = piece.find(b"\n")
                if nl >= 0:
                    pos = f.tell() - len(piece) + nl + 1
                    break
            if pos >= size:
                break
            f.seek(pos)
            if f.read(3).startswith(MARKS):
                pos += 1  # on to the next line end
                continue
            starts.append(pos)
            pos += block_size
    ends = starts[1:] + [size]
    return list(zip(starts, ends))


class Block:
    """One block of the job: a whole input, or a byte range of a plain file
    read in the form its whole file is read in."""

    __slots__ = ("number", "start", "end", "path", "form")

    def __init__(self, number, start, end, path, form=None):
        self.number, self.start, self.end, self.path = number, start, end, path
        self.form = form  # the form option the block's stage is given, if any

    def prefix(self):
        return b"%d\t%d\t" % (self.number, self.start)


def detect_forms(cli, cwd, options, paths):
    """How velkarn-cli reads each of paths: (status, forms, stderr)."""
    status, out, err = run_cli([cli, "filter", "--stage=detect"] + options + ["--"] + paths, cwd)
    return status, out.decode("ascii", "replace").split(), err


def plan_blocks(operands, options, block_size, detect):
    """The blocks of the job, in input order.

    A plain file larger than a block is cut at line starts when it is read as
    text or as a hosts list, each a line at a time; the form is told once, from
    the file's start, by velkarn-cli itself (detect(paths) runs its detect
    stage), and every block is handed it. A zone file goes whole: its owners
    depend on what came before a cut ($ORIGIN completing relative names, the
    owner a line that starts with a blank takes over, a parenthesis left open,
    the apex that --zone-owners delegations knows), which only a read from
    the start can tell. So do gzip files and UTF-16 text (known by their first
    bytes), names apart by zero bytes (-z), and a CSV column (--column): a
    block past the first would lack the header row, and a quoted cell may
    hold a line end.
    """
    cut = "-z" not in options and not has_option(options, "--zero-terminated") and \
        not has_option(options, "--column") and not has_option(options, "--zone")
    given = "--text" if has_option(options, "--text") else \
        "--hosts" if has_option(options, "--hosts") else None
    sizes = []
    for path in operands:
        if path == "-":
            raise UsageError("standard input cannot be shipped to the workers; name a file")
        try:
            size = os.path.getsize(path)
            with open(path, "rb") as f:
                head = f.read(2)
        except OSError:
            size, head = 0, b""  # velkarn-cli says what is wrong with it
        large = cut and size > block_size and head not in (b"\x1f\x8b", b"\xff\xfe", b"\xfe\xff")
        sizes.append(size if large else None)
    forms = {}
    large = [i for i, size in enumerate(sizes) if size is not None]
    if large and given is None:
        status, found, _ = detect([operands[i] for i in large])
        # A file that cannot be read goes whole: its test stage tells why.
        if status == 0 and len(found) == len(large):
            forms = {i: CUT_FORMS.get(form) for i, form in zip(large, found)}
    else:
        forms = {i: given for i in large}
    blocks = []
    for number, path in enumerate(operands):
        option = forms.get(number)
        if option is None:
            blocks.append(Block(number, 0, None, path))
            continue
        # The option is the file's form; given on the command line it is
        # there already.
        form = None if given else option
        for start, end in line_blocks(path, sizes[number], block_size):
            blocks.append(Block(number, start, end, path, form))
    return blocks


def partition_of(key_hex, partitions):
    # A hash that every worker computes alike (Python's hash() of bytes is
    # seeded per process).
    return zlib.crc32(key_hex) % partitions


def run_cli(cmd, cwd, stdin_bytes=None):
    """velkarn-cli's exit status, standard output and standard error."""
    try:
        proc = subprocess.run(cmd, input=stdin_bytes, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, cwd=cwd if os.path.isdir(cwd) else None)
    except OSError as e:
        return 127, b"", cannot_run(cmd, e)
    return proc.returncode, proc.stdout, proc.stderr


def cannot_run(cmd, e):
    # As a shell says it: the worker has no such program.
    return ("%s: cannot run '%s' on a worker: %s\n" % (PROG, cmd[0], e.strerror)).encode()


def run_cli_lines(cmd, cwd, pieces, on_lines):
    """Runs velkarn-cli with the pieces (bytes) on its standard input, handing
    its standard output to on_lines as it comes, in whole lines: (status,
    stderr). Memory holds a piece of the output, not all of it."""
    try:
        proc = subprocess.Popen(cmd, stdin=subprocess.PIPE if pieces is not None else
                                subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, cwd=cwd if os.path.isdir(cwd) else None)
    except OSError as e:
        return 127, cannot_run(cmd, e)
    err = []
    threads = [threading.Thread(target=lambda: err.append(proc.stderr.read()))]
    if pieces is not None:
        def feed():
            try:
                for piece in pieces:
                    proc.stdin.write(piece)
            except BrokenPipeError:
                pass  # it stopped early; its status says why
            finally:
                try:
                    proc.stdin.close()
                except BrokenPipeError:
                    pass
        threads.append(threading.Thread(target=feed))
    for t in threads:
        t.start()
    rest = b""
    while True:
        chunk = proc.stdout.read(1 << 20)
        if not chunk:
            break
        chunk = rest + chunk
        cut = chunk.rfind(b"\n") + 1
        rest = chunk[cut:]
        if cut:
            on_lines(chunk[:cut])
    if rest:
        on_lines(rest)
    status = proc.wait()
    for t in threads:
        t.join()
    return status, err[0] if err else b""


# The tasks return a failure as a value, not an exception: a class of the
# driver's script is not the same class once it comes back from a worker.
def test_stage(cli, cwd, options, block, partitions):
    """Runs the test stage on one block: a dict with its records by partition,
    its stderr and status, the line ends of a cut block and whether it holds
    a zero byte (where its file's text ends), and the seconds spent cutting
    the records into partitions."""
    cmd = [cli, "filter", "--stage=test", "--input-number=%d" % block.number,
           "--block-offset=%d" % block.start] + options
    if block.form:
        cmd.append(block.form)
    data = None
    if block.end is not None:
        with open(os.path.join(cwd, block.path), "rb") as f:
            f.seek(block.start)
            data = f.read(block.end - block.start)
    # The records go into the partitions as they come, each partition's
    # compressed (hex compresses to well under half): what the workers hold
    # between the stages is what limits a job, more than their time.
    packers = [zlib.compressobj(1) for _ in range(partitions)]
    parts = [[] for _ in range(partitions)]
    spent = [0.0]

    def on_lines(text):
        t = time.monotonic()
        groups = [[] for _ in range(partitions)]
        for line in text.splitlines(keepends=True):
            groups[zlib.crc32(line.split(b"\t", 4)[3]) % partitions].append(line)
        for p, group in enumerate(groups):
            if group:
                parts[p].append(packers[p].compress(b"".join(group)))
        spent[0] += time.monotonic() - t

    status, err = run_cli_lines(cmd + ["--", block.path if data is None else "-"], cwd,
                                None if data is None else [data], on_lines)
    result = {"status": status, "err": err, "split": spent[0],
              "lines": data.count(b"\n") if data is not None else 0,
              "ended": data is not None and b"\0" in data}
    t = time.monotonic()
    result["parts"] = [b"".join(p) + packer.flush() for p, packer in zip(parts, packers)] \
        if status == 0 else [b""] * partitions
    result["split"] += time.monotonic() - t
    return result


def unpacked(pieces):
    """The records of compressed pieces, a piece at a time."""
    for piece in pieces:
        if piece:
            yield zlib.decompress(piece)


def collect(*pieces):
    """One partition's records from every block (compressed), gathered on one
    worker."""
    return pieces


def split_by_block(out, blocks):
    """The survivors of a dedup stage (in position order) by block: a dict of
    the block's index to its run of records. Each run is found by a binary
    search over the line starts, not a walk over the lines."""
    index = {(b.number, b.start): i for i, b in enumerate(blocks)}
    runs = {}
    pos, n = 0, len(out)

    def block_at(at):
        first = out.index(b"\t", at)
        return int(out[at:first]), int(out[first + 1:out.index(b"\t", first + 1)])

    while pos < n:
        key = block_at(pos)
        lo, hi = pos, n  # the line at lo is of the block; hi starts another or ends
        while True:
            s = out.find(b"\n", (lo + hi) // 2, hi) + 1
            if s == 0 or s >= hi:
                s = out.find(b"\n", lo, hi) + 1
                if s == 0 or s >= hi:
                    break
            if block_at(s) == key:
                lo = s
            else:
                hi = s
        runs[index[key]] = out[pos:hi]
        pos = hi
    return runs


def dedup_stage(cli, cwd, collected, blocks):
    """The first of each key among one partition's records, in position order,
    cut into the runs of each block."""
    out = []
    status, err = run_cli_lines([cli, "filter", "--stage=dedup"], cwd, unpacked(collected),
                                out.append)
    if status != 0:
        return status, err, {}
    out = b"".join(out)
    return status, err, {i: zlib.compress(run, 1) for i, run in split_by_block(out, blocks).items()}


def block_run(deduped, index):
    """One block's survivors in one partition."""
    return deduped[2].get(index, b"")


def merge_block(cli, cwd, end_option, *runs):
    """The names of one block in input order: the block's survivors from every
    partition (their keys differ) put in position order by the dedup stage."""
    names = []
    status, err = run_cli_lines([cli, "filter", "--stage=dedup", "--names"] + end_option, cwd,
                                unpacked(runs), names.append)
    return status, err, b"".join(names)


# A warning of a cut block names standard input, and counts lines from the
# block's start: it is told as one run over the whole file tells it.
INPUT_WARNING = re.compile(rb"^velkarn-cli: standard input: (.*)$")
LINE_NUMBER = re.compile(rb"on line (\d+)")


def block_warnings(blocks, results):
    """The blocks' warnings as one run prints them: each once, in order; those
    of a cut file's reading naming the file, once a file and kind, their
    line numbers counted from the file's start."""
    warnings, told = [], set()
    lines_before = {}
    for block, r in zip(blocks, results):
        before = lines_before.get(block.number, 0)
        lines_before[block.number] = before + r["lines"]
        for line in r["err"].splitlines(keepends=True):
            match = INPUT_WARNING.match(line.rstrip(b"\n")) if block.end is not None else None
            if match:
                message = LINE_NUMBER.sub(
                    lambda m: b"on line %d" % (int(m.group(1)) + before), match.group(1))
                kind = (block.number, re.sub(rb"\d+", b"", message))
                if kind in told:
                    continue
                told.add(kind)
                line = b"velkarn-cli: %s: %s\n" % (os.fsencode(block.path), message)
            if line not in warnings:
                warnings.append(line)
    return warnings


def run_job(client, cli, options, operands, block_size, partitions, timings):
    cwd = os.getcwd()
    t0 = time.monotonic()

    def detect(paths):
        return client.submit(detect_forms, cli, cwd, options, paths, pure=False).result()

    blocks = plan_blocks(operands, options, block_size, detect)
    t1 = time.monotonic()
    tests = [client.submit(test_stage, cli, cwd, options, b, partitions, pure=False)
             for b in blocks]
    # Every block must pass before any name is printed: a failed block stops
    # the job with velkarn-cli's message and status.
    results = []
    for fut in tests:
        r = client.submit(lambda r: {k: v for k, v in r.items() if k != "parts"}, fut,
                          pure=False).result()
        if r["status"] != 0:
            client.cancel(tests)
            raise StageFailed(r["status"], r["err"])
        results.append(r)
    warnings = block_warnings(blocks, results)
    # Without -z an input's text ends at its first zero byte: the blocks of a
    # cut file after the one that holds it give no names.
    kept, ended = [], set()
    for i, (block, r) in enumerate(zip(blocks, results)):
        if block.number not in ended:
            kept.append(i)
        if r["ended"]:
            ended.add(block.number)
    t2 = time.monotonic()
    parts = [client.submit(operator.getitem, tests[i], "parts", pure=False) for i in kept]
    del tests
    collected = []
    for p in range(partitions):
        pieces = [client.submit(operator.getitem, part, p, pure=False) for part in parts]
        collected.append(client.submit(collect, *pieces, pure=False))
    del parts, pieces
    distributed.wait(collected)
    t3 = time.monotonic()
    deduped = [client.submit(dedup_stage, cli, cwd, c, blocks, pure=False) for c in collected]
    del collected
    for fut in deduped:
        status, err = client.submit(operator.getitem, fut, slice(0, 2), pure=False).result()
        if status != 0:
            raise StageFailed(status, err)
    t4 = time.monotonic()
    for w in warnings:
        sys.stderr.buffer.write(w)
    sys.stderr.flush()
    zero = "-z" in options or has_option(options, "--zero-terminated")
    merges = []
    for i in kept:
        runs = [client.submit(block_run, d, i, pure=False) for d in deduped]
        merges.append(client.submit(merge_block, cli, cwd, ["-z"] if zero else [], *runs,
                                    pure=False))
    del deduped, runs
    out = sys.stdout.buffer
    for fut in merges:
        status, err, names = fut.result()
        if status != 0:
            raise StageFailed(status, err)
        out.write(names)
        fut.release()
    out.flush()
    t5 = time.monotonic()
    if timings:
        split = sum(r["split"] for r in results)
        sys.stderr.write("%s: %d blocks, %d partitions; splitting %.2fs, test stage %.2fs "
                         "(of the workers' time %.2fs cutting records into partitions), "
                         "shuffle %.2fs, dedup %.2fs, merge and print %.2fs\n"
                         % (PROG, len(blocks), partitions, t1 - t0, t2 - t1, split, t3 - t2,
                            t4 - t3, t5 - t4))


def start_local_cluster(workers):
    """A cluster of worker processes on 127.0.0.1 for one job.

    A dask scheduler runs what any client that connects submits, and so do
    its workers and nannies; 127.0.0.1 keeps other machines out but not the
    other users of this one. So the cluster speaks only TLS, with a key and
    certificate made for it in memory: the scheduler, nannies and workers
    take only peers that hold them (this process and the workers it starts),
    and show their own."""
    import distributed
    return distributed.LocalCluster(
        n_workers=workers, threads_per_worker=1, processes=True,
        host="127.0.0.1", protocol="tls://", security=distributed.Security.temporary(),
        silence_logs=40,
        # Their web servers too: without an address they listen on every
        # interface, dashboard or not.
        dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0")


def is_loopback(host):
    if host == "localhost":
        return True
    try:
        return ipaddress.ip_address(host).is_loopback
    except ValueError:
        return False  # a name other than localhost may lead anywhere


def scheduler_security(address, ca_file, cert, key):
    """The security the client connects to the scheduler at address with.

    A tls:// scheduler is reached with the client's certificate and key, and
    must show a certificate of the CA (the files given, or dask's
    configuration where they are not). A scheduler without encryption is
    taken only on a loopback address: one that the user started on this
    machine."""
    from distributed.comm.addressing import parse_address, parse_host_port
    from distributed.security import Security
    given = {field: value for field, value in (("tls_ca_file", ca_file),
                                               ("tls_client_cert", cert),
                                               ("tls_client_key", key))
             if value is not None}
    try:
        scheme, location = parse_address(address)
        host = parse_host_port(location)[0] if scheme != "inproc" else ""
    except ValueError as e:
        raise UsageError("cannot read the scheduler address '%s': %s" % (address, e))
    if scheme not in TLS_SCHEMES:
        if not is_loopback(host):
            raise UsageError(
                "refusing %s: a scheduler without TLS runs the code of anyone who reaches it; "
                "start it and its workers with TLS and give its tls:// address with "
                "--tls-ca-file FILE --tls-cert FILE --tls-key FILE (see docs/cluster.md)"
                % address)
        if given:
            raise UsageError("the TLS files are for a tls:// scheduler address, not %s" % address)
        return Security()
    security = Security(require_encryption=True, **given)
    if not security.tls_ca_file or not security.tls_client_cert:
        raise UsageError(
            "a tls:// scheduler needs --tls-ca-file FILE and --tls-cert FILE (with --tls-key "
            "FILE unless the certificate file holds the key), or distributed.comm.tls.ca-file "
            "and distributed.comm.tls.client.cert in dask's configuration")
    try:
        security.get_connection_args("client")  # reads the files
    except (OSError, ValueError) as e:
        used = [name for name in (security.tls_ca_file, security.tls_client_cert,
                                  security.tls_client_key) if name]
        raise UsageError("cannot use the TLS files %s: %s" % (", ".join(used), e))
    return security


def parse_args(argv):
    parser = argparse.ArgumentParser(prog=PROG, add_help=True)
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--local", type=int, metavar="N",
                       help="start a local cluster of N worker processes on 127.0.0.1")
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="the address of a running dask scheduler (tls://host:8786)")
    # The client's side of TLS, as dask's own programs name the files.
    parser.add_argument("--tls-ca-file", metavar="FILE",
                        help="the CA certificate that the scheduler's certificate is signed by")
    parser.add_argument("--tls-cert", metavar="FILE",
                        help="the client's certificate, signed by the CA")
    parser.add_argument("--tls-key", metavar="FILE",
                        help="the client certificate's private key")
    parser.add_argument("--cli", default="velkarn-cli",
                        help="the velkarn-cli program the workers run (default: velkarn-cli)")
    parser.add_argument("--block-size", type=int, default=DEFAULT_BLOCK_SIZE, metavar="BYTES",
                        help="the bytes of a block of a large text or hosts file (default 64 MiB)")
    parser.add_argument("--partitions", type=int, default=0, metavar="P",
                        help="the partitions of the shuffle (default: twice the workers' threads)")
    parser.add_argument("--timings", action="store_true",
                        help="print the time of each stage on standard error")
    parser.add_argument("command", choices=["filter"])
    parser.add_argument("rest", nargs=argparse.REMAINDER)
    return parser.parse_args(argv)


def main(argv=None):
    args = parse_args(sys.argv[1:] if argv is None else argv)
    try:
        options, operands = split_filter_args(args.rest)
        if not operands:
            raise UsageError("name the input files")
        if args.block_size < 1:
            raise UsageError("--block-size must be at least 1")
        if args.local is not None and (args.tls_ca_file or args.tls_cert or args.tls_key):
            raise UsageError("the TLS files are for --scheduler: a --local cluster makes its own")
    except UsageError as e:
        sys.stderr.write("%s: %s\n" % (PROG, e))
        return 2
    cli = args.cli
    if os.sep in cli:
        cli = os.path.abspath(cli)

    global distributed
    import distributed  # only once the command line is sound
    security = None
    if args.scheduler is not None:
        try:
            security = scheduler_security(args.scheduler, args.tls_ca_file, args.tls_cert,
                                          args.tls_key)
        except UsageError as e:
            sys.stderr.write("%s: %s\n" % (PROG, e))
            return 2
    cluster = None
    try:
        if args.local is not None:
            cluster = start_local_cluster(args.local)
            client = distributed.Client(cluster)
        else:
            try:
                client = distributed.Client(args.scheduler, security=security)
            except OSError as e:
                sys.stderr.write("%s: cannot connect to the scheduler at %s: %s\n"
                                 % (PROG, args.scheduler, e))
                return 1
        with client:
            threads = sum(client.nthreads().values()) or 1
            partitions = args.partitions or 2 * threads
            run_job(client, cli, options, operands, args.block_size, partitions, args.timings)
    except StageFailed as e:
        sys.stdout.flush()
        sys.stderr.flush()
        sys.stderr.buffer.write(e.message)
        sys.stderr.buffer.flush()
        return e.status
    finally:
        if cluster is not None:
            cluster.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
