#!/usr/bin/python3
"""velkarn-cli filter as a Dask job that prints what one machine prints.

    velkarn_dask.py (--local N | --scheduler ADDRESS) [--cli PATH]
                    [--block-size BYTES] [--partitions P] [--timings]
                    filter [velkarn-cli filter options] FILE...

The inputs are cut into blocks (whole files; with --text, large plain files at
line boundaries; gzip files whole). Each block goes through
`velkarn-cli filter --stage=test` on a worker; the records are shuffled by a
hash of their folded name so that the duplicates of a name meet in one
partition, where `velkarn-cli filter --stage=dedup` keeps the first of each.
The partitions' survivors, each in position order, are merged here and their
names printed in input order. See docs/cluster.md.
"""

import argparse
import heapq
import operator
import os
import subprocess
import sys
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


class UsageError(Exception):
    pass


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


def plan_blocks(operands, options, block_size):
    """(input number, offset, end or None, path) for each block, in input order.

    A plain file is cut only when every input is read as text (--text): a
    block from the middle of a file cannot tell a zone or hosts file by its
    first lines, nor UTF-16 by its byte-order mark. Names apart by zero bytes
    (-z) are not cut at line ends, so those files go whole too, and so is a
    CSV column (--column): a block past the first would lack the header row,
    and a quoted cell may hold a line end.
    """
    cut = has_option(options, "--text") and "-z" not in options and \
        not has_option(options, "--zero-terminated") and \
        not has_option(options, "--column")
    blocks = []
    for number, path in enumerate(operands):
        if path == "-":
            raise UsageError("standard input cannot be shipped to the workers; name a file")
        try:
            size = os.path.getsize(path)
            with open(path, "rb") as f:
                head = f.read(2)
        except OSError:
            size, head = 0, b""  # velkarn-cli says what is wrong with it
        whole = (not cut or size <= block_size or head == b"\x1f\x8b"
                 or head in (b"\xff\xfe", b"\xfe\xff"))
        if whole:
            blocks.append((number, 0, None, path))
        else:
            for start, end in line_blocks(path, size, block_size):
                blocks.append((number, start, end, path))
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
        # As a shell says it: the worker has no such program.
        return 127, b"", ("%s: cannot run '%s' on a worker: %s\n"
                          % (PROG, cmd[0], e.strerror)).encode()
    return proc.returncode, proc.stdout, proc.stderr


# The tasks return a failure as a value, not an exception: a class of the
# driver's script is not the same class once it comes back from a worker.
def test_stage(cli, cwd, options, block, partitions):
    """Runs the test stage on one block: (records by partition, stderr, status)."""
    number, start, end, path = block
    cmd = [cli, "filter", "--stage=test", "--input-number=%d" % number,
           "--block-offset=%d" % start] + options
    if end is None:
        status, out, err = run_cli(cmd + ["--", path], cwd)
    else:
        with open(os.path.join(cwd, path), "rb") as f:
            f.seek(start)
            data = f.read(end - start)
        status, out, err = run_cli(cmd + ["--", "-"], cwd, data)
    parts = [[] for _ in range(partitions)]
    if status == 0:
        for line in out.splitlines(keepends=True):
            key = line.split(b"\t", 4)[3]
            parts[partition_of(key, partitions)].append(line)
    return [b"".join(p) for p in parts], err, status


def dedup_stage(cli, cwd, pieces):
    """The first of each key among one partition's records, in position order."""
    return run_cli([cli, "filter", "--stage=dedup"], cwd, b"".join(pieces))


def record_position(line):
    a, b, c, _ = line.split(b"\t", 3)
    return (int(a), int(b), int(c))


def record_name(line):
    return bytes.fromhex(line.rstrip(b"\n").rsplit(b"\t", 1)[1].decode("ascii"))


def run_job(client, cli, options, operands, block_size, partitions, timings):
    cwd = os.getcwd()
    t0 = time.monotonic()
    blocks = plan_blocks(operands, options, block_size)
    tests = [client.submit(test_stage, cli, cwd, options, b, partitions, pure=False)
             for b in blocks]
    # Every block must pass before any name is printed: a failed block stops
    # the job with velkarn-cli's message and status.
    warnings = []
    for fut in tests:
        _, err, status = fut.result()
        if status != 0:
            client.cancel(tests)
            raise StageFailed(status, err)
        if err and err not in warnings:
            warnings.append(err)
    t1 = time.monotonic()
    parts = [client.submit(operator.getitem, t, 0, pure=False) for t in tests]
    deduped = []
    for p in range(partitions):
        pieces = [client.submit(operator.getitem, part, p, pure=False) for part in parts]
        deduped.append(client.submit(dedup_stage, cli, cwd, pieces, pure=False))
    results = []
    for status, out, err in client.gather(deduped):
        if status != 0:
            raise StageFailed(status, err)
        results.append(out)
    t2 = time.monotonic()
    for w in warnings:
        sys.stderr.buffer.write(w)
    sys.stderr.flush()
    end = b"\0" if ("-z" in options or has_option(options, "--zero-terminated")) else b"\n"
    out = sys.stdout.buffer
    merged = heapq.merge(*[r.splitlines(keepends=True) for r in results], key=record_position)
    buf = []
    for line in merged:
        buf.append(record_name(line))
        buf.append(end)
        if len(buf) >= 65536:
            out.write(b"".join(buf))
            buf.clear()
    out.write(b"".join(buf))
    out.flush()
    t3 = time.monotonic()
    if timings:
        sys.stderr.write("%s: %d blocks, %d partitions; test stage %.2fs, shuffle and dedup "
                         "stage %.2fs, merge and print %.2fs\n"
                         % (PROG, len(blocks), partitions, t1 - t0, t2 - t1, t3 - t2))


def parse_args(argv):
    parser = argparse.ArgumentParser(prog=PROG, add_help=True)
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--local", type=int, metavar="N",
                       help="start a local cluster of N worker processes on 127.0.0.1")
    where.add_argument("--scheduler", metavar="ADDRESS",
                       help="the address of a running dask scheduler (tcp://host:8786)")
    parser.add_argument("--cli", default="velkarn-cli",
                        help="the velkarn-cli program the workers run (default: velkarn-cli)")
    parser.add_argument("--block-size", type=int, default=DEFAULT_BLOCK_SIZE, metavar="BYTES",
                        help="the bytes of a block of a large text file (default 64 MiB)")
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
    except UsageError as e:
        sys.stderr.write("%s: %s\n" % (PROG, e))
        return 2
    cli = args.cli
    if os.sep in cli:
        cli = os.path.abspath(cli)

    import distributed  # only once the command line is sound
    cluster = None
    try:
        if args.local is not None:
            cluster = distributed.LocalCluster(
                n_workers=args.local, threads_per_worker=1, processes=True,
                host="127.0.0.1", silence_logs=40,
                # Their web servers too: without an address they listen on
                # every interface, dashboard or not.
                dashboard_address="127.0.0.1:0", worker_dashboard_address="127.0.0.1:0")
            client = distributed.Client(cluster)
        else:
            client = distributed.Client(args.scheduler)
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
