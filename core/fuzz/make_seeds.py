#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora from the fixtures and conformance
corpora in core/testdata: core/fuzz/corpus/<target>/<sha1 of the content>,
and their dictionaries: core/fuzz/dict/<target>.dict.

Usage: core/fuzz/make_seeds.py [--envelope-dir DIR]
  --envelope-dir DIR also writes seeds for an envelope parser (every expected
  envelope of the fixtures and the envelope corpus) into DIR.
Each target's folder is emptied and rewritten, so the result depends only on
the test data. At most MAX_SEEDS files per target, chosen evenly.
"""
import argparse
import base64
import csv
import hashlib
import io
import os
import json
import pathlib
import shutil

HERE = pathlib.Path(__file__).resolve().parent
TESTDATA = HERE.parent / "testdata"
FIXTURES = TESTDATA / "fixtures"
CORPORA = TESTDATA / "corpora"
MAX_SEEDS = 300


def case_dirs():
    """Every fixture folder: public wallets first, then the edge cases."""
    public = sorted(p for p in FIXTURES.glob("public-*") if p.is_dir())
    negative = sorted(p for p in (FIXTURES / "negative").iterdir() if p.is_dir())
    return public + negative


def records(text: bytes):
    """Splits a wallet data file into raw records: line feeds outside quotes."""
    out, start, quoted = [], 0, False
    for i, b in enumerate(text):
        if b == ord('"'):
            quoted = not quoted
        elif b == ord("\n") and not quoted:
            out.append(text[start : i + 1])
            start = i + 1
    if start < len(text):
        out.append(text[start:])
    return out


def corpus(name):
    return json.loads((CORPORA / name).read_text(encoding="utf-8"))


def text_of(entry_input):
    """The input bytes of a corpus entry (base64 form when present)."""
    if "text_b64" in entry_input:
        return base64.b64decode(entry_input["text_b64"])
    return entry_input["text"].encode("utf-8", "surrogatepass")


def spread(items, limit):
    """At most limit items, taken evenly from the whole list."""
    if len(items) <= limit:
        return items
    step = len(items) / limit
    return [items[int(i * step)] for i in range(limit)]


def wallet_file_seeds():
    seeds = [(d / "wallet.csv").read_bytes() for d in case_dirs()]
    seeds += [text_of(e["input"]) for e in corpus("csv_read.json")]
    return seeds


def recover_seeds():
    wallet = (FIXTURES / "public-1" / "wallet.csv").read_bytes()
    rows = records(wallet)
    # The whole wallet, then the header with each record alone: every chain
    # tag and path form reaches the key step from a short input.
    seeds = [wallet] + [rows[0] + r for r in rows[1:]]
    seeds += [(d / "wallet.csv").read_bytes() for d in case_dirs()[3:]]
    seeds += spread([text_of(e["input"]) for e in corpus("csv_read.json")], 60)
    return seeds


def derivation_path_seeds():
    seeds = []
    for d in case_dirs():
        text = (d / "wallet.csv").read_text(encoding="utf-8", errors="surrogateescape")
        for row in list(csv.reader(io.StringIO(text, newline="")))[1:]:
            if len(row) >= 6:
                seeds.append(row[5].encode("utf-8", "surrogateescape"))
    chain_ids = [text_of(e["input"]) for e in corpus("chain_id.json")]
    seeds += [b"main/" + c + b"/0" for c in spread(chain_ids, 80)]
    literals = [text_of(e["input"]) for e in corpus("index_literal.json")]
    seeds += [b"testnet3/1/" + lit for lit in spread(literals, 120)]
    return seeds


def mnemonic_seeds():
    seeds = []
    for d in case_dirs():
        seeds += [line for line in (d / "shares.txt").read_bytes().split(b"\n") if line]
    return seeds


def envelope_seeds():
    seeds = [(d / "expected-envelope.json").read_bytes() for d in case_dirs()]
    seeds += [e["expected"]["text"].encode("utf-8", "surrogatepass") for e in corpus("envelope.json")]
    return seeds


# Tokens the fuzzer would take long to guess. The mnemonic dictionary adds
# the whole BIP39 English list.
CSV_TOKENS = ['"', ",", "\n", "\r\n", '""', "\ufeff", "evm", "evm-bsc", "tron", "solana",
              "btc--1", "btc--3", "main/1/0", "testnet3/", "0x", ",0x1f"]
DICTS = {
    "wallet_file_fuzz": CSV_TOKENS,
    "recover_fuzz": CSV_TOKENS,
    "derivation_path_fuzz": ["main/", "testnet3/", "/", ",", "0x", "0X", "0b", "0o", "_", "+", "-",
                             "2147483647", "2147483648", "4294967295", "4294967296"],
    "mnemonic_fuzz": [" ", "\t", "\u3000", "\u00a0", "\u2003"],
}


def write_dict(name, tokens):
    path = HERE / "dict" / f"{name}.dict"
    path.parent.mkdir(exist_ok=True)
    if name == "mnemonic_fuzz":
        words = (HERE.parent / "data" / "bip39_english.txt").read_text(encoding="ascii").split()
        tokens = tokens + words
    lines = []
    for t in tokens:
        escaped = "".join(c if 0x20 <= ord(c) < 0x7F and c not in '"\\' else
                          "".join(f"\\x{b:02x}" for b in c.encode("utf-8")) for c in t)
        lines.append(f'"{escaped}"')
    path.write_text("\n".join(lines) + "\n", encoding="ascii")


def write(folder: pathlib.Path, seeds):
    unique = list(dict.fromkeys(seeds))  # first occurrence order
    chosen = spread(unique, MAX_SEEDS)
    if folder.exists():
        shutil.rmtree(folder)
    folder.mkdir(parents=True)
    for s in chosen:
        (folder / hashlib.sha1(s).hexdigest()).write_bytes(s)
    total = sum(len(s) for s in chosen)
    print(f"{os.path.relpath(folder, HERE.parent.parent)}: {len(chosen)} seeds, {total} bytes")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--envelope-dir", type=pathlib.Path)
    args = parser.parse_args()
    targets = {
        "wallet_file_fuzz": wallet_file_seeds,
        "recover_fuzz": recover_seeds,
        "derivation_path_fuzz": derivation_path_seeds,
        "mnemonic_fuzz": mnemonic_seeds,
    }
    for name, make in targets.items():
        write(HERE / "corpus" / name, make())
        write_dict(name, DICTS[name])
    if args.envelope_dir:
        write(args.envelope_dir.resolve(), envelope_seeds())


if __name__ == "__main__":
    main()
