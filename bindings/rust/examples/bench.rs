//! The binding's speed, each call beside its twins in the same run: VerifyForPolicy of a 100-vote
//! certificate on one thread, the vote message, and the cheapest call (two_thirds_stake_floor),
//! whose time is the cost of crossing from Rust into the library.
//!
//!     cargo run --release --example bench
//!     PELLAR_BENCH=../../build/release/bench/pellar_bench cargo run --release --example bench
//!
//! With PELLAR_BENCH, each round times the Rust calls and then runs their C++ twins (BM_Cpp/...)
//! and the same calls made from C++ through the C interface (BM_CApi/...) in Google Benchmark;
//! each figure is the median of its rounds, so every side meets the same state of the machine.
//! Times are wall-clock and on a processor: on a shared machine the second is the steadier.

#[path = "../tests/common/mod.rs"]
mod common;

use std::process::Command;
use std::time::{Duration, Instant};

use qor::{Policy, Tier};

const ROUNDS: usize = 5;
const ROUND_TIME: Duration = Duration::from_millis(500);

/// Each call timed: its name, and its twins in C++ and from C++ through the C interface.
const CALLS: [(&str, &str, &str); 3] = [
    (
        "verify_for_policy, 100 votes",
        "BM_Cpp/VerifyForPolicy/100",
        "BM_CApi/VerifyForPolicy/100",
    ),
    ("vote_message", "BM_Cpp/VoteMessage", "BM_CApi/VoteMessage"),
    (
        "two_thirds_stake_floor",
        "BM_Cpp/TwoThirdsStakeFloor",
        "BM_CApi/TwoThirdsStakeFloor",
    ),
];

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

/// One run of the Google Benchmark program: the real and CPU time per iteration of each twin,
/// C++ and C interface, of each of `CALLS`.
fn cpp_time_per_call(program: &str) -> Result<Vec<[Timing; 2]>, String> {
    let names: Vec<&str> = CALLS.iter().flat_map(|&(_, cpp, c)| [cpp, c]).collect();
    let output = Command::new(program)
        .arg(format!("--benchmark_filter=^({})$", names.join("|")))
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
    CALLS
        .iter()
        .map(|&(_, cpp, c)| Ok([timing(cpp)?, timing(c)?]))
        .collect()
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
    let position = cert.header().position;
    // Every answer is kept, so no call can be skipped; the calls are independent, as in the
    // Google Benchmark twins.
    let (mut message, mut accept) = ([0u8; qor::VOTE_MESSAGE_SIZE], false);
    let (mut total, mut sum) = (0u64, 0u64);
    let mut verify = || {
        let policy = Policy {
            required_threshold: 67,
            accepted_tier: Tier::VESK,
        };
        cert.verify_for_policy(&table, 0, policy)
            .expect("a certificate that verifies")
    };
    let mut vote_message = || {
        accept = !accept;
        message = position.vote_message(accept);
    };
    let mut stake_floor = || {
        total += 1;
        sum = sum.wrapping_add(qor::two_thirds_stake_floor(total));
    };

    let cpp = std::env::var("PELLAR_BENCH").ok();
    let (mut rust_rounds, mut cpp_rounds) = (Vec::new(), Vec::new());
    for _ in 0..ROUNDS {
        // Each closure timed as itself, with no indirect call around it.
        rust_rounds.push([
            time_per_call(&mut verify),
            time_per_call(&mut vote_message),
            time_per_call(&mut stake_floor),
        ]);
        if let Some(program) = &cpp {
            cpp_rounds.push(cpp_time_per_call(program).unwrap_or_else(|e| {
                eprintln!("bench: {}", e);
                std::process::exit(1)
            }));
        }
    }

    let show = |t: Timing| format!("{:>12} {:>12}", nanos(t.real), nanos(t.cpu));
    println!(
        "{:<30} {:>25} {:>25} {:>25}",
        "ns per call: real, cpu", "Rust", "C++", "C from C++"
    );
    for (i, (name, _, _)) in CALLS.iter().enumerate() {
        let rust = median(&rust_rounds.iter().map(|r| r[i]).collect::<Vec<_>>());
        if cpp_rounds.is_empty() {
            println!("{:<30} {}", name, show(rust));
            continue;
        }
        let cpp = median(&cpp_rounds.iter().map(|r| r[i][0]).collect::<Vec<_>>());
        let c = median(&cpp_rounds.iter().map(|r| r[i][1]).collect::<Vec<_>>());
        println!("{:<30} {} {} {}", name, show(rust), show(cpp), show(c));
        println!(
            "{:<30} Rust / C++: {:.3} real, {:.3} cpu",
            "",
            rust.real / cpp.real,
            rust.cpu / cpp.cpu
        );
    }
    println!("(kept: {:02x}, {})", message[225], sum);
}

fn nanos(n: f64) -> String {
    format!("{:.1}", n)
}
