#!/usr/bin/env python3
"""The binding's speed, measured with timeit beside the calls it wraps.

    python3 bench.py [--cpp-bench PELLAR_BENCH] [--repeat N]

- VerifyForPolicy of a 100-vote certificate (keys from seeds, signed through the binding), on
  the calling thread: QuorumCert.verify_for_policy as a caller uses it (the certificate goes to
  the library as a new qor_cert each call), and qor_cert_verify_for_policy called through ctypes
  on a certificate handle made once, the floor under the binding.
- The per-call overhead of the cheapest operation, two_thirds_stake_floor: the binding's
  function, the bare ctypes call, and an empty Python function for scale.
- With --cpp-bench (pellar_bench, the Google Benchmark program), the C++ twins in the same run:
  BM_Cpp/VerifyForPolicy/100 and BM_Cpp/TwoThirdsStakeFloor, and the ratios. For a fair ratio,
  build pellar_bench and the libqor_capi.so this package loads with the same flags and blst.

Each figure is the median over --repeat timings of timeit's autorange loop.
"""

from __future__ import annotations

import argparse
import json
import statistics
import subprocess
import timeit
from typing import Any, Callable

import qor
from qor import _capi
from tests.committee import Committee


def per_call(fn: Callable[[], object], repeat: int) -> float:
    """The median time of one call of `fn`, in seconds."""
    timer = timeit.Timer(fn)
    number, _ = timer.autorange()
    return float(statistics.median(t / number for t in timer.repeat(repeat, number)))


def cpp(bench: str, name: str, repeat: int) -> float:
    """The median real time of the Google Benchmark `name`, in seconds."""
    done = subprocess.run([bench, "--benchmark_filter=^%s$" % name, "--benchmark_format=json",
                           "--benchmark_repetitions=%d" % repeat], capture_output=True, text=True,
                          check=True)
    runs = [b for b in json.loads(done.stdout)["benchmarks"] if b.get("run_type") == "iteration"]
    if not runs:
        raise SystemExit("bench.py: %s has no benchmark %s" % (bench, name))
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    return float(statistics.median(b["real_time"] * scale[b["time_unit"]] for b in runs))


def show(name: str, seconds: float, base: float | None = None, base_name: str = "") -> None:
    ratio = "" if base is None else "  %.3fx %s" % (seconds / base, base_name)
    unit, scale = ("us", 1e6) if seconds < 1e-3 else ("ms", 1e3)
    print("%-44s %12.3f %s%s" % (name, seconds * scale, unit, ratio))


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cpp-bench", help="pellar_bench, to time the C++ calls in this run")
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()

    committee = Committee.of(100)
    cert = committee.cert(100)
    policy: dict[str, Any] = dict(epoch_height=0, required_threshold=67, accepted_tier=qor.Finality.VESK)
    lib = _capi.lib
    print("qor %s, %s" % (qor.library_version(), lib._name))

    with committee.key_table() as table, qor.chain._cert_handle(cert) as handle, \
            table._handle as table_ptr:
        def raw_verify() -> None:
            if lib.qor_cert_verify_for_policy(handle, table_ptr, 0, 67, 2, None, None) != 0:
                raise AssertionError("the certificate does not verify")

        cert.verify_for_policy(table, **policy)
        binding_verify = per_call(lambda: cert.verify_for_policy(table, **policy), args.repeat)
        raw = per_call(raw_verify, args.repeat)

    floor = per_call(lambda: qor.two_thirds_stake_floor(1 << 62), args.repeat)
    raw_floor = per_call(lambda: lib.qor_two_thirds_stake_floor(1 << 62), args.repeat)
    empty = per_call(lambda: None, args.repeat)

    print("VerifyForPolicy, 100 votes, one thread")
    show("  qor.QuorumCert.verify_for_policy", binding_verify, raw, "of ctypes")
    show("  qor_cert_verify_for_policy via ctypes", raw)
    cpp_verify = cpp_floor = None
    if args.cpp_bench:
        cpp_verify = cpp(args.cpp_bench, "BM_Cpp/VerifyForPolicy/100", args.repeat)
        show("  C++ BM_Cpp/VerifyForPolicy/100", cpp_verify)
        show("  binding against C++", binding_verify, cpp_verify, "of C++")
    print("two_thirds_stake_floor")
    show("  qor.two_thirds_stake_floor", floor)
    show("  qor_two_thirds_stake_floor via ctypes", raw_floor)
    show("  an empty Python lambda", empty)
    if args.cpp_bench:
        cpp_floor = cpp(args.cpp_bench, "BM_Cpp/TwoThirdsStakeFloor", args.repeat)
        show("  C++ BM_Cpp/TwoThirdsStakeFloor", cpp_floor)
        show("  binding overhead per call", floor - cpp_floor)


if __name__ == "__main__":
    main()
