"""One load of a point file by a reference reader, in a fresh process, timed around the
load call alone. Prints one JSON object shaped like bench_load_probe's.

Usage: load_reference.py numpy|pandas FILE
       load_reference.py numpy-columns FILE COLUMN...   (a header line skipped; columns from 0)
"""
import json
import sys
import time


def status_kib(field):
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


def main():
    reader, path = sys.argv[1], sys.argv[2]
    # Imported before the memory reading, so that only the load itself counts.
    if reader == "numpy":
        import numpy

        def load():
            return numpy.loadtxt(path, delimiter=",")

        def size_of(table):
            return table.nbytes
    elif reader == "numpy-columns":
        import numpy

        # A file with a header: the columns named by the further arguments' numbers.
        columns = tuple(int(column) for column in sys.argv[3:])

        def load():
            return numpy.loadtxt(path, delimiter=",", skiprows=1, usecols=columns)

        def size_of(table):
            return table.nbytes
    elif reader == "pandas":
        import pandas

        def load():
            return pandas.read_csv(path, header=None)

        def size_of(table):
            return int(table.memory_usage(deep=True).sum())
    else:
        sys.exit("unknown reader " + reader)

    rss_before = status_kib("VmRSS")
    cpu_start = time.process_time()
    start = time.perf_counter()
    table = load()
    seconds = time.perf_counter() - start
    cpu_seconds = time.process_time() - cpu_start
    hwm_after = status_kib("VmHWM")
    print(json.dumps({"loader": reader, "rows": len(table), "seconds": seconds,
                      "cpu_seconds": cpu_seconds, "table_bytes": size_of(table),
                      "rss_before_kib": rss_before, "hwm_after_kib": hwm_after}))


if __name__ == "__main__":
    main()
