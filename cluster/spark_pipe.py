"""Spark's RDD operations that the recipe of docs/cluster.md uses, on one
machine, so that the recipe's commands are run exactly as pipe() runs them
without Spark: each partition's elements, one a line, on the standard input of
one process of the command (split as a shell splits words, no shell run, only
the variables of env), its standard output's lines the partition's elements.

Only what the recipe needs: parallelize, pipe, keyBy, partitionBy, values,
map, sortByKey and toLocalIterator. A shuffle (partitionBy, sortByKey) hands
each partition's elements in an order of its own, as Spark's gives no order
within a partition.
"""

import random
import shlex
import subprocess
import threading


class PipeFailed(Exception):
    """A command of pipe(checkCode=True) ended with another status than 0."""

    def __init__(self, command, status):
        super().__init__("pipe command %r exited with status %d" % (command, status))
        self.status = status


class Context:
    def __init__(self, seed=1):
        self.random = random.Random(seed)
        self.log = []  # what the commands wrote on standard error: an executor's log

    def parallelize(self, elements, slices):
        elements = list(elements)
        # Spark's slices: element i of n goes to slice i * slices // n.
        parts = [[] for _ in range(slices)]
        for i, e in enumerate(elements):
            parts[i * slices // len(elements)].append(e)
        return Rdd(self, parts)


class Rdd:
    def __init__(self, sc, partitions):
        self.sc = sc
        self.partitions = partitions

    def pipe(self, command, env=None, checkCode=False):
        return Rdd(self.sc, [self._pipe_one(part, command, env or {}, checkCode)
                             for part in self.partitions])

    def _pipe_one(self, elements, command, env, check):
        proc = subprocess.Popen(shlex.split(command), env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        err = []
        reader = threading.Thread(target=lambda: err.append(proc.stderr.read()))
        reader.start()

        def feed():
            try:
                for e in elements:
                    proc.stdin.write((str(e).rstrip("\n") + "\n").encode("utf-8"))
            except BrokenPipeError:
                pass
            finally:
                try:
                    proc.stdin.close()
                except BrokenPipeError:
                    pass

        writer = threading.Thread(target=feed)
        writer.start()
        lines = [line.rstrip(b"\n").decode("utf-8") for line in proc.stdout]
        writer.join()
        reader.join()
        proc.stdout.close()
        proc.stderr.close()
        self.sc.log.append(err[0])
        status = proc.wait()
        if check and status != 0:
            raise PipeFailed(command, status)
        return lines

    def map(self, f):
        return Rdd(self.sc, [[f(e) for e in part] for part in self.partitions])

    def keyBy(self, f):
        return self.map(lambda e: (f(e), e))

    def values(self):
        return self.map(lambda kv: kv[1])

    def partitionBy(self, n, partitionFunc):
        parts = [[] for _ in range(n)]
        for part in self.partitions:
            for k, v in part:
                parts[partitionFunc(k) % n].append((k, v))
        for part in parts:
            self.sc.random.shuffle(part)
        return Rdd(self.sc, parts)

    def sortByKey(self):
        # Range partitions in key order, each sorted.
        every = sorted((kv for part in self.partitions for kv in part), key=lambda kv: kv[0])
        n = max(1, len(self.partitions))
        return Rdd(self.sc, [every[i * len(every) // n:(i + 1) * len(every) // n]
                             for i in range(n)])

    def toLocalIterator(self):
        for part in self.partitions:
            yield from part
