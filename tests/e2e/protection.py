"""What a web application needs to talk to a password-protected agent, written from the
protocol alone (Python's cryptography package, no code of the agent): the key string, the
password proof, the request cipher; and a runner for the agent's command line.

Key string: computer identifier + "~#~" + password. Cipher key: the key string's UTF-8
bytes when they are exactly 32 bytes, else their SHA-256 digest. Cipher: AES-256-CBC with
PKCS#7 padding and the initialisation vector b"VantreeAgentIV16". Proof: lower-case hex
SHA-256 of the key string. Ciphertexts travel as URL-safe Base64 with padding.
"""

import base64
import hashlib
import json
import os
import subprocess

from cryptography.hazmat.primitives import padding
from cryptography.hazmat.primitives.ciphers import Cipher, algorithms, modes

SEPARATOR = "~#~"
IV = b"VantreeAgentIV16"


def key_string(computer_id, password):
    return computer_id + SEPARATOR + password


def proof(computer_id, password):
    return hashlib.sha256(key_string(computer_id, password).encode("utf-8")).hexdigest()


def _cipher(key_text):
    key = key_text.encode("utf-8")
    if len(key) != 32:
        key = hashlib.sha256(key).digest()
    return Cipher(algorithms.AES(key), modes.CBC(IV))


def encrypt(plaintext, key_text):
    """URL-safe Base64 (padded) of the ciphertext of the bytes."""
    padder = padding.PKCS7(128).padder()
    padded = padder.update(plaintext) + padder.finalize()
    encryptor = _cipher(key_text).encryptor()
    return base64.urlsafe_b64encode(encryptor.update(padded) + encryptor.finalize()).decode()


def decrypt(text, key_text):
    """The plaintext bytes of a URL-safe Base64 ciphertext."""
    decryptor = _cipher(key_text).decryptor()
    padded = decryptor.update(base64.urlsafe_b64decode(text)) + decryptor.finalize()
    unpadder = padding.PKCS7(128).unpadder()
    return unpadder.update(padded) + unpadder.finalize()


def encrypted_request(inner, key_text, **outer):
    """An encrypted request around the inner request object, with extra outer members."""
    request = {"request_type": "encrypted",
               "encrypted_request": encrypt(json.dumps(inner).encode("utf-8"), key_text)}
    request.update(outer)
    return request


def cli_environment(home, extra_env=None):
    """The environment of a command-line run confined to the home, with the file store."""
    env = {key: value for key, value in os.environ.items()
           if not key.startswith(("VANTREE_", "DBUS_", "XDG_"))
           and key not in ("DISPLAY", "WAYLAND_DISPLAY")}
    env.update(home.environment())
    env["VANTREE_SECRET_STORE"] = "file"
    env.update(extra_env or {})
    return env


def run_cli(binary, home, args, stdin=b"", extra_env=None, timeout=60):
    """Runs `vantree ARGS` in the home; answers the completed process (text output)."""
    completed = subprocess.run([str(binary), *args], input=stdin, capture_output=True,
                               env=cli_environment(home, extra_env), cwd=str(home.path),
                               timeout=timeout)
    completed.stdout = completed.stdout.decode("utf-8", "replace")
    completed.stderr = completed.stderr.decode("utf-8", "replace")
    return completed


def status(binary, home, extra_env=None):
    """The object printed by `vantree status --json`."""
    completed = run_cli(binary, home, ["status", "--json"], extra_env=extra_env)
    assert completed.returncode == 0, completed.stderr
    return json.loads(completed.stdout)


def set_password(binary, home, password, extra_env=None):
    completed = run_cli(binary, home, ["password", "set", "--stdin"],
                        stdin=password.encode("utf-8") + b"\n", extra_env=extra_env)
    assert completed.returncode == 0, completed.stderr
