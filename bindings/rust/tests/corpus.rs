//! Every row of the six core files and of the extended suite, checked against the binding:
//! results byte for byte, refusals by exact text, sentinel and kind. The files are read from the
//! folder named by the environment variable PELLAR_VECTORS (an unpacked release of the vectors,
//! holding core/ and extended/) when it is set; otherwise pellar (the binary named by PELLAR)
//! writes them into a temporary directory.
//!
//! The extended suite's operations.json describes every operation: its file, its input and output
//! keys with their kinds, the sentinels its refusals name, and cert_verify.json's verdicts. The
//! wrapper's operations and keys, the rows' keys and the binding's error kinds are held to it.

#[allow(dead_code)]
#[path = "../src/bin/pellar_wrapper/json.rs"]
mod json;
#[allow(dead_code)]
#[path = "../src/bin/pellar_wrapper/ops.rs"]
mod ops;

use std::collections::BTreeSet;
use std::io::Write;
use std::path::PathBuf;
use std::process::{Command, Stdio};
use std::sync::atomic::{AtomicUsize, Ordering};

use json::Json;
use qor::{CertHeader, ErrorKind, KeyTable, NodeID, QuorumCert, SecretKey, Vote, VotePosition};

/// A suite's files: a folder of PELLAR_VECTORS, or a directory pellar wrote, removed when dropped.
struct Corpus {
    dir: PathBuf,
    written: bool,
}

impl Corpus {
    fn of(suite: &str) -> Corpus {
        if let Some(vectors) = std::env::var_os("PELLAR_VECTORS") {
            return Corpus {
                dir: PathBuf::from(vectors).join(suite),
                written: false,
            };
        }
        let pellar = std::env::var_os("PELLAR").expect(
            "set PELLAR_VECTORS to an unpacked release of the vectors, or PELLAR to the pellar \
             binary (build/default/pellar), to run the corpus tests",
        );
        // Tests run at once: each writes its own directory.
        static WRITTEN: AtomicUsize = AtomicUsize::new(0);
        let dir = std::env::temp_dir().join(format!(
            "qor-rust-{}-{}-{}",
            suite,
            std::process::id(),
            WRITTEN.fetch_add(1, Ordering::Relaxed)
        ));
        let _ = std::fs::remove_dir_all(&dir);
        std::fs::create_dir_all(&dir).expect("a temporary directory");
        let corpus = Corpus { dir, written: true };
        let status = Command::new(&pellar)
            .args(["-suite", suite, "-out"])
            .arg(&corpus.dir)
            .stdout(std::process::Stdio::null())
            .status()
            .unwrap_or_else(|e| panic!("run {:?}: {}", pellar, e));
        assert!(
            status.success(),
            "{:?} -suite {} failed: {}",
            pellar,
            suite,
            status
        );
        corpus
    }

    fn rows(&self, file: &str) -> Vec<Row> {
        let path = self.dir.join(file);
        let text = std::fs::read_to_string(&path).unwrap_or_else(|e| panic!("{:?}: {}", path, e));
        match json::parse(&text).expect(file) {
            Json::Array(rows) => rows
                .into_iter()
                .map(|row| match row {
                    Json::Object(members) => Row(members),
                    other => panic!("{}: a row that is no object: {:?}", file, other),
                })
                .collect(),
            other => panic!("{}: not an array: {:?}", file, other),
        }
    }
}

impl Drop for Corpus {
    fn drop(&mut self) {
        if self.written {
            let _ = std::fs::remove_dir_all(&self.dir);
        }
    }
}

/// One operation as operations.json describes it.
struct Operation {
    name: String,
    file: String,
    /// Keys and their kinds ("hex32", "u64", ...), in order.
    inputs: Vec<(String, String)>,
    outputs: Vec<(String, String)>,
    sentinels: Vec<String>,
    /// cert_verify.json's verdict words and their sentinels ("" for acceptance).
    verdicts: Vec<(String, String)>,
}

impl Operation {
    fn input_keys(&self) -> BTreeSet<&str> {
        self.inputs.iter().map(|(k, _)| k.as_str()).collect()
    }

    fn output_keys(&self) -> BTreeSet<&str> {
        self.outputs.iter().map(|(k, _)| k.as_str()).collect()
    }
}

/// The operations of the extended suite, in the registry's order.
fn description(corpus: &Corpus) -> Vec<Operation> {
    const KEYS: [&str; 7] = [
        "family",
        "file",
        "inputs",
        "name",
        "outputs",
        "sentinels",
        "verdicts",
    ];
    let pairs = |text: &str| -> Vec<(String, String)> {
        text.split_whitespace()
            .map(|pair| {
                let (key, kind) = pair
                    .split_once(':')
                    .unwrap_or_else(|| panic!("{:?} is not KEY:KIND", pair));
                (key.to_owned(), kind.to_owned())
            })
            .collect()
    };
    corpus
        .rows("operations.json")
        .into_iter()
        .map(|row| {
            let mut keys: Vec<&str> = row.0.iter().map(|(k, _)| k.as_str()).collect();
            keys.sort_unstable();
            assert_eq!(keys, KEYS, "operations.json: the keys of a row");
            Operation {
                name: row.text("name").to_owned(),
                file: row.text("file").to_owned(),
                inputs: pairs(row.text("inputs")),
                outputs: pairs(row.text("outputs")),
                sentinels: row
                    .text("sentinels")
                    .split_whitespace()
                    .map(str::to_owned)
                    .collect(),
                verdicts: pairs(row.text("verdicts")),
            }
        })
        .collect()
}

/// What `got` lacks and what it has beyond `want`, or nothing when they are the same set.
fn difference<'a>(
    what: &str,
    got: impl IntoIterator<Item = &'a str>,
    want: impl IntoIterator<Item = &'a str>,
) -> Result<(), String> {
    let got: BTreeSet<&str> = got.into_iter().collect();
    let want: BTreeSet<&str> = want.into_iter().collect();
    if got == want {
        return Ok(());
    }
    Err(format!(
        "{}: missing {:?}, beyond the description {:?}",
        what,
        want.difference(&got).collect::<Vec<_>>(),
        got.difference(&want).collect::<Vec<_>>()
    ))
}

struct Row(Vec<(String, Json)>);

impl Row {
    fn get(&self, key: &str) -> &Json {
        self.0
            .iter()
            .find(|(k, _)| k == key)
            .map(|(_, v)| v)
            .unwrap_or_else(|| panic!("no key {}", key))
    }
    fn has(&self, key: &str) -> bool {
        self.0.iter().any(|(k, _)| k == key)
    }
    fn name(&self) -> String {
        self.get("name").as_str().unwrap_or("").to_owned()
    }
    fn name_of_op(&self) -> String {
        self.text("op").to_owned()
    }
    fn text(&self, key: &str) -> &str {
        self.get(key)
            .as_str()
            .unwrap_or_else(|| panic!("{} is no text", key))
    }
    fn bytes(&self, key: &str) -> Vec<u8> {
        qor::hex_decode(self.text(key)).unwrap_or_else(|e| panic!("{}: {}", key, e))
    }
    fn array<const N: usize>(&self, key: &str) -> [u8; N] {
        self.bytes(key)
            .try_into()
            .unwrap_or_else(|_| panic!("{} is not {} bytes", key, N))
    }
    fn items<const N: usize>(&self, key: &str) -> Vec<[u8; N]> {
        self.bytes(key)
            .chunks(N)
            .map(|c| c.try_into().expect("whole items"))
            .collect()
    }
    fn int<T: std::str::FromStr>(&self, key: &str) -> T {
        match self.get(key) {
            Json::Number(n) => n
                .parse()
                .unwrap_or_else(|_| panic!("{} = {} is out of range", key, n)),
            other => panic!("{} is no integer: {:?}", key, other),
        }
    }
    fn boolean(&self, key: &str) -> bool {
        self.get(key) == &Json::Bool(true)
    }
    fn position(&self) -> VotePosition {
        VotePosition {
            chain_id: self.array("chain_id"),
            height: self.int("height"),
            round: self.int("round"),
            block_id: self.array("block_id"),
            parent_id: self.array("parent_id"),
            canonical_id: self.array("canonical_id"),
            parent_canonical_id: self.array("parent_canonical_id"),
            execution_state_root: self.array("execution_state_root"),
            payload_root: self.array("payload_root"),
            validator_set_root: self.array("validator_set_root"),
        }
    }
    fn committee(&self) -> KeyTable {
        let nodes = self.items::<20>("nodes");
        let keys = self.items::<48>("pubkeys");
        assert_eq!(nodes.len(), self.int::<usize>("set_size"));
        let entries: Vec<_> = nodes.into_iter().map(NodeID).zip(keys).collect();
        KeyTable::from_compressed(&entries).expect("the committee's key table")
    }
}

/// Runs `check` on every row of `file`, then fails with every row that disagreed.
fn each_row(
    corpus: &Corpus,
    file: &str,
    want_rows: usize,
    check: impl Fn(&Row) -> Result<(), String>,
) {
    let rows = corpus.rows(file);
    assert_eq!(rows.len(), want_rows, "{}: rows", file);
    let failures: Vec<String> = rows
        .iter()
        .enumerate()
        .filter_map(|(i, row)| {
            check(row)
                .err()
                .map(|why| format!("{} row {} {}: {}", file, i, row.name(), why))
        })
        .collect();
    assert!(
        failures.is_empty(),
        "{} of {} rows disagree:\n{}",
        failures.len(),
        rows.len(),
        failures.join("\n")
    );
}

fn same<T: PartialEq + std::fmt::Debug>(what: &str, got: T, want: T) -> Result<(), String> {
    if got == want {
        Ok(())
    } else {
        Err(format!("{}: got {:?}, want {:?}", what, got, want))
    }
}

#[test]
fn core_files_agree_row_for_row() {
    let corpus = Corpus::of("core");

    each_row(&corpus, "vote_message.json", 3, |row| {
        same("version", row.int::<u16>("version"), qor::QC_VERSION)?;
        same("qc_type", row.int::<u8>("qc_type"), qor::QC_FINALITY)?;
        same(
            "message",
            row.position().vote_message(row.boolean("accept")).to_vec(),
            row.bytes("message"),
        )
    });

    each_row(&corpus, "vote_signature.json", 3, |row| {
        let sk = SecretKey::from_bytes(&row.bytes("sk")).map_err(|e| e.to_string())?;
        let message = row.bytes("message");
        let pk = sk.public_key();
        let sig = sk.sign(&message);
        same("pk", pk.as_bytes().to_vec(), row.bytes("pk"))?;
        same("sig", sig.as_bytes().to_vec(), row.bytes("sig"))?;
        same("verifies", pk.verify(&message, &sig), true)?;
        for bit in [0, 7, message.len() * 8 / 2, message.len() * 8 - 1] {
            let mut flipped = message.clone();
            flipped[bit / 8] ^= 1 << (bit % 8);
            same(
                &format!("verifies with bit {} flipped", bit),
                pk.verify(&flipped, &sig),
                false,
            )?;
        }
        Ok(())
    });

    each_row(&corpus, "stake_floor.json", 22, |row| {
        let total = row.int("total");
        same(
            "two_thirds_floor",
            qor::two_thirds_stake_floor(total),
            row.int("two_thirds_floor"),
        )?;
        same(
            "half_floor",
            qor::half_stake_floor(total),
            row.int("half_floor"),
        )
    });

    each_row(&corpus, "committee.json", 18, |row| {
        let n = row.int("n");
        same("vesk_quorum", qor::vesk_quorum(n), row.int("vesk_quorum"))?;
        same(
            "vesk_signer_floor",
            qor::vesk_signer_floor(n),
            row.int("vesk_signer_floor"),
        )?;
        same(
            "equal_stake_supermajority",
            qor::equal_stake_supermajority_threshold(n),
            row.int("equal_stake_supermajority"),
        )?;
        same("alpha_for_k", qor::alpha_for_k(n), row.int("alpha_for_k"))
    });

    each_row(&corpus, "cert_wire.json", 5, |row| {
        let wire = row.bytes("wire");
        let header = CertHeader {
            version: row.int("version"),
            qc_type: row.int("qc_type"),
            tier: row.int("tier"),
            threshold: row.int("threshold"),
            position: row.position(),
        };
        let decoded = QuorumCert::unmarshal_binary(&wire).map_err(|e| e.to_string())?;
        same("header", decoded.header(), header)?;
        same("vote_count", decoded.vote_count(), row.int("vote_count"))?;
        same("length", wire.len(), row.int("length"))?;
        // The certificate built from the fields and the decoded votes encodes to the same bytes.
        let votes: Vec<Vote<'_>> = decoded.votes().collect();
        let built = QuorumCert::new(&header, &votes).map_err(|e| e.to_string())?;
        same(
            "wire",
            built.marshal_binary().map_err(|e| e.to_string())?,
            wire,
        )
    });

    let operations = description(&Corpus::of("extended"));
    let verdicts = &operations
        .iter()
        .find(|op| op.name == "cert_verify")
        .expect("cert_verify is described")
        .verdicts;
    each_row(&corpus, "cert_verify.json", 20, |row| {
        let cert = QuorumCert::unmarshal_binary(&row.bytes("wire")).map_err(|e| e.to_string())?;
        same("vote_count", cert.vote_count(), row.int("vote_count"))?;
        let want = match verdicts.iter().find(|(word, _)| word == row.text("expect")) {
            Some((_, sentinel)) if sentinel.is_empty() => None,
            Some((_, sentinel)) => Some(sentinel.as_str()),
            None => return Err(format!("unknown verdict {}", row.text("expect"))),
        };
        let got = cert.verify(&row.committee(), 0).err();
        same("verdict", got.as_ref().map(|e| e.sentinel()), want)?;
        same("kind's sentinel", got.map(|e| e.kind().sentinel()), want)
    });
}

/// A value as pellar-diff's protocol sends it: the 64-bit kinds, JSON numbers in the files, as
/// decimal strings.
fn as_sent(kind: &str, value: &Json) -> Json {
    match value {
        Json::Number(n) if kind == "u64" || kind == "i64" => Json::String(n.clone()),
        other => other.clone(),
    }
}

/// One row of the extended suite through the operation it names, which is described with the
/// row's file; the row holds the operation's inputs and its outputs or refusal.
fn check_operation(operations: &[Operation], file: &str, row: &Row) -> Result<(), String> {
    let name = row.text("op");
    let op = operations
        .iter()
        .find(|op| op.name == name)
        .ok_or_else(|| format!("operation {} is not described", name))?;
    same("the operation's file", op.file.as_str(), file)?;
    let answer: &[&str] = if row.has("error") {
        &["error", "sentinel"]
    } else {
        &[]
    };
    let mut described: Vec<&str> = vec!["name", "op"];
    described.extend(op.input_keys());
    if answer.is_empty() {
        described.extend(op.output_keys());
    } else {
        described.extend(answer);
    }
    difference(
        "the row's keys",
        row.0.iter().map(|(k, _)| k.as_str()),
        described,
    )?;
    let kinds = op.inputs.iter().chain(&op.outputs);
    let sent = |key: &str, value: &Json| match kinds.clone().find(|(k, _)| k == key) {
        Some((_, kind)) => as_sent(kind, value),
        None => value.clone(),
    };
    let (inputs, mut expected): (Vec<_>, Vec<_>) = row
        .0
        .iter()
        .filter(|(k, _)| k != "name" && k != "op")
        .map(|(k, v)| (k.clone(), sent(k, v)))
        .partition(|(k, _)| op.input_keys().contains(k.as_str()));
    match ops::run(name, &inputs) {
        Ok(mut outputs) if !row.has("error") => {
            outputs.sort_by(|a, b| a.0.cmp(&b.0));
            expected.sort_by(|a, b| a.0.cmp(&b.0));
            same("outputs", outputs, expected)
        }
        Ok(outputs) => Err(format!(
            "answered {:?}, want the refusal {:?}",
            outputs,
            row.text("error")
        )),
        Err(ops::Failure::Refused(e)) if row.has("error") => {
            same("error", e.text(), row.text("error"))?;
            same("sentinel", e.sentinel(), row.text("sentinel"))?;
            // The kind stands for the same sentinel.
            same("kind's sentinel", e.kind().sentinel(), row.text("sentinel"))
        }
        Err(ops::Failure::Refused(e)) => Err(format!("refused: {:?}", e)),
        Err(ops::Failure::Malformed(why)) => Err(format!("malformed: {}", why)),
    }
}

#[test]
fn extended_suite_agrees_row_for_row() {
    let corpus = Corpus::of("extended");
    let operations = description(&corpus);
    let manifest = corpus.rows("manifest.json");
    let files: Vec<&str> = manifest
        .iter()
        .map(|entry| entry.text("file"))
        .filter(|&file| file != "operations.json")
        .collect();
    difference(
        "the manifest's files",
        files.iter().copied(),
        operations.iter().map(|op| op.file.as_str()),
    )
    .unwrap();
    let mut exercised = BTreeSet::new();
    for entry in &manifest {
        let file = entry.text("file");
        if file == "operations.json" {
            continue;
        }
        exercised.extend(corpus.rows(file).iter().map(Row::name_of_op));
        each_row(&corpus, file, entry.int("rows"), |row| {
            check_operation(&operations, file, row)
        });
    }
    difference(
        "the operations the rows exercise",
        exercised.iter().map(String::as_str),
        operations.iter().map(|op| op.name.as_str()),
    )
    .unwrap();
}

/// The wrapper answers `operations` with the described operations in their order, and reads each
/// one's described input keys.
#[test]
fn the_wrapper_implements_every_described_operation() {
    let operations = description(&Corpus::of("extended"));
    let mut child = Command::new(env!("CARGO_BIN_EXE_pellar-wrapper"))
        .stdin(Stdio::piped())
        .stdout(Stdio::piped())
        .spawn()
        .expect("start the wrapper");
    child
        .stdin
        .take()
        .unwrap()
        .write_all(b"{\"id\":0,\"op\":\"operations\"}\n")
        .unwrap();
    let output = child.wait_with_output().unwrap();
    let reply = json::parse(std::str::from_utf8(&output.stdout).unwrap().trim_end()).unwrap();
    let names: Vec<&str> = match reply.get("ops") {
        Some(Json::Array(names)) => names.iter().filter_map(Json::as_str).collect(),
        other => panic!("no list of operations: {:?}", other),
    };
    let described: Vec<&str> = operations.iter().map(|op| op.name.as_str()).collect();
    difference(
        "the wrapper's operations",
        names.iter().copied(),
        described.iter().copied(),
    )
    .unwrap();
    assert_eq!(
        names, described,
        "the wrapper lists them in the registry's order"
    );
    let failures: Vec<String> = operations
        .iter()
        .filter_map(|op| {
            let inputs = ops::inputs(&op.name).unwrap_or(&[]);
            difference(
                &format!("{}'s input keys", op.name),
                inputs.iter().copied(),
                op.input_keys(),
            )
            .err()
        })
        .collect();
    assert!(failures.is_empty(), "{}", failures.join("\n"));
}

/// Every sentinel the description names, as an operation's refusal or a verdict, has its
/// ErrorKind.
#[test]
fn every_described_sentinel_has_its_error_kind() {
    let operations = description(&Corpus::of("extended"));
    let named: BTreeSet<&str> = operations
        .iter()
        .flat_map(|op| {
            op.sentinels
                .iter()
                .chain(op.verdicts.iter().map(|(_, sentinel)| sentinel))
        })
        .map(String::as_str)
        .filter(|name| !name.is_empty())
        .collect();
    let known: BTreeSet<&str> = ErrorKind::ALL.iter().map(|kind| kind.sentinel()).collect();
    let missing: Vec<_> = named.difference(&known).collect();
    assert!(missing.is_empty(), "no ErrorKind for {:?}", missing);
}

#[test]
fn builtin_profiles_are_the_suites_records() {
    let corpus = Corpus::of("extended");
    let rows = corpus.rows("profiles.json");
    let row = |name: &str| {
        rows.iter()
            .find(|r| r.name() == name)
            .unwrap_or_else(|| panic!("no row {}", name))
    };
    for (which, name) in [
        (qor::BuiltinProfile::StrictPQ, "strict"),
        (qor::BuiltinProfile::Permissive, "permissive"),
        (qor::BuiltinProfile::FIPS, "fips"),
        (
            qor::BuiltinProfile::ForkClassicalCompatUnsafe,
            "fork_classical_compat_unsafe",
        ),
    ] {
        let profile = qor::ChainSecurityProfile::builtin(which);
        let want = row(&format!("profile_hash/builtin_{}", name));
        assert_eq!(profile.profile_name, want.text("profile_name"));
        assert_eq!(
            profile.allowed_proof_backends,
            want.bytes("allowed_proof_backends")
        );
        assert_eq!(
            profile.profile_hash.to_vec(),
            want.bytes("digest"),
            "{:?}",
            which
        );
        assert_eq!(
            profile.compute_hash().expect("a valid profile"),
            profile.profile_hash
        );
    }
    for (which, name) in [
        (qor::BuiltinBridgeProfile::StrictPQ, "strict_pq"),
        (
            qor::BuiltinBridgeProfile::ClassicalCompat,
            "classical_compat",
        ),
    ] {
        let bridge = qor::BridgeProfile::builtin(which);
        let want = row(&format!("bridge_profile_validate/builtin_{}", name));
        assert_eq!(bridge.name, want.text("profile_name"));
        assert_eq!(
            bridge.post_quantum_end_to_end,
            want.boolean("post_quantum_end_to_end")
        );
        assert_eq!(bridge.validate(), Ok(()));
    }
}
