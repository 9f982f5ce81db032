//! A committee with keys from seeds, and certificates its members sign with the binding.

use qor::{CertHeader, KeyTable, NodeID, QuorumCert, SecretKey, Tier, Vote, VotePosition};

pub struct Committee {
    pub nodes: Vec<NodeID>,
    pub keys: Vec<SecretKey>,
}

impl Committee {
    /// `size` members, node IDs in increasing order, each key derived from its own seed.
    pub fn new(size: u32) -> Committee {
        let nodes = (1..=size).map(node).collect();
        let keys = (1..=size)
            .map(|i| {
                let mut seed = [0x5a; 32];
                seed[..4].copy_from_slice(&i.to_be_bytes());
                SecretKey::from_seed(&seed).expect("a 32-byte seed")
            })
            .collect();
        Committee { nodes, keys }
    }

    pub fn table(&self) -> KeyTable {
        let entries: Vec<_> = self
            .nodes
            .iter()
            .zip(&self.keys)
            .map(|(n, k)| (*n, *k.public_key().as_bytes()))
            .collect();
        KeyTable::from_compressed(&entries).expect("valid keys")
    }

    /// A finality certificate of tier Vesk with the accept votes of the first `signers` members,
    /// claiming `threshold`.
    pub fn cert(&self, signers: usize, threshold: u32) -> QuorumCert {
        let header = header(threshold);
        let message = header.position.vote_message(true);
        let signatures: Vec<_> = self.keys[..signers]
            .iter()
            .map(|k| k.sign(&message))
            .collect();
        let votes: Vec<Vote<'_>> = self.nodes[..signers]
            .iter()
            .zip(&signatures)
            .map(|(node, sig)| Vote {
                node_id: *node,
                accept: true,
                signature: sig.as_bytes(),
            })
            .collect();
        QuorumCert::new(&header, &votes).expect("a certificate")
    }
}

/// Node IDs that increase with `i`.
pub fn node(i: u32) -> NodeID {
    let mut id = [0u8; 20];
    id[..4].copy_from_slice(&i.to_be_bytes());
    NodeID(id)
}

pub fn header(threshold: u32) -> CertHeader {
    CertHeader {
        version: qor::QC_VERSION,
        qc_type: qor::QC_FINALITY,
        tier: Tier::VESK.0,
        threshold,
        position: VotePosition {
            chain_id: [0xc1; 32],
            height: 42,
            round: 1,
            block_id: [0xb1; 32],
            parent_id: [0xb2; 32],
            execution_state_root: [0xe5; 32],
            payload_root: [0x70; 32],
            validator_set_root: [0x55; 32],
            ..VotePosition::default()
        },
    }
}
