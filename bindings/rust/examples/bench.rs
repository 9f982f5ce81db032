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
const CPP_BENCHMARK: &str = "BM_Cpp/VerifyForPolicy/100";

/// The mean nanoseconds of one call of `f`, over calls that take at least `ROUND_TIME`.
fn nanos_per_call(mut f: impl FnMut()) -> f64 {
    f();
    let mut calls: u64 = 1;
    loop {
        let start = Instant::now();
        for _ in 0..calls {
            f();
        }
        let elapsed = start.elapsed();
        if elapsed >= ROUND_TIME {
            return elapsed.as_nanos() as f64 / calls as f64;
        }
        // Aim just past the round time, at least doubling.
        let per_call = elapsed.as_nanos().max(1) as f64 / calls as f64;
        let wanted = (ROUND_TIME.as_nanos() as f64 * 1.1 / per_call) as u64;
        calls = wanted.max(calls * 2);
    }
}

/// The real time per iteration (ns) of `benchmark` in one run of the Google Benchmark program.
fn cpp_nanos_per_call(program: &str, benchmark: &str) -> Result<f64, String> {
    let output = Command::new(program)
        .arg(format!("--benchmark_filter=^{}$", benchmark))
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
    let row = stdout
        .lines()
        .find(|line| line.starts_with(&format!("\"{}\",", benchmark)))
        .ok_or_else(|| format!("{} printed no row for {}:\n{}", program, benchmark, stdout))?;
    let fields: Vec<&str> = row.split(',').collect();
    let time: f64 = fields
        .get(2)
        .and_then(|t| t.parse().ok())
        .ok_or("no real_time")?;
    let scale = match fields.get(4).copied() {
        Some("ns") => 1.0,
        Some("us") => 1e3,
        Some("ms") => 1e6,
        Some("s") => 1e9,
        other => return Err(format!("unknown time unit {:?}", other)),
    };
    Ok(time * scale)
}

fn median(mut samples: Vec<f64>) -> f64 {
    samples.sort_by(|a, b| a.partial_cmp(b).expect("no NaN"));
    samples[samples.len() / 2]
}

fn main() {
    let committee = common::Committee::new(100);
    let table = committee.table();
    let cert = committee.cert(100, 67);
    let verify = || {
        cert.verify_for_policy(&table, 0, 67, tier::VESK, None)
            .expect("a certificate that verifies")
    };
    verify();

    let cpp = std::env::var("PELLAR_BENCH").ok();
    let (mut rust_rounds, mut cpp_rounds) = (Vec::new(), Vec::new());
    for _ in 0..ROUNDS {
        rust_rounds.push(nanos_per_call(verify));
        if let Some(program) = &cpp {
            cpp_rounds.push(
                cpp_nanos_per_call(program, CPP_BENCHMARK).unwrap_or_else(|e| {
                    eprintln!("bench: {}", e);
                    std::process::exit(1)
                }),
            );
        }
    }
    let rust = median(rust_rounds);
    println!(
        "Rust verify_for_policy, 100 votes, 1 thread: {:10.1} us per call",
        rust / 1e3
    );
    if !cpp_rounds.is_empty() {
        let cpp = median(cpp_rounds);
        println!("C++  {:<38} {:10.1} us per call", CPP_BENCHMARK, cpp / 1e3);
        println!("Rust / C++: {:.3}", rust / cpp);
    }

    // The cheapest operation: each call depends on the last, so none can be skipped or merged.
    let mut total = 3u64;
    let floor = median(
        (0..ROUNDS)
            .map(|_| {
                nanos_per_call(|| {
                    total = qor::two_thirds_stake_floor(total) ^ 0x9e37_79b9_7f4a_7c15
                })
            })
            .collect(),
    );
    println!(
        "Rust two_thirds_stake_floor: {:.2} ns per call (chain ends at {})",
        floor, total
    );
}
