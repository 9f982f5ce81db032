//! The binding's speed: VerifyForPolicy of a 100-vote certificate on one thread, beside the C++
//! call, and the cost of one call of the cheapest operation.
//!
//!     cargo run --release --example bench
//!     PELLAR_BENCH=../../build/release/bench/pellar_bench cargo run --release --example bench
//!
//! With PELLAR_BENCH, each round times the Rust call and then runs the C++ benchmark
//! BM_Cpp/VerifyForPolicy/100 (Google Benchmark) for as long; each side's figure is the median
//! of its rounds, so both meet the same state of the machine.

#[path = "../tests/common/mod.rs"]
mod common;

use std::process::Command;
use std::time::{Duration, Instant};

use qor::tier;

const ROUNDS: usize = 5;
const ROUND_TIME: Duration = Duration::from_secs(1);
/// The C++ call, and the same call through the C interface from C++.
const CPP_BENCHMARKS: [&str; 2] = ["BM_Cpp/VerifyForPolicy/100", "BM_CApi/VerifyForPolicy/100"];

/// Nanoseconds this thread has run on a processor, from the scheduler's own count: on a machine
/// that others share, the time a call costs rather than the time it waited.
fn thread_cpu_nanos() -> u64 {
    std::fs::read_to_string("/proc/thread-self/schedstat")
        .ok()
        .and_then(|s| s.split_whitespace().next()?.parse().ok())
        .unwrap_or(0)
}

/// One round: the mean wall-clock and processor nanoseconds of one call of `f`, over calls that
/// take at least `ROUND_TIME`.
fn time_per_call(mut f: impl FnMut()) -> Timing {
    f();
    let mut calls: u64 = 1;
    loop {
        let (start, cpu_start) = (Instant::now(), thread_cpu_nanos());
        for _ in 0..calls {
            f();
        }
        let (elapsed, cpu) = (start.elapsed(), thread_cpu_nanos() - cpu_start);
        if elapsed >= ROUND_TIME {
            let per_call = |nanos: f64| nanos / calls as f64;
            return Timing {
                real: per_call(elapsed.as_nanos() as f64),
                cpu: per_call(cpu as f64),
            };
        }
        // Aim just past the round time, at least doubling.
        let per_call = elapsed.as_nanos().max(1) as f64 / calls as f64;
        let wanted = (ROUND_TIME.as_nanos() as f64 * 1.1 / per_call) as u64;
        calls = wanted.max(calls * 2);
    }
}

/// Nanoseconds per call, wall-clock and on a processor.
#[derive(Clone, Copy)]
struct Timing {
    real: f64,
    cpu: f64,
}

/// One run of the Google Benchmark program: the real and CPU time per iteration of each of
/// `CPP_BENCHMARKS`.
fn cpp_time_per_call(program: &str) -> Result<[Timing; 2], String> {
    let output = Command::new(program)
        .arg(format!(
            "--benchmark_filter=^({})$",
            CPP_BENCHMARKS.join("|")
        ))
        .arg("--benchmark_format=csv")
        .arg(format!("--benchmark_min_time={}", ROUND_TIME.as_secs_f64()))
        .output()
        .map_err(|e| format!("run {}: {}", program, e))?;
    if !output.status.success() {
        return Err(format!(
            "{} failed: {}",
            program,
            String::from_utf8_lossy(&output.stderr)
        ));
    }
    // name,iterations,real_time,cpu_time,time_unit,...
    let stdout = String::from_utf8_lossy(&output.stdout);
    let timing = |benchmark: &str| {
        let row = stdout
            .lines()
            .find(|line| line.starts_with(&format!("\"{}\",", benchmark)))
            .ok_or_else(|| format!("{} printed no row for {}:\n{}", program, benchmark, stdout))?;
        let fields: Vec<&str> = row.split(',').collect();
        let number = |i: usize| {
            fields
                .get(i)
                .and_then(|t| t.parse::<f64>().ok())
                .ok_or("a bad row")
        };
        let scale = match fields.get(4).copied() {
            Some("ns") => 1.0,
            Some("us") => 1e3,
            Some("ms") => 1e6,
            Some("s") => 1e9,
            other => return Err(format!("unknown time unit {:?}", other)),
        };
        Ok(Timing {
            real: number(2)? * scale,
            cpu: number(3)? * scale,
        })
    };
    Ok([timing(CPP_BENCHMARKS[0])?, timing(CPP_BENCHMARKS[1])?])
}

/// The median of the rounds, each clock on its own.
fn median(rounds: &[Timing]) -> Timing {
    let middle = |clock: fn(&Timing) -> f64| {
        let mut v: Vec<f64> = rounds.iter().map(clock).collect();
        v.sort_by(|a, b| a.partial_cmp(b).expect("no NaN"));
        v[v.len() / 2]
    };
    Timing {
        real: middle(|t| t.real),
        cpu: middle(|t| t.cpu),
    }
}

fn main() {
    let committee = common::Committee::new(100);
    let table = committee.table();
    let cert = committee.cert(100, 67);
    let verify = || {
        cert.verify_for_policy(&table, 0, 67, tier::VESK, None)
            .expect("a certificate that verifies")
    };

    let cpp = std::env::var("PELLAR_BENCH").ok();
    let (mut rust_rounds, mut cpp_rounds) = (Vec::new(), Vec::new());
    for _ in 0..ROUNDS {
        rust_rounds.push(time_per_call(verify));
        if let Some(program) = &cpp {
            cpp_rounds.push(cpp_time_per_call(program).unwrap_or_else(|e| {
                eprintln!("bench: {}", e);
                std::process::exit(1)
            }));
        }
    }
    let line = |name: &str, t: Timing| {
        println!(
            "{:<36} {:9.1} us real {:9.1} us cpu per call",
            name,
            t.real / 1e3,
            t.cpu / 1e3
        )
    };
    let rust = median(&rust_rounds);
    line("Rust verify_for_policy, 100 votes", rust);
    if !cpp_rounds.is_empty() {
        for (i, name) in CPP_BENCHMARKS.iter().enumerate() {
            let timing = median(&cpp_rounds.iter().map(|r| r[i]).collect::<Vec<_>>());
            line(name, timing);
            println!(
                "  Rust / this: {:.3} real, {:.3} cpu",
                rust.real / timing.real,
                rust.cpu / timing.cpu
            );
        }
    }

    // The cheapest operation: each call depends on the last, so none can be skipped or merged.
    let mut total = 3u64;
    let rounds: Vec<Timing> = (0..ROUNDS)
        .map(|_| {
            time_per_call(|| total = qor::two_thirds_stake_floor(total) ^ 0x9e37_79b9_7f4a_7c15)
        })
        .collect();
    let floor = median(&rounds);
    println!(
        "Rust two_thirds_stake_floor: {:.2} ns real, {:.2} ns cpu per call (chain ends at {})",
        floor.real, floor.cpu, total
    );
}
