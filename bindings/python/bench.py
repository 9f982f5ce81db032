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

Each figure is the median of --repeat samples (a timeit loop as long as its autorange chose; one
run of the C++ benchmark), the samples of the figures compared taken in turns.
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


UNITS = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def sampler(fn: Callable[[], object]) -> Callable[[], float]:
    """A function that times a loop of `fn` (as long as timeit's autorange chose) and returns
    the time of one call, in seconds."""
    timer = timeit.Timer(fn)
    number, _ = timer.autorange()
    return lambda: timer.timeit(number) / number


def cpp_sampler(bench: str, name: str) -> Callable[[], float]:
    """A function that runs the Google Benchmark `name` of `bench` once and returns its real
    time per iteration, in seconds."""
    def sample() -> float:
        done = subprocess.run([bench, "--benchmark_filter=^%s$" % name,
                               "--benchmark_format=json"], capture_output=True, text=True,
                              check=True)
        runs = json.loads(done.stdout)["benchmarks"]
        if not runs:
            raise SystemExit("bench.py: %s has no benchmark %s" % (bench, name))
        return float(runs[0]["real_time"]) * UNITS[runs[0]["time_unit"]]

    sample()
    return sample


def medians(samplers: dict[str, Callable[[], float]], repeat: int) -> dict[str, float]:
    """The median of `repeat` samples of each, taken in turns so that the load of a busy machine
    falls on all of them alike."""
    samples: dict[str, list[float]] = {name: [] for name in samplers}
    for _ in range(repeat):
        for name, sample in samplers.items():
            samples[name].append(sample())
    return {name: float(statistics.median(times)) for name, times in samples.items()}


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
    cert = committee.cert(100, tier=qor.Finality.ORRIN)  # as the C++ benchmark judges
    policy: dict[str, Any] = dict(epoch_height=0, required_threshold=100,
                                  accepted_tier=qor.Finality.ORRIN)
    lib = _capi.lib
    print("qor %s, %s" % (qor.library_version(), lib._name))

    with committee.key_table() as table, qor.chain._cert_handle(cert) as handle, \
            table._handle as table_ptr:
        def raw_verify() -> None:
            if lib.qor_cert_verify_for_policy(handle, table_ptr, 0, 100, 3, None, None) != 0:
                raise AssertionError("the certificate does not verify")

        cert.verify_for_policy(table, **policy)
        samplers = {"binding": sampler(lambda: cert.verify_for_policy(table, **policy)),
                    "ctypes": sampler(raw_verify)}
        if args.cpp_bench:
            samplers["cpp"] = cpp_sampler(args.cpp_bench, "BM_Cpp/VerifyForPolicy/100")
        verify = medians(samplers, args.repeat)

    samplers = {"binding": sampler(lambda: qor.two_thirds_stake_floor(1 << 62)),
                "ctypes": sampler(lambda: lib.qor_two_thirds_stake_floor(1 << 62)),
                "empty": sampler(lambda: None)}
    if args.cpp_bench:
        samplers["cpp"] = cpp_sampler(args.cpp_bench, "BM_Cpp/TwoThirdsStakeFloor")
    floor = medians(samplers, args.repeat)

    print("VerifyForPolicy, 100 votes, one thread")
    show("  qor.QuorumCert.verify_for_policy", verify["binding"], verify["ctypes"], "of ctypes")
    show("  qor_cert_verify_for_policy via ctypes", verify["ctypes"])
    if "cpp" in verify:
        show("  C++ BM_Cpp/VerifyForPolicy/100", verify["cpp"])
        show("  the binding against C++", verify["binding"], verify["cpp"], "of C++")
    print("two_thirds_stake_floor")
    show("  qor.two_thirds_stake_floor", floor["binding"])
    show("  qor_two_thirds_stake_floor via ctypes", floor["ctypes"])
    show("  an empty Python lambda", floor["empty"])
    if "cpp" in floor:
        show("  C++ BM_Cpp/TwoThirdsStakeFloor", floor["cpp"])
        show("  the binding's overhead per call", floor["binding"] - floor["cpp"])


if __name__ == "__main__":
    main()
