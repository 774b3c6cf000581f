"""The encodings shared with the agent: URL-safe Base64 with padding and the payload
envelope (compact JSON, one zlib stream, URL-safe Base64)."""

import base64
import binascii
import json
import re
import zlib

_ALPHABET = re.compile(r"[A-Za-z0-9_-]*")

# An envelope never needs more than this once inflated; a larger one is refused rather than
# held in memory.
MAX_INFLATED = 64 * 1024 * 1024


def b64decode(text):
    """Bytes of URL-safe Base64 text (padding optional, whitespace ignored), or None."""
    if not isinstance(text, str):
        return None
    cleaned = "".join(text.split()).replace("=", "")
    if len(cleaned) % 4 == 1 or not _ALPHABET.fullmatch(cleaned):
        return None
    try:
        return base64.urlsafe_b64decode(cleaned + "=" * (-len(cleaned) % 4))
    except (binascii.Error, ValueError):
        return None


def b64encode(data):
    return base64.urlsafe_b64encode(data).decode("ascii")


def decode_envelope(text):
    """The JSON value inside a payload envelope, or None when it is not one."""
    raw = b64decode(text)
    if raw is None:
        return None
    try:
        inflater = zlib.decompressobj()
        plain = inflater.decompress(raw, MAX_INFLATED)
        if inflater.unconsumed_tail or not inflater.eof:
            return None
        return json.loads(plain.decode("utf-8"))
    except (zlib.error, UnicodeDecodeError, ValueError, RecursionError):
        return None


def encode_envelope(value):
    compact = json.dumps(value, separators=(",", ":")).encode("utf-8")
    return b64encode(zlib.compress(compact))
