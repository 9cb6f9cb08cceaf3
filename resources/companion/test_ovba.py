#!/usr/bin/env python3
"""The VBA source compression and the PROJECT stream's data encryption."""
import os
import random
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ovba  # noqa: E402

# The format's own worked examples: no compression possible, and a normal one.
DOCUMENTED = [
    (b"abcdefghijklmnopqrstuv.",
     "01 19 B0 00 61 62 63 64 65 66 67 68 00 69 6A 6B 6C 6D 6E 6F 70 00 71 72 73 74 75 76 2E"),
    (b"#aaabcdefaaaaghijaaaaaklaaamnopqaaaaaaaaaaaarstuvwxyzaaa",
     "01 2F B0 00 23 61 61 61 62 63 64 65 82 66 00 70 61 67 68 69 6A 01 38 08 61 6B 6C 00 20 "
     "6D 6E 6F 70 06 71 02 70 04 00 72 73 74 75 76 10 77 78 79 7A 00 2C"),
]


def noise(size, seed=1):
    return bytes(random.Random(seed).randrange(256) for _ in range(size))


class Compression(unittest.TestCase):
    def test_documented_examples_compress_to_the_documented_bytes(self):
        for text, expected in DOCUMENTED:
            with self.subTest(text=text):
                self.assertEqual(ovba.compress(text), bytes.fromhex(expected))
                self.assertEqual(ovba.decompress(bytes.fromhex(expected)), text)

    def test_compress_then_decompress_gives_the_input_back(self):
        module = ovba.Module("modLexitally", "Public Sub showStats()\r\nEnd Sub\r\n").text()
        cases = {
            "empty": b"",
            "one byte": b"x",
            "a long run": b"a" * 5000,
            "module source": module,
            "exactly one chunk": (module * 100)[:4096],
            "one byte past a chunk": (module * 100)[:4097],
            "several chunks": module * 40,
            # Noise does not shrink: its chunks are stored raw.
            "noise": noise(4096 * 2 + 100),
            "noise then text": noise(3000) + module * 10,
        }
        for name, data in cases.items():
            with self.subTest(name):
                self.assertEqual(ovba.decompress(ovba.compress(data)), data)

    def test_text_shrinks(self):
        module = ovba.Module("m", "Dim a As Long\r\n" * 200).text()
        self.assertLess(len(ovba.compress(module)), len(module) // 4)

    def test_a_broken_container_is_refused(self):
        for name, data in {"no signature": b"\x02\x19\xb0\x00abc",
                           "bad chunk signature": b"\x01\x19\xa0\x00abc",
                           "copy before the chunk": b"\x01\x03\xb0\x01\x00\x10"}.items():
            with self.subTest(name), self.assertRaises(ValueError):
                ovba.decompress(data)


class Encryption(unittest.TestCase):
    PROJECT_ID = "{6B1C7C52-8E0A-4F43-9D55-0C3A2E4B7A10}"

    def test_every_seed_round_trips_within_the_documented_lengths(self):
        # CMG: 22 to 28 hex digits, GC: 16 to 22, DPB: at least 16.
        for seed in range(256):
            for data, low, high in ((bytes(4), 22, 28), (b"\xff", 16, 22), (b"\0", 16, 22)):
                with self.subTest(seed=seed, data=data):
                    text = ovba.encrypt(self.PROJECT_ID, data, seed)
                    self.assertTrue(low <= len(text) <= high, text)
                    self.assertEqual(ovba.decrypt(text), data)


if __name__ == "__main__":
    unittest.main()
