//! The pellar-diff wrapper as pellar-diff runs it: requests on standard input, replies in order
//! on standard output; a request that breaks the protocol stops it with status 2 and the reason,
//! after the replies already made.

use std::io::Write;
use std::process::{Command, Output, Stdio};

fn run_wrapper(input: &str) -> Output {
    let mut child = Command::new(env!("CARGO_BIN_EXE_pellar-wrapper"))
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .stderr(Stdio::piped())
        .spawn()
        .expect("start the wrapper");
    child
        .stdin
        .take()
        .unwrap()
        .write_all(input.as_bytes())
        .unwrap();
    child.wait_with_output().unwrap()
}

#[test]
fn answers_each_request_in_order() {
    let output = run_wrapper(concat!(
        "{\"id\":0,\"op\":\"operations\"}\n",
        "{\"id\":1,\"op\":\"two_thirds_stake_floor\",\"in\":{\"total\":\"18446744073709551615\"}}\n",
        "{\"in\":{\"n\":\"-9223372036854775808\"},\"op\":\"vesk_quorum\",\"id\":2}\n",
        "{\"id\":3,\"op\":\"cb58_decode\",\"in\":{\"text\":\"\"}}\n",
        "{\"id\":4,\"op\":\"node_id_string\",\"in\":{\"node_id\":\"0000000000000000000000000000000000000000\"}}\n",
        "{\"id\":5,\"op\":\"to_short_id\",\"in\":{\"bytes\":\"00\"}}\n",
        "{\"id\":6,\"op\":\"cb58_encode\",\"in\":{\"bytes\":\"\"}}\n",
    ));
    assert!(
        output.status.success(),
        "{}",
        String::from_utf8_lossy(&output.stderr)
    );
    // The list of operations is held to the extended suite's description by the corpus tests.
    let expected = [
        "{\"id\":0,\"ops\":[\"two_thirds_stake_floor\",".to_owned(),
        "{\"id\":1,\"out\":{\"two_thirds_floor\":\"12297829382473034410\"}}".to_owned(),
        "{\"id\":2,\"out\":{\"vesk_quorum\":\"1\"}}".to_owned(),
        "{\"id\":3,\"error\":\"base58 decoding error: zero length string\",\"sentinel\":\"ErrBase58Decoding\"}"
            .to_owned(),
        "{\"id\":4,\"out\":{\"text\":\"NodeID-111111111111111111116DBWJs\",\"json\":\"\\\"NodeID-111111111111111111116DBWJs\\\"\"}}"
            .to_owned(),
        "{\"id\":5,\"error\":\"invalid hash length: expected 20 bytes but got 1\",\"sentinel\":\"ErrInvalidHashLen\"}"
            .to_owned(),
        "{\"id\":6,\"out\":{\"text\":\"45PJLL\"}}".to_owned(),
    ];
    let stdout = String::from_utf8(output.stdout).unwrap();
    let lines: Vec<&str> = stdout.lines().collect();
    assert_eq!(lines.len(), expected.len(), "{}", stdout);
    assert!(lines[0].starts_with(&expected[0]), "{}", lines[0]);
    assert_eq!(lines[1..], expected[1..]);
}

#[test]
fn a_request_that_breaks_the_protocol_stops_the_wrapper_with_the_reason() {
    let first = "{\"id\":1,\"op\":\"half_stake_floor\",\"in\":{\"total\":\"9\"}}\n";
    let cases = [
        ("not json", "invalid JSON"),
        ("[1,2]", "no \"id\""),
        ("{\"id\":-2,\"op\":\"operations\"}", "no \"id\""),
        (
            "{\"id\":2,\"op\":\"nope\",\"in\":{}}",
            "unknown operation \"nope\"",
        ),
        ("{\"id\":2,\"op\":\"half_stake_floor\"}", "no \"in\" object"),
        (
            "{\"id\":2,\"op\":\"half_stake_floor\",\"in\":{}}",
            "input \"total\" missing",
        ),
        (
            "{\"id\":2,\"op\":\"half_stake_floor\",\"in\":{\"total\":\"1\",\"total\":\"2\"}}",
            "input \"total\" twice",
        ),
        (
            "{\"id\":2,\"op\":\"half_stake_floor\",\"in\":{\"total\":\"1\",\"n\":\"2\"}}",
            "unknown input \"n\"",
        ),
        (
            "{\"id\":2,\"op\":\"half_stake_floor\",\"in\":{\"total\":9}}",
            "input \"total\" is not an unsigned 64-bit",
        ),
        (
            "{\"id\":2,\"op\":\"half_stake_floor\",\"in\":{\"total\":\"18446744073709551616\"}}",
            "is not an unsigned 64-bit",
        ),
        (
            "{\"id\":2,\"op\":\"half_stake_floor\",\"in\":{\"total\":\"-1\"}}",
            "is not an unsigned 64-bit",
        ),
        (
            "{\"id\":2,\"op\":\"half_stake_floor\",\"in\":{\"total\":\"007\"}}",
            "is not an unsigned 64-bit",
        ),
        (
            "{\"id\":2,\"op\":\"vesk_quorum\",\"in\":{\"n\":\"-9223372036854775809\"}}",
            "is not a signed 64-bit",
        ),
        (
            "{\"id\":2,\"op\":\"to_short_id\",\"in\":{\"bytes\":\"0g\"}}",
            "input \"bytes\" is not lower-case hex",
        ),
        (
            "{\"id\":2,\"op\":\"to_short_id\",\"in\":{\"bytes\":\"ABCD\"}}",
            "input \"bytes\" is not lower-case hex",
        ),
        (
            "{\"id\":2,\"op\":\"to_short_id\",\"in\":{\"bytes\":\"abc\"}}",
            "input \"bytes\" is not lower-case hex",
        ),
        (
            "{\"id\":2,\"op\":\"node_id_string\",\"in\":{\"node_id\":\"00\"}}",
            "input \"node_id\" is not 20 bytes",
        ),
        (
            "{\"id\":2,\"op\":\"key_table\",\"in\":{\"nodes\":\"00\",\"pubkeys\":\"\"}}",
            "a list of 20-byte items",
        ),
        (
            concat!(
                "{\"id\":2,\"op\":\"cert_verify_for_policy\",\"in\":{\"accepted_tier\":256,",
                "\"nodes\":\"\",\"pubkeys\":\"\",\"required_threshold\":1,\"wire\":\"\"}}"
            ),
            "input \"accepted_tier\" is not an integer of 8 bits",
        ),
        (
            "{\"id\":2,\"op\":\"cb58_decode\",\"in\":{\"text\":\"\\ud800\"}}",
            "a high surrogate alone",
        ),
        (
            "{\"id\":2,\"op\":\"cb58_decode\",\"in\":{\"text\":\"a\"}",
            "invalid JSON",
        ),
    ];
    for (line, reason) in cases {
        let output = run_wrapper(&format!("{}{}\n{}", first, line, first));
        let stderr = String::from_utf8_lossy(&output.stderr);
        assert_eq!(output.status.code(), Some(2), "{}", line);
        assert!(
            stderr.contains(reason) && stderr.contains(line),
            "{}: {}",
            line,
            stderr
        );
        assert_eq!(
            String::from_utf8_lossy(&output.stdout),
            "{\"id\":1,\"out\":{\"half_floor\":\"4\"}}\n",
            "{}",
            line
        );
    }
    let output = run_wrapper("{\"id\":0,\"op\":\"operations\"}");
    assert_eq!(output.status.code(), Some(2));
    assert!(String::from_utf8_lossy(&output.stderr).contains("no line feed"));
}
