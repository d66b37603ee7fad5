#!/usr/bin/env python3
# Independent reference: Blowfish ECB from python-cryptography, CFB8 and the key/IV rules by hand.
import hashlib, base64, sys
from cryptography.hazmat.decrepit.ciphers.algorithms import Blowfish
from cryptography.hazmat.primitives.ciphers import Cipher, modes
def enc(passphrase: bytes, plain: bytes) -> str:
    key = hashlib.sha1(passphrase).digest()
    ecb = Cipher(Blowfish(key), modes.ECB()).encryptor()
    reg = ecb.update(b"\0" * 8)
    out = bytearray()
    for p in plain:
        c = ecb.update(reg)[0] ^ p
        out.append(c)
        reg = reg[1:] + bytes([c])
    return base64.b64encode(bytes(out)).decode()
# Reference test vector for the raw cipher (key 0x00*8, plain 0x00*8 -> 4EF997456198DD78)
assert Cipher(Blowfish(bytes(8)), modes.ECB()).encryptor().update(bytes(8)).hex().upper() == "4EF997456198DD78"
for p, t in [(b"key", b"hello"), (b"", b"The quick brown fox"), ("pässwort".encode(), "Grüße".encode()), (b"key", bytes(range(256)))]:
    print(repr(p), repr(t[:20]), enc(p, t))
