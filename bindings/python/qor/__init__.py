"""qor: the certificate core of the consensus engine, from Python.

A binding of the C interface (qor.h, the shared library libqor_capi) through ctypes: records
are dataclasses, byte strings are bytes, and every refusal of the library is an exception under
qor.Error named after its sentinel (qor.ErrQCBelowThreshold), carrying the exact error text.

    cert = qor.QuorumCert.unmarshal_binary(wire)
    with qor.KeyTable.from_compressed(committee) as table:
        cert.verify_for_policy(table, epoch_height=h, required_threshold=67,
                               accepted_tier=qor.Finality.VESK)
"""

from . import errors
from ._capi import lib as _lib
from .bls import (
    Context,
    first_invalid_signature,
    public_from_secret_key,
    public_key_from_compressed_bytes,
    secret_key_from_bytes,
    secret_key_from_seed,
    sign,
    signature_from_bytes,
    verify,
)
from .chain import (
    QC_FINALITY,
    QUORUM_CERT_VERSION,
    Finality,
    KeyTable,
    QuorumCert,
    SignedVote,
    VotePosition,
    verify_many,
    vesk_quorum,
    vesk_signer_floor,
)
from .config import (
    BridgeProfile,
    BuiltinBridgeProfile,
    BuiltinProfile,
    ChainSecurityProfile,
    alpha_for_k,
    builtin_bridge_profile,
    builtin_profile,
    equal_stake_supermajority_threshold,
    half_stake_floor,
    two_thirds_stake_floor,
)
from .errors import *  # noqa: F403  (Error, PlainError, InterfaceError and each sentinel)
from .ids import (
    NODE_ID_PREFIX,
    cb58_decode,
    cb58_encode,
    hex_decode,
    node_id_from_string,
    node_id_json,
    node_id_string,
    node_id_unmarshal_json,
    short_id_from_prefixed_string,
    short_id_from_string,
    to_short_id,
)

__version__ = "0.1.0"

__all__ = [
    "Context", "first_invalid_signature", "public_from_secret_key",
    "public_key_from_compressed_bytes", "secret_key_from_bytes", "secret_key_from_seed", "sign",
    "signature_from_bytes", "verify",
    "QC_FINALITY", "QUORUM_CERT_VERSION", "Finality", "KeyTable", "QuorumCert", "SignedVote",
    "VotePosition", "verify_many", "vesk_quorum", "vesk_signer_floor",
    "BridgeProfile", "BuiltinBridgeProfile", "BuiltinProfile", "ChainSecurityProfile",
    "alpha_for_k", "builtin_bridge_profile", "builtin_profile",
    "equal_stake_supermajority_threshold", "half_stake_floor", "two_thirds_stake_floor",
    "NODE_ID_PREFIX", "cb58_decode", "cb58_encode", "hex_decode", "node_id_from_string",
    "node_id_json", "node_id_string", "node_id_unmarshal_json", "short_id_from_prefixed_string",
    "short_id_from_string", "to_short_id",
    "errors", "library_version",
]
__all__ += errors.__all__


def library_version() -> str:
    """The version of the shared library in use ("0.1.0")."""
    return str(_lib.qor_version().decode("ascii"))
