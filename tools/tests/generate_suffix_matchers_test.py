"""The rule reading of the suffix matcher generator, on small lists."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import generate_suffix_matchers as generator  # noqa: E402


def rules_of(text):
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "list.dat")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return generator.read_rules(path)


class ReadRules(unittest.TestCase):
    def test_international_rules_get_their_ascii_form_beside_them(self):
        cases = [
            ("plain rule", "テスト\n", ["テスト", "xn--zckzah"]),
            ("wildcard", "*.テスト\n", ["*.テスト", "*.xn--zckzah"]),
            ("exception keeps its mark in front", "!ウェブ.テスト\n", ["!ウェブ.テスト", "!xn--gckc5l.xn--zckzah"]),
            ("ascii exception stands alone", "!www.ck\n", ["!www.ck"]),
            ("comments and blanks are skipped", "// note\n\nck   trailing\n", ["ck"]),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual(rules_of(text), expected)

    def test_an_international_exception_lands_under_its_wildcard_in_both_forms(self):
        root = generator.build_tree(rules_of("*.テスト\n!ウェブ.テスト\n"))
        ascii_node = root.children["xn--zckzah".encode()]
        self.assertTrue(ascii_node.wildcard)
        self.assertEqual(ascii_node.exceptions, {b"xn--gckc5l"})
        self.assertEqual(root.children["テスト".encode()].exceptions, {"ウェブ".encode()})


if __name__ == "__main__":
    unittest.main()
