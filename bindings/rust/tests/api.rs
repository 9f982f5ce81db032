//! The binding's own promises, beyond the corpus: error kinds named after their sentinels, bad
//! input refused with the library's error, handles shared across threads, and certificates
//! signed, judged and encoded through the safe API.

mod common;

use std::sync::Arc;

use common::{node, Committee};
use qor::{
    batch_verify, Context, Error, ErrorKind, KeyTable, NodeID, Policy, PublicKey, QuorumCert,
    SecretKey, ShortID, Signature, Tier,
};

fn policy(required_threshold: u32, accepted_tier: Tier) -> Policy {
    Policy {
        required_threshold,
        accepted_tier,
    }
}

#[test]
fn the_linked_library_has_the_crates_abi() {
    assert_eq!(qor::abi_version(), qor::ABI_VERSION);
    assert_eq!(qor::version(), env!("CARGO_PKG_VERSION"));
}

#[test]
fn every_error_kind_names_its_sentinel() {
    for &kind in ErrorKind::ALL {
        let name = format!("{:?}", kind);
        let want = match kind {
            ErrorKind::BadArgument
            | ErrorKind::BufferTooSmall
            | ErrorKind::OutOfMemory
            | ErrorKind::Internal
            | ErrorKind::Plain => String::new(),
            ErrorKind::ShortNodeID | ErrorKind::MissingQuotes | ErrorKind::EncodingOverFlow => {
                format!("err{}", name)
            }
            _ => format!("Err{}", name),
        };
        assert_eq!(kind.sentinel(), want, "{:?}", kind);
    }
}

fn refusal<T: std::fmt::Debug>(result: qor::Result<T>) -> Error {
    result.expect_err("a refusal")
}

#[test]
fn bad_input_is_refused_with_the_librarys_error() {
    let cases: Vec<(Error, ErrorKind, &str)> = vec![
        (
            refusal(PublicKey::from_bytes(&[0x97; 47])),
            ErrorKind::PublicKeyLength,
            "invalid public key length: expected 48 bytes but got 47",
        ),
        (refusal(PublicKey::from_bytes(&[])), ErrorKind::PublicKeyLength, "invalid public key length: expected 48 bytes but got 0"),
        (refusal(Signature::from_bytes(&[0; 97])), ErrorKind::FailedSignatureDecompress, "couldn't decompress signature"),
        (refusal(SecretKey::from_bytes(&[1; 31])), ErrorKind::FailedSecretKeyDeserialize, "couldn't deserialize secret key"),
        (refusal(SecretKey::from_bytes(&[0; 32])), ErrorKind::FailedSecretKeyDeserialize, "couldn't deserialize secret key"),
        (refusal(SecretKey::from_seed(&[7; 31])), ErrorKind::Plain, "seed must be at least 32 bytes"),
        (
            refusal(ShortID::from_bytes(&[0; 21])),
            ErrorKind::InvalidHashLen,
            "invalid hash length: expected 20 bytes but got 21",
        ),
        (refusal(qor::hex_decode("0g")), ErrorKind::InvalidHex, ""),
        (refusal(qor::hex_decode("abc")), ErrorKind::InvalidHex, ""),
        (refusal(qor::cb58_decode("")), ErrorKind::Base58Decoding, "base58 decoding error: zero length string"),
        (refusal("NodeID-\u{0}é".parse::<NodeID>()), ErrorKind::Base58Decoding, ""),
        (refusal("nodeid-1".parse::<NodeID>()), ErrorKind::MissingPrefix, "ID: nodeid-1 is missing the prefix: NodeID-"),
        (
            refusal(QuorumCert::unmarshal_binary(&[3; 279])),
            ErrorKind::QCHeaderTruncated,
            "chain: quorum cert encoding shorter than its 280-byte header: input ends at offset 279",
        ),
        (refusal(KeyTable::from_compressed(&[(node(1), [0; 48])])), ErrorKind::PublicKeyEncoding, ""),
        (refusal(KeyTable::from_secret_keys(&[(node(1), [0; 32])])), ErrorKind::KeyTableAbsentKey, ""),
    ];
    for (error, kind, text) in cases {
        assert_eq!(error.kind(), kind, "{:?}", error);
        assert_eq!(error.sentinel(), kind.sentinel(), "{:?}", error);
        assert!(!error.text().is_empty(), "{:?}", error);
        if !text.is_empty() {
            assert_eq!(error.text(), text);
            assert_eq!(error.to_string(), text);
        }
    }
}

#[test]
fn node_id_text_and_json_forms_round_trip() {
    for id in [NodeID::EMPTY, node(1), NodeID([0xff; 20])] {
        let text = id.to_string();
        assert!(text.starts_with("NodeID-"), "{}", text);
        assert_eq!(text.parse::<NodeID>(), Ok(id));
        assert_eq!(id.to_json(), format!("\"{}\"", text));
        let mut decoded = NodeID([0xaa; 20]);
        assert_eq!(decoded.unmarshal_json(id.to_json().as_bytes()), Ok(()));
        assert_eq!(decoded, id);
    }
}

#[test]
fn node_id_unmarshal_json_keeps_or_clears_the_target_as_the_engine_does() {
    let target = node(7);
    let cases: [(&[u8], Option<ErrorKind>, NodeID); 4] = [
        (b"null", None, target),
        (b"\"NodeID\"", Some(ErrorKind::ShortNodeID), target),
        (b"NodeID-1111111111", Some(ErrorKind::MissingQuotes), target),
        (
            b"\"NodeID-111\"",
            Some(ErrorKind::MissingChecksum),
            NodeID::EMPTY,
        ),
    ];
    for (json, kind, after) in cases {
        let mut id = target;
        assert_eq!(
            id.unmarshal_json(json).err().map(|e| e.kind()),
            kind,
            "{:?}",
            json
        );
        assert_eq!(id, after, "{:?}", String::from_utf8_lossy(json));
    }
}

#[test]
fn a_signed_certificate_is_judged_against_the_callers_policy() {
    let committee = Committee::new(4);
    let table = committee.table();
    let cert = committee.cert(3, 3);
    assert_eq!(cert.verify(&table, 0), Ok(()));
    assert_eq!(
        cert.verify_for_policy(&table, 0, policy(3, Tier::VESK)),
        Ok(())
    );
    let kind = |r: qor::Result<()>| r.err().map(|e| e.kind());
    assert_eq!(
        kind(cert.verify_for_policy(&table, 0, policy(4, Tier::VESK))),
        Some(ErrorKind::QCBelowRequiredThreshold)
    );
    assert_eq!(
        kind(cert.verify_for_policy(&table, 0, policy(3, Tier::ORRIN))),
        Some(ErrorKind::QCTierNotAccepted)
    );
    assert_eq!(
        kind(cert.verify_for_policy(&table, 0, policy(0, Tier::VESK))),
        Some(ErrorKind::QCPolicyThresholdZero)
    );
    // A committee without the first signer: that vote cannot verify.
    let entries: Vec<_> = committee
        .nodes
        .iter()
        .zip(&committee.keys)
        .skip(1)
        .map(|(n, k)| (*n, *k.public_key().as_bytes()))
        .collect();
    let without_first = KeyTable::from_compressed(&entries).unwrap();
    let error = cert.verify(&without_first, 0).unwrap_err();
    assert_eq!(error.kind(), ErrorKind::QCSigInvalid);
    assert_eq!(
        error.text(),
        format!(
            "chain: cert vote signature failed verification: vote 0 voter {}",
            committee.nodes[0]
        )
    );
}

#[test]
fn a_certificate_encodes_decodes_and_lends_its_votes() {
    let cert = Committee::new(3).cert(3, 2);
    let wire = cert.marshal_binary().unwrap();
    assert_eq!(wire.len(), 280 + 3 * (25 + 96));
    let decoded = QuorumCert::unmarshal_binary(&wire).unwrap();
    assert_eq!(decoded.header(), cert.header());
    assert_eq!(
        decoded.votes().collect::<Vec<_>>(),
        cert.votes().collect::<Vec<_>>()
    );
    assert_eq!(decoded.vote(3), None);
    let vote = decoded.vote(2).unwrap();
    assert_eq!(
        (vote.node_id, vote.accept, vote.signature.len()),
        (node(3), true, 96)
    );
    assert_eq!(decoded.marshal_binary().unwrap(), wire);
    // Signatures of any length, the empty one included, are held as given.
    let odd = QuorumCert::new(
        &cert.header(),
        &[
            qor::Vote {
                node_id: node(1),
                accept: false,
                signature: &[],
            },
            qor::Vote {
                node_id: node(2),
                accept: true,
                signature: &[9; 300],
            },
        ],
    )
    .unwrap();
    let votes: Vec<_> = odd
        .votes()
        .map(|v| (v.accept, v.signature.to_vec()))
        .collect();
    assert_eq!(votes, vec![(false, vec![]), (true, vec![9; 300])]);
    assert_eq!(
        QuorumCert::unmarshal_binary(&odd.marshal_binary().unwrap())
            .unwrap()
            .votes()
            .count(),
        2
    );
}

#[test]
fn batch_verify_names_the_first_invalid_entry() {
    let committee = Committee::new(4);
    let message = b"one message";
    let mut entries: Vec<(PublicKey, Signature)> = committee
        .keys
        .iter()
        .map(|k| (k.public_key(), k.sign(message)))
        .collect();
    let ctx = Context::new(2).unwrap();
    assert_eq!(batch_verify(message, entries.iter().copied()), Ok(None));
    assert_eq!(ctx.batch_verify(message, entries.iter().copied()), Ok(None));
    assert_eq!(
        batch_verify(message, Vec::<(&[u8], &[u8])>::new()),
        Ok(None)
    );
    entries.swap(1, 2);
    entries[1].0 = committee.keys[1].public_key();
    assert_eq!(
        ctx.batch_verify(message, entries.iter().copied()),
        Ok(Some(1))
    );
}

#[test]
fn batch_entries_that_do_not_decode_are_invalid_where_they_stand() {
    let key = SecretKey::from_seed(&[7; 32]).unwrap();
    let message = b"one message";
    let (pk, sig) = (key.public_key(), key.sign(message));
    let (pk, sig) = (pk.as_bytes().as_slice(), sig.as_bytes().as_slice());
    let short_key = &pk[..47];
    let forged: &[u8] = &[0; 96];
    for (entries, first) in [
        (vec![(pk, sig), (pk, sig)], None),
        (vec![(pk, sig), (short_key, sig), (pk, sig)], Some(1)),
        (vec![(pk, sig), (pk, &sig[..95])], Some(1)),
        // An invalid entry before one that does not decode decides.
        (vec![(pk, forged), (short_key, sig)], Some(0)),
        // Bytes of the right length that are no point are invalid too.
        (vec![(pk, sig), (pk, forged)], Some(1)),
    ] {
        assert_eq!(
            batch_verify(message, entries.clone()),
            Ok(first),
            "{:?}",
            entries
        );
    }
}

#[test]
fn verify_many_gives_each_certificate_its_own_verdict() {
    let committee = Committee::new(5);
    let table = committee.table();
    let certs = [
        committee.cert(5, 5),
        committee.cert(2, 2),
        committee.cert(4, 4),
        committee.cert(0, 1),
    ];
    let refs: Vec<&QuorumCert> = certs.iter().collect();
    let ctx = Context::new(3).unwrap();
    let each: Vec<_> = certs
        .iter()
        .map(|c| c.verify_for_policy(&table, 0, policy(4, Tier::VESK)))
        .collect();
    for verdicts in [
        QuorumCert::verify_many(&refs, &table, 0, policy(4, Tier::VESK)).unwrap(),
        ctx.verify_many(&refs, &table, 0, policy(4, Tier::VESK))
            .unwrap(),
    ] {
        assert_eq!(verdicts, each);
        let kinds: Vec<_> = verdicts
            .iter()
            .map(|v| v.as_ref().err().map(Error::kind))
            .collect();
        assert_eq!(
            kinds,
            [
                None,
                Some(ErrorKind::QCBelowRequiredThreshold),
                None,
                Some(ErrorKind::QCNoVotes)
            ]
        );
    }
}

fn shareable<T: Send + Sync>() {}

#[test]
fn handles_are_shared_and_moved_across_threads() {
    shareable::<QuorumCert>();
    shareable::<KeyTable>();
    shareable::<Context>();
    shareable::<Error>();
    shareable::<PublicKey>();
    let committee = Committee::new(8);
    let table = Arc::new(committee.table());
    let ctx = Arc::new(Context::new(2).unwrap());
    let cert = Arc::new(committee.cert(6, 6));
    let threads: Vec<_> = (0..4)
        .map(|i| {
            let (table, ctx, cert) = (Arc::clone(&table), Arc::clone(&ctx), Arc::clone(&cert));
            // Each thread also gets a certificate of its own, moved in and dropped there.
            let own = committee.cert(i + 1, 7);
            std::thread::spawn(move || {
                for _ in 0..5 {
                    assert_eq!(
                        ctx.verify_for_policy(&cert, &table, 0, policy(6, Tier::VESK)),
                        Ok(())
                    );
                    let error = own.verify(&table, 0).unwrap_err();
                    assert_eq!(error.kind(), ErrorKind::QCBelowThreshold);
                }
            })
        })
        .collect();
    for thread in threads {
        thread.join().unwrap();
    }
}
