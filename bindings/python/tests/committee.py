"""A committee with real keys (secret keys from seeds) and certificates its members sign."""

from __future__ import annotations

from dataclasses import dataclass

import qor

POSITION = qor.VotePosition(chain_id=b"\xc1" * 32, height=72623859790382856, round=7,
                            block_id=b"\xb1" * 32, parent_id=b"\xb0" * 32,
                            execution_state_root=b"\xe5" * 32, payload_root=b"\x9a" * 32,
                            validator_set_root=b"\x5e" * 32)


@dataclass(frozen=True)
class Committee:
    nodes: tuple[bytes, ...]  # ascending, as a certificate orders its votes
    secret_keys: tuple[bytes, ...]
    public_keys: tuple[bytes, ...]

    @classmethod
    def of(cls, n: int) -> Committee:
        sks = tuple(qor.secret_key_from_seed(i.to_bytes(2, "big") * 16) for i in range(n))
        return cls(tuple((i + 1).to_bytes(20, "big") for i in range(n)), sks,
                   tuple(qor.public_from_secret_key(sk) for sk in sks))

    def key_table(self) -> qor.KeyTable:
        return qor.KeyTable.from_compressed(zip(self.nodes, self.public_keys))

    def cert(self, voters: int, *, threshold: int | None = None,
             tier: int = qor.Finality.VESK,
             position: qor.VotePosition = POSITION) -> qor.QuorumCert:
        """Accept votes of the first `voters` members over `position`; the threshold claimed
        is `voters` unless given."""
        message = position.canonical_vote_message()
        votes = tuple(qor.SignedVote(self.nodes[i], True, qor.sign(self.secret_keys[i], message))
                      for i in range(voters))
        return qor.QuorumCert(tier=tier, position=position,
                              threshold=voters if threshold is None else threshold, votes=votes)
