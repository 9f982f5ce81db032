//! Every operation of pellar-diff's protocol (docs/diff.md), answered with the qor crate's public
//! API: the inputs read as the protocol sends them, the outputs written as it compares them.

use qor::{
    BridgeProfile, CertHeader, ChainSecurityProfile, KeyTable, NodeID, Policy, PublicKey,
    QuorumCert, SecretKey, ShortID, Signature, Tier, Vote, VotePosition,
};

use crate::json::Json;

/// Why an operation has no outputs.
#[derive(Debug)]
pub enum Failure {
    /// The library refused; the reply carries the error's text and sentinel.
    Refused(qor::Error),
    /// The request breaks the protocol: a missing or unknown key, a value of the wrong kind,
    /// range or length.
    Malformed(String),
}

impl From<qor::Error> for Failure {
    fn from(error: qor::Error) -> Failure {
        Failure::Refused(error)
    }
}

/// An operation's outputs, keys and values as they travel.
pub type Outputs = Vec<(String, Json)>;

type Answer = Result<Outputs, Failure>;

struct Operation {
    name: &'static str,
    inputs: &'static [&'static str],
    run: fn(&Inputs) -> Answer,
}

/// The names of the operations, in the order of the table.
pub fn names() -> impl Iterator<Item = &'static str> {
    OPERATIONS.iter().map(|op| op.name)
}

/// The input keys of operation `name` (the corpus tests hold them to the extended suite's
/// description of the operations).
#[allow(dead_code)]
pub fn inputs(name: &str) -> Option<&'static [&'static str]> {
    OPERATIONS
        .iter()
        .find(|op| op.name == name)
        .map(|op| op.inputs)
}

/// Operation `name` on `inputs`, which must hold exactly its input keys.
pub fn run(name: &str, inputs: &[(String, Json)]) -> Answer {
    let op = OPERATIONS
        .iter()
        .find(|op| op.name == name)
        .ok_or_else(|| malformed(format!("unknown operation \"{}\"", name)))?;
    for (i, (key, _)) in inputs.iter().enumerate() {
        if !op.inputs.contains(&key.as_str()) {
            return Err(malformed(format!("unknown input \"{}\"", key)));
        }
        if inputs[..i].iter().any(|(k, _)| k == key) {
            return Err(malformed(format!("input \"{}\" twice", key)));
        }
    }
    if let Some(missing) = op
        .inputs
        .iter()
        .find(|k| !inputs.iter().any(|(key, _)| key == *k))
    {
        return Err(malformed(format!("input \"{}\" missing", missing)));
    }
    (op.run)(&Inputs(inputs))
}

fn malformed(why: String) -> Failure {
    Failure::Malformed(why)
}

// ---- Reading inputs -----------------------------------------------------------------------------

struct Inputs<'a>(&'a [(String, Json)]);

impl Inputs<'_> {
    fn get(&self, key: &str) -> Result<&Json, Failure> {
        self.0
            .iter()
            .find(|(k, _)| k == key)
            .map(|(_, v)| v)
            .ok_or_else(|| malformed(format!("input \"{}\" missing", key)))
    }

    fn wrong(key: &str, what: &str) -> Failure {
        malformed(format!("input \"{}\" is not {}", key, what))
    }

    fn text(&self, key: &str) -> Result<&str, Failure> {
        self.get(key)?
            .as_str()
            .ok_or_else(|| Self::wrong(key, "a string"))
    }

    fn boolean(&self, key: &str) -> Result<bool, Failure> {
        match self.get(key)? {
            Json::Bool(b) => Ok(*b),
            _ => Err(Self::wrong(key, "a boolean")),
        }
    }

    /// Bytes: lower-case hex, two digits a byte.
    fn hex(&self, key: &str) -> Result<Vec<u8>, Failure> {
        decode_hex(self.text(key)?).ok_or_else(|| Self::wrong(key, "lower-case hex"))
    }

    fn fixed<const N: usize>(&self, key: &str) -> Result<[u8; N], Failure> {
        let bytes = self.hex(key)?;
        bytes
            .try_into()
            .map_err(|_| Self::wrong(key, &format!("{} bytes", N)))
    }

    /// A list: items of N bytes back to back.
    fn items<const N: usize>(&self, key: &str) -> Result<Vec<[u8; N]>, Failure> {
        let bytes = self.hex(key)?;
        if bytes.len() % N != 0 {
            return Err(Self::wrong(key, &format!("a list of {}-byte items", N)));
        }
        Ok(bytes
            .chunks_exact(N)
            .map(|c| c.try_into().expect("N bytes"))
            .collect())
    }

    /// u64: a decimal string.
    fn u64(&self, key: &str) -> Result<u64, Failure> {
        match self.get(key)?.as_str().and_then(decimal) {
            Some((false, v)) => Ok(v),
            _ => Err(Self::wrong(key, "an unsigned 64-bit decimal string")),
        }
    }

    /// i64: a decimal string, "-" first when negative.
    fn i64(&self, key: &str) -> Result<i64, Failure> {
        let value = match self.get(key)?.as_str().and_then(decimal) {
            Some((false, v)) => i64::try_from(v).ok(),
            // 2^63 is the magnitude of i64::MIN, which wrapping_neg leaves as it is.
            Some((true, v)) if v <= 1 << 63 => Some((v as i64).wrapping_neg()),
            _ => None,
        };
        value.ok_or_else(|| Self::wrong(key, "a signed 64-bit decimal string"))
    }

    /// u8, u16, u32: a JSON number, no fraction, no exponent, within the type's range.
    fn small<T: TryFrom<u64>>(&self, key: &str) -> Result<T, Failure> {
        let value = match self.get(key)? {
            Json::Number(n) => decimal(n)
                .filter(|&(negative, _)| !negative)
                .map(|(_, v)| v),
            _ => None,
        };
        value.and_then(|v| T::try_from(v).ok()).ok_or_else(|| {
            Self::wrong(
                key,
                &format!("an integer of {} bits", std::mem::size_of::<T>() * 8),
            )
        })
    }
}

/// A decimal integer as the protocol writes it ("0", "42", "-7"; no leading zeros, no "-0"): its
/// sign and magnitude.
fn decimal(text: &str) -> Option<(bool, u64)> {
    let (negative, digits) = match text.strip_prefix('-') {
        Some(rest) => (true, rest),
        None => (false, text),
    };
    let canonical = !digits.is_empty()
        && digits.bytes().all(|b| b.is_ascii_digit())
        && (digits == "0" || !digits.starts_with('0'))
        && !(negative && digits == "0");
    if !canonical {
        return None;
    }
    digits.parse().ok().map(|v| (negative, v))
}

fn decode_hex(text: &str) -> Option<Vec<u8>> {
    fn digit(b: u8) -> Option<u8> {
        match b {
            b'0'..=b'9' => Some(b - b'0'),
            b'a'..=b'f' => Some(b - b'a' + 10),
            _ => None,
        }
    }
    if text.len() % 2 != 0 {
        return None;
    }
    text.as_bytes()
        .chunks_exact(2)
        .map(|pair| Some(digit(pair[0])? << 4 | digit(pair[1])?))
        .collect()
}

// ---- Writing outputs ----------------------------------------------------------------------------

pub fn hex(bytes: &[u8]) -> Json {
    const DIGITS: &[u8; 16] = b"0123456789abcdef";
    let mut text = String::with_capacity(bytes.len() * 2);
    for b in bytes {
        text.push(DIGITS[usize::from(b >> 4)] as char);
        text.push(DIGITS[usize::from(b & 15)] as char);
    }
    Json::String(text)
}

/// u64 and i64 travel as decimal strings.
fn wide(value: impl ToString) -> Json {
    Json::String(value.to_string())
}

/// u8, u16 and u32 travel as JSON numbers.
fn number(value: impl Into<u64>) -> Json {
    Json::Number(value.into().to_string())
}

fn text(value: String) -> Json {
    Json::String(value)
}

fn out<const N: usize>(pairs: [(&str, Json); N]) -> Answer {
    Ok(pairs.into_iter().map(|(k, v)| (k.to_owned(), v)).collect())
}

fn ok() -> Answer {
    out([("ok", Json::Bool(true))])
}

// ---- Records ------------------------------------------------------------------------------------

fn position(i: &Inputs) -> Result<VotePosition, Failure> {
    Ok(VotePosition {
        chain_id: i.fixed("chain_id")?,
        height: i.u64("height")?,
        round: i.small("round")?,
        block_id: i.fixed("block_id")?,
        parent_id: i.fixed("parent_id")?,
        canonical_id: i.fixed("canonical_id")?,
        parent_canonical_id: i.fixed("parent_canonical_id")?,
        execution_state_root: i.fixed("execution_state_root")?,
        payload_root: i.fixed("payload_root")?,
        validator_set_root: i.fixed("validator_set_root")?,
    })
}

fn position_outputs(p: &VotePosition) -> Outputs {
    [
        ("chain_id", hex(&p.chain_id)),
        ("height", wide(p.height)),
        ("round", number(p.round)),
        ("block_id", hex(&p.block_id)),
        ("parent_id", hex(&p.parent_id)),
        ("canonical_id", hex(&p.canonical_id)),
        ("parent_canonical_id", hex(&p.parent_canonical_id)),
        ("execution_state_root", hex(&p.execution_state_root)),
        ("payload_root", hex(&p.payload_root)),
        ("validator_set_root", hex(&p.validator_set_root)),
    ]
    .into_iter()
    .map(|(k, v)| (k.to_owned(), v))
    .collect()
}

/// The vote records of an encoding, back to back: node ID, accept byte, 4-byte big-endian
/// signature length, signature.
fn vote_records(records: &[u8]) -> Result<Vec<Vote<'_>>, Failure> {
    let bad = || malformed("input \"votes\" is not a sequence of whole vote records".to_owned());
    let mut votes = Vec::new();
    let mut rest = records;
    while !rest.is_empty() {
        if rest.len() < 25 || rest[20] > 1 {
            return Err(bad());
        }
        let node_id = NodeID(rest[..20].try_into().expect("20 bytes"));
        let len = u32::from_be_bytes(rest[21..25].try_into().expect("4 bytes")) as usize;
        let signature = rest.get(25..25 + len).ok_or_else(bad)?;
        votes.push(Vote {
            node_id,
            accept: rest[20] == 1,
            signature,
        });
        rest = &rest[25 + len..];
    }
    Ok(votes)
}

fn vote_record_bytes(cert: &QuorumCert) -> Vec<u8> {
    let mut records = Vec::new();
    for vote in cert.votes() {
        records.extend_from_slice(&vote.node_id.0);
        records.push(u8::from(vote.accept));
        records.extend_from_slice(&(vote.signature.len() as u32).to_be_bytes());
        records.extend_from_slice(vote.signature);
    }
    records
}

/// The committee's nodes and public keys, as many of each.
fn committee(i: &Inputs) -> Result<Vec<(NodeID, [u8; 48])>, Failure> {
    let nodes = i.items::<20>("nodes")?;
    let keys = i.items::<48>("pubkeys")?;
    if nodes.len() != keys.len() {
        return Err(malformed(
            "inputs \"nodes\" and \"pubkeys\" differ in number".to_owned(),
        ));
    }
    Ok(nodes.into_iter().map(NodeID).zip(keys).collect())
}

fn profile(i: &Inputs) -> Result<ChainSecurityProfile, Failure> {
    Ok(ChainSecurityProfile {
        profile_id: i.small("profile_id")?,
        profile_name: i.text("profile_name")?.to_owned(),
        profile_hash: [0; qor::PROFILE_DIGEST_SIZE],
        hash_suite_id: i.small("hash_suite_id")?,
        identity_scheme_id: i.small("identity_scheme_id")?,
        finality_scheme_id: i.small("finality_scheme_id")?,
        high_value_scheme_id: i.small("high_value_scheme_id")?,
        proof_policy_id: i.small("proof_policy_id")?,
        allowed_proof_backends: i.hex("allowed_proof_backends")?,
        allowed_proof_formats: i.hex("allowed_proof_formats")?,
        min_soundness_bits: i.small("min_soundness_bits")?,
        min_hash_output_bits: i.small("min_hash_output_bits")?,
        require_transparent: i.boolean("require_transparent")?,
        forbid_pairings: i.boolean("forbid_pairings")?,
        forbid_kzg: i.boolean("forbid_kzg")?,
        forbid_trusted_setup: i.boolean("forbid_trusted_setup")?,
        forbid_classical_snarks: i.boolean("forbid_classical_snarks")?,
        forbid_dev_proofs: i.boolean("forbid_dev_proofs")?,
        forbid_fallbacks: i.boolean("forbid_fallbacks")?,
        wallet_scheme_id: i.small("wallet_scheme_id")?,
        tx_scheme_id: i.small("tx_scheme_id")?,
        contract_auth_id: i.small("contract_auth_id")?,
        key_exchange_id: i.small("key_exchange_id")?,
        high_value_kem: i.small("high_value_kem")?,
        recovery_scheme_id: i.small("recovery_scheme_id")?,
        forbid_ecdsa_wallets: i.boolean("forbid_ecdsa_wallets")?,
        forbid_ecdsa_contract_auth: i.boolean("forbid_ecdsa_contract_auth")?,
        forbid_bls_contract_auth: i.boolean("forbid_bls_contract_auth")?,
        forbid_classical_kem: i.boolean("forbid_classical_kem")?,
        require_typed_tx_auth: i.boolean("require_typed_tx_auth")?,
    })
}

fn bridge_profile(i: &Inputs) -> Result<BridgeProfile, Failure> {
    Ok(BridgeProfile {
        profile_id: i.small("profile_id")?,
        name: i.text("profile_name")?.to_owned(),
        source_finality_scheme: i.small("source_finality_scheme")?,
        dest_finality_scheme: i.small("dest_finality_scheme")?,
        proof_policy_id: i.small("proof_policy_id")?,
        bridge_admin_scheme: i.small("bridge_admin_scheme")?,
        bridge_pause_scheme: i.small("bridge_pause_scheme")?,
        hash_suite_id: i.small("hash_suite_id")?,
        allows_classical_admin: i.boolean("allows_classical_admin")?,
        allows_bls_aggregate: i.boolean("allows_bls_aggregate")?,
        allows_kzg_commitment: i.boolean("allows_kzg_commitment")?,
        allows_groth16_wrap: i.boolean("allows_groth16_wrap")?,
        allows_pairing_precompile: i.boolean("allows_pairing_precompile")?,
        post_quantum_end_to_end: i.boolean("post_quantum_end_to_end")?,
    })
}

// ---- The operations -----------------------------------------------------------------------------

fn marshal_binary(i: &Inputs) -> Answer {
    let header = CertHeader {
        version: i.small("version")?,
        qc_type: i.small("qc_type")?,
        tier: i.small("tier")?,
        threshold: i.small("threshold")?,
        position: position(i)?,
    };
    let records = i.hex("votes")?;
    let votes = vote_records(&records)?;
    if votes.len() as u64 != i.small::<u32>("vote_count")? as u64 {
        return Err(malformed(
            "input \"vote_count\" is not the number of vote records".to_owned(),
        ));
    }
    let cert = QuorumCert::new(&header, &votes)?;
    out([("wire", hex(&cert.marshal_binary()?))])
}

fn unmarshal_binary(i: &Inputs) -> Answer {
    let cert = QuorumCert::unmarshal_binary(&i.hex("wire")?)?;
    let header = cert.header();
    let mut outputs = position_outputs(&header.position);
    outputs.extend(out([
        ("version", number(header.version)),
        ("qc_type", number(header.qc_type)),
        ("tier", number(header.tier)),
        ("threshold", number(header.threshold)),
        ("vote_count", number(cert.vote_count() as u64)),
        ("votes", hex(&vote_record_bytes(&cert))),
    ])?);
    Ok(outputs)
}

fn batch_verify(i: &Inputs) -> Answer {
    let message = i.hex("message")?;
    let keys = i.items::<48>("pks")?;
    let signatures = i.items::<96>("sigs")?;
    if keys.len() != signatures.len() {
        return Err(malformed(
            "inputs \"pks\" and \"sigs\" differ in number".to_owned(),
        ));
    }
    let entries = keys.iter().zip(&signatures).map(|(k, s)| (k, s));
    let first_invalid = qor::batch_verify(&message, entries)?.unwrap_or(keys.len());
    out([("first_invalid", number(first_invalid as u64))])
}

/// Decodes the certificate, then builds the committee's key table, as the engine's caller would.
fn judge(i: &Inputs, policy: Option<(u32, u8)>) -> Answer {
    let wire = i.hex("wire")?;
    let committee = committee(i)?;
    let cert = QuorumCert::unmarshal_binary(&wire)?;
    let table = KeyTable::from_compressed(&committee)?;
    match policy {
        None => cert.verify(&table, 0)?,
        Some((required_threshold, tier)) => cert.verify_for_policy(
            &table,
            0,
            Policy {
                required_threshold,
                accepted_tier: Tier(tier),
            },
        )?,
    }
    ok()
}

/// An operation's input keys; `position` stands for the ten keys of a vote position.
macro_rules! keys {
    (position $(, $key:literal)*) => {
        keys!(
            "chain_id", "height", "round", "block_id", "parent_id", "canonical_id",
            "parent_canonical_id", "execution_state_root", "payload_root", "validator_set_root"
            $(, $key)*
        )
    };
    ($($key:literal),*) => { &[$($key),*] };
}

const PROFILE_KEYS: &[&str] = &[
    "profile_id",
    "profile_name",
    "hash_suite_id",
    "identity_scheme_id",
    "finality_scheme_id",
    "high_value_scheme_id",
    "proof_policy_id",
    "allowed_proof_backends",
    "allowed_proof_formats",
    "min_soundness_bits",
    "min_hash_output_bits",
    "require_transparent",
    "forbid_pairings",
    "forbid_kzg",
    "forbid_trusted_setup",
    "forbid_classical_snarks",
    "forbid_dev_proofs",
    "forbid_fallbacks",
    "wallet_scheme_id",
    "tx_scheme_id",
    "contract_auth_id",
    "key_exchange_id",
    "high_value_kem",
    "recovery_scheme_id",
    "forbid_ecdsa_wallets",
    "forbid_ecdsa_contract_auth",
    "forbid_bls_contract_auth",
    "forbid_classical_kem",
    "require_typed_tx_auth",
];

const BRIDGE_KEYS: &[&str] = &[
    "profile_id",
    "profile_name",
    "source_finality_scheme",
    "dest_finality_scheme",
    "proof_policy_id",
    "bridge_admin_scheme",
    "bridge_pause_scheme",
    "hash_suite_id",
    "allows_classical_admin",
    "allows_bls_aggregate",
    "allows_kzg_commitment",
    "allows_groth16_wrap",
    "allows_pairing_precompile",
    "post_quantum_end_to_end",
];

const OPERATIONS: &[Operation] = &[
    Operation {
        name: "two_thirds_stake_floor",
        inputs: keys!("total"),
        run: |i| {
            out([(
                "two_thirds_floor",
                wide(qor::two_thirds_stake_floor(i.u64("total")?)),
            )])
        },
    },
    Operation {
        name: "half_stake_floor",
        inputs: keys!("total"),
        run: |i| out([("half_floor", wide(qor::half_stake_floor(i.u64("total")?)))]),
    },
    Operation {
        name: "equal_stake_supermajority_threshold",
        inputs: keys!("n"),
        run: |i| {
            let n = qor::equal_stake_supermajority_threshold(i.i64("n")?);
            out([("equal_stake_supermajority", wide(n))])
        },
    },
    Operation {
        name: "vesk_quorum",
        inputs: keys!("n"),
        run: |i| out([("vesk_quorum", wide(qor::vesk_quorum(i.i64("n")?)))]),
    },
    Operation {
        name: "vesk_signer_floor",
        inputs: keys!("n"),
        run: |i| {
            out([(
                "vesk_signer_floor",
                wide(qor::vesk_signer_floor(i.i64("n")?)),
            )])
        },
    },
    Operation {
        name: "alpha_for_k",
        inputs: keys!("n"),
        run: |i| out([("alpha_for_k", wide(qor::alpha_for_k(i.i64("n")?)))]),
    },
    Operation {
        name: "vote_message",
        inputs: keys!(position, "accept"),
        run: |i| {
            let message = position(i)?.vote_message(i.boolean("accept")?);
            out([("message", hex(&message))])
        },
    },
    Operation {
        name: "secret_key_from_seed",
        inputs: keys!("seed"),
        run: |i| out([("sk", hex(SecretKey::from_seed(&i.hex("seed")?)?.as_bytes()))]),
    },
    Operation {
        name: "secret_key_from_bytes",
        inputs: keys!("bytes"),
        run: |i| {
            out([(
                "sk",
                hex(SecretKey::from_bytes(&i.hex("bytes")?)?.as_bytes()),
            )])
        },
    },
    Operation {
        name: "public_key",
        inputs: keys!("sk"),
        run: |i| {
            let key = SecretKey::from_bytes(&i.hex("sk")?)?.public_key();
            out([("pk", hex(key.as_bytes()))])
        },
    },
    Operation {
        name: "sign",
        inputs: keys!("message", "sk"),
        run: |i| {
            let message = i.hex("message")?;
            let signature = SecretKey::from_bytes(&i.hex("sk")?)?.sign(&message);
            out([("sig", hex(signature.as_bytes()))])
        },
    },
    Operation {
        name: "verify",
        inputs: keys!("message", "pk", "sig"),
        run: |i| {
            let message = i.hex("message")?;
            // A key or signature that does not decode verifies nothing.
            let valid = match (
                PublicKey::from_bytes(&i.hex("pk")?),
                Signature::from_bytes(&i.hex("sig")?),
            ) {
                (Ok(key), Ok(signature)) => key.verify(&message, &signature),
                _ => false,
            };
            out([("valid", Json::Bool(valid))])
        },
    },
    Operation {
        name: "public_key_from_bytes",
        inputs: keys!("bytes"),
        run: |i| {
            out([(
                "pk",
                hex(PublicKey::from_bytes(&i.hex("bytes")?)?.as_bytes()),
            )])
        },
    },
    Operation {
        name: "signature_from_bytes",
        inputs: keys!("bytes"),
        run: |i| {
            out([(
                "sig",
                hex(Signature::from_bytes(&i.hex("bytes")?)?.as_bytes()),
            )])
        },
    },
    Operation {
        name: "batch_verify",
        inputs: keys!("message", "pks", "sigs"),
        run: batch_verify,
    },
    Operation {
        name: "node_id_string",
        inputs: keys!("node_id"),
        run: |i| {
            let id = NodeID(i.fixed("node_id")?);
            out([("text", text(id.to_string())), ("json", text(id.to_json()))])
        },
    },
    Operation {
        name: "node_id_from_string",
        inputs: keys!("text"),
        run: |i| out([("node_id", hex(&i.text("text")?.parse::<NodeID>()?.0))]),
    },
    Operation {
        name: "node_id_unmarshal_json",
        inputs: keys!("json", "target"),
        run: |i| {
            let mut id = NodeID(i.fixed("target")?);
            id.unmarshal_json(i.text("json")?.as_bytes())?;
            out([("node_id", hex(&id.0))])
        },
    },
    Operation {
        name: "short_id_from_string",
        inputs: keys!("text"),
        run: |i| out([("short_id", hex(&i.text("text")?.parse::<ShortID>()?.0))]),
    },
    Operation {
        name: "short_id_from_prefixed_string",
        inputs: keys!("prefix", "text"),
        run: |i| {
            let id = ShortID::from_prefixed_string(i.text("text")?, i.text("prefix")?)?;
            out([("short_id", hex(&id.0))])
        },
    },
    Operation {
        name: "to_short_id",
        inputs: keys!("bytes"),
        run: |i| out([("short_id", hex(&ShortID::from_bytes(&i.hex("bytes")?)?.0))]),
    },
    Operation {
        name: "cb58_encode",
        inputs: keys!("bytes"),
        run: |i| out([("text", text(qor::cb58_encode(&i.hex("bytes")?)?))]),
    },
    Operation {
        name: "cb58_decode",
        inputs: keys!("text"),
        run: |i| out([("bytes", hex(&qor::cb58_decode(i.text("text")?)?))]),
    },
    Operation {
        name: "hex_decode",
        inputs: keys!("text"),
        run: |i| out([("bytes", hex(&qor::hex_decode(i.text("text")?)?))]),
    },
    Operation {
        name: "marshal_binary",
        inputs: keys!(
            position,
            "version",
            "qc_type",
            "tier",
            "threshold",
            "vote_count",
            "votes"
        ),
        run: marshal_binary,
    },
    Operation {
        name: "unmarshal_binary",
        inputs: keys!("wire"),
        run: unmarshal_binary,
    },
    Operation {
        name: "key_table",
        inputs: keys!("nodes", "pubkeys"),
        run: |i| {
            KeyTable::from_compressed(&committee(i)?)?;
            ok()
        },
    },
    Operation {
        name: "key_table_from_secret_keys",
        inputs: keys!("nodes", "sks"),
        run: |i| {
            let nodes = i.items::<20>("nodes")?;
            let keys = i.items::<32>("sks")?;
            if nodes.len() != keys.len() {
                return Err(malformed(
                    "inputs \"nodes\" and \"sks\" differ in number".to_owned(),
                ));
            }
            let entries: Vec<(NodeID, [u8; 32])> =
                nodes.into_iter().map(NodeID).zip(keys).collect();
            KeyTable::from_secret_keys(&entries)?;
            ok()
        },
    },
    Operation {
        name: "cert_verify",
        inputs: keys!("nodes", "pubkeys", "wire"),
        run: |i| judge(i, None),
    },
    Operation {
        name: "cert_verify_for_policy",
        inputs: keys!(
            "accepted_tier",
            "nodes",
            "pubkeys",
            "required_threshold",
            "wire"
        ),
        run: |i| {
            let policy = (i.small("required_threshold")?, i.small("accepted_tier")?);
            judge(i, Some(policy))
        },
    },
    Operation {
        name: "profile_validate",
        inputs: PROFILE_KEYS,
        run: |i| {
            profile(i)?.validate()?;
            ok()
        },
    },
    Operation {
        name: "profile_hash",
        inputs: PROFILE_KEYS,
        run: |i| out([("digest", hex(&profile(i)?.compute_hash()?))]),
    },
    Operation {
        name: "bridge_profile_validate",
        inputs: BRIDGE_KEYS,
        run: |i| {
            bridge_profile(i)?.validate()?;
            ok()
        },
    },
];
