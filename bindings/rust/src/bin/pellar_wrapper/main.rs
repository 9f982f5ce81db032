//! pellar-wrapper for the Rust binding: answers pellar-diff's requests (docs/diff.md) with the qor
//! crate's public API, one JSON line per request, in order, until standard input ends. A request
//! that breaks the protocol stops it with the reason on standard error and exit status 2.

mod json;
mod ops;

use std::io::{self, BufRead, Write};
use std::process::ExitCode;

use json::Json;
use ops::Failure;

fn main() -> ExitCode {
    if let Some(arg) = std::env::args().nth(1) {
        eprintln!(
            "usage: pellar-wrapper < requests > replies\n\
             Answers pellar-diff's requests with the qor Rust binding; see docs/diff.md."
        );
        return ExitCode::from(if arg == "-h" || arg == "-help" { 0 } else { 2 });
    }
    match serve() {
        Ok(()) => ExitCode::SUCCESS,
        Err(why) => {
            eprintln!("pellar-wrapper: {}", why);
            ExitCode::from(2)
        }
    }
}

fn serve() -> Result<(), String> {
    let stdin = io::stdin();
    let mut input = io::BufReader::with_capacity(1 << 16, stdin.lock());
    let stdout = io::stdout();
    let mut output = io::BufWriter::new(stdout.lock());
    let write_failed = |e: io::Error| format!("write standard output: {}", e);
    let mut line = Vec::new();
    loop {
        line.clear();
        if input
            .read_until(b'\n', &mut line)
            .map_err(|e| format!("read standard input: {}", e))?
            == 0
        {
            break;
        }
        if line.pop() != Some(b'\n') {
            return Err("the last request has no line feed".to_owned());
        }
        let reply = match answer(&line) {
            Ok(reply) => reply,
            Err(why) => {
                // The replies already made go out first, so the client sees where it happened.
                output.flush().map_err(write_failed)?;
                return Err(format!("{}: {}", why, String::from_utf8_lossy(&line)));
            }
        };
        output.write_all(reply.as_bytes()).map_err(write_failed)?;
        // Replies wait in the buffer while more requests are at hand, and go out before a read
        // that could block.
        if input.buffer().is_empty() {
            output.flush().map_err(write_failed)?;
        }
    }
    output.flush().map_err(write_failed)
}

/// The reply line to one request line, or why the request breaks the protocol.
fn answer(line: &[u8]) -> Result<String, String> {
    let text = std::str::from_utf8(line).map_err(|_| "a request that is not UTF-8".to_owned())?;
    let request = json::parse(text)?;
    let id = match request.get("id") {
        Some(Json::Number(n)) if !n.is_empty() && n.bytes().all(|b| b.is_ascii_digit()) => {
            n.clone()
        }
        _ => return Err("no \"id\" that is an unsigned integer".to_owned()),
    };
    let op = request
        .get("op")
        .and_then(Json::as_str)
        .ok_or("no \"op\" string")?;
    let mut reply = vec![("id".to_owned(), Json::Number(id))];
    if op == "operations" {
        let names = ops::names()
            .map(|name| Json::String(name.to_owned()))
            .collect();
        reply.push(("ops".to_owned(), Json::Array(names)));
    } else {
        let inputs = match request.get("in") {
            Some(Json::Object(members)) => members,
            _ => return Err("no \"in\" object".to_owned()),
        };
        match ops::run(op, inputs) {
            Ok(outputs) => reply.push(("out".to_owned(), Json::Object(outputs))),
            Err(Failure::Refused(error)) => {
                reply.push(("error".to_owned(), Json::String(error.text().to_owned())));
                reply.push((
                    "sentinel".to_owned(),
                    Json::String(error.sentinel().to_owned()),
                ));
            }
            Err(Failure::Malformed(why)) => return Err(why),
        }
    }
    let mut line = String::new();
    json::write(&mut line, &Json::Object(reply));
    line.push('\n');
    Ok(line)
}
