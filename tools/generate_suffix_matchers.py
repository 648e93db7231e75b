#!/usr/bin/env python3
"""Turns the Public Suffix List into straight-line C++ matchers.

Each node of the rule tree that has rules below it becomes one function that
takes the next label from the right, branches on its length, then its first
byte, then compares the further bytes with constants, and either answers a
constant length or enters the function of a deeper node. Nothing is left for
run time: no table, no hashing, no allocation.

Nodes whose bodies come out identical share one function, and leaf rules and
wildcard-only nodes are answered inline by their parent, which keeps the
output small. The functions are cut into PARTS files of about equal size so
that even a two-core build compiles them in parallel.

Usage: generate_suffix_matchers.py LIST OUT_DIR PARTS
Writes OUT_DIR/suffix_nodes.hpp, OUT_DIR/suffix_top.cpp and
OUT_DIR/suffix_nodes_<k>.cpp for k in 0..PARTS-1.
"""

import os
import sys


class Node:
    def __init__(self, name):
        self.name = name            # the node's labels with their dots
        self.children = {}          # label (bytes) -> Node
        self.is_rule = False
        self.wildcard = False
        self.exceptions = set()     # labels (bytes)

    def has_rules_below(self):
        return bool(self.children or self.wildcard or self.exceptions)

    def is_wildcard_only(self):
        return self.wildcard and not self.children and not self.exceptions


def ascii_form(label):
    if label.isascii():
        return label
    return "xn--" + label.encode("punycode").decode("ascii")


def read_rules(path):
    rules = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line or line.startswith("//"):
                continue
            rule = line.split()[0]
            rules.append(rule)
            # An exception's mark is not part of its first label.
            mark = "!" if rule.startswith("!") else ""
            labels = rule[len(mark):].split(".")
            if not all(label.isascii() for label in labels):
                # The ASCII-compatible form is a rule of its own; the two forms never mix.
                rules.append(mark + ".".join(ascii_form(label) for label in labels))
    return rules


def build_tree(rules):
    root = Node("")

    def node_for(labels):
        node = root
        for label in reversed(labels):
            key = label.encode("utf-8")
            if key not in node.children:
                name = label if not node.name else label + "." + node.name
                node.children[key] = Node(name)
            node = node.children[key]
        return node

    for rule in rules:
        exception = rule.startswith("!")
        labels = (rule[1:] if exception else rule).split(".")
        if any("*" in label for label in labels[1:]) or any(not label for label in labels):
            sys.exit(f"unsupported rule: {rule}")
        if exception:
            node_for(labels[1:]).exceptions.add(labels[0].encode("utf-8"))
        elif labels[0] == "*":
            node_for(labels[1:]).wildcard = True
        else:
            node_for(labels).is_rule = True

    def check(node):
        for label in node.exceptions:
            child = node.children.get(label)
            if child is not None:
                sys.exit(f"exception label is also listed: {label!r} under {node.name}")
        for child in node.children.values():
            check(child)

    check(root)
    return root


def byte_literal(b):
    c = chr(b)
    if c.isascii() and (c.isalnum() or c == "-"):
        return f"'{c}'"
    return f"0x{b:02x}"


class Generator:
    def __init__(self):
        self.functions = []     # (name, comment, body)
        self.by_body = {}       # body text -> function name

    def own(self, node, parent, parent_own, label):
        """own(N) of a child node `node` = label.parent."""
        if node.is_rule:
            return len(node.name.encode("utf-8"))
        if label in parent.exceptions:
            return len(parent.name.encode("utf-8"))
        if parent.wildcard:
            return len(node.name.encode("utf-8"))
        return parent_own

    def action(self, child, own_child):
        length = len(child.name.encode("utf-8"))
        if not child.has_rules_below():
            return f"return {length};"
        if child.is_wildcard_only():
            return f"return detail::wildcard_below(cursor, {length}, {own_child});"
        return f"return detail::{self.matcher(child, own_child)}(cursor);"

    def dispatch(self, entries, indent):
        """entries: label bytes -> statement; returns the switch over lengths."""
        pad = " " * indent
        lines = [f"{pad}switch (label->size()) {{"]
        by_length = {}
        for label, statement in entries.items():
            by_length.setdefault(len(label), {}).setdefault(label[0], []).append((label, statement))
        for length in sorted(by_length):
            lines.append(f"{pad}case {length}:")
            by_first = by_length[length]
            nested = len(by_first) > 1
            if nested:
                lines.append(f"{pad}  switch (p[0]) {{")
            for first in sorted(by_first):
                inner = pad + ("    " if nested else "  ")
                if nested:
                    lines.append(f"{pad}  case {byte_literal(first)}:")
                for label, statement in sorted(by_first[first]):
                    tests = [f"p[{i}] == {byte_literal(b)}" for i, b in enumerate(label)]
                    if nested:
                        tests = tests[1:]  # the switch has compared the first byte
                    if tests:
                        lines.append(f"{inner}if ({' && '.join(tests)}) {statement}")
                    else:
                        lines.append(f"{inner}{statement}")
                lines.append(f"{inner}break;")
            if nested:
                lines.append(f"{pad}  default:")
                lines.append(f"{pad}    break;")
                lines.append(f"{pad}  }}")
                lines.append(f"{pad}  break;")
        lines.append(f"{pad}default:")
        lines.append(f"{pad}  break;")
        lines.append(f"{pad}}}")
        return lines

    def entries(self, node, own_node):
        entries = {}
        length = len(node.name.encode("utf-8"))
        for label in node.exceptions:
            entries[label] = f"return {length};"
        for label, child in node.children.items():
            entries[label] = self.action(child, self.own(child, node, own_node, label))
        return entries

    def matcher(self, node, own_node):
        length = len(node.name.encode("utf-8"))
        fallback = f"{length} + 1 + label->size()" if node.wildcard else f"{own_node}"
        lines = ["  const auto label = cursor.next_label();",
                 f"  if (!label) return {own_node};"]
        entries = self.entries(node, own_node)
        if entries:
            lines.append("  const auto* p = reinterpret_cast<const unsigned char*>(label->data());")
            lines += self.dispatch(entries, 2)
        lines.append(f"  return {fallback};")
        body = "\n".join(lines)
        name = self.by_body.get(body)
        if name is None:
            name = f"match_suffix_node_{len(self.functions)}"
            self.by_body[body] = name
            self.functions.append((name, node.name, body))
        return name

    def top_level(self, root):
        entries = {}
        for label, child in root.children.items():
            if child.has_rules_below():
                own_child = len(label)
                entries[label] = self.action(child, own_child)
        lines = ["  const auto label = cursor.next_label();",
                 "  if (!label) return 0;",
                 "  const auto* p = reinterpret_cast<const unsigned char*>(label->data());"]
        lines += self.dispatch(entries, 2)
        lines.append("  return label->size();")
        return "\n".join(lines)


HEADER_NOTE = "// Generated from the Public Suffix List by tools/generate_suffix_matchers.py; do not edit.\n"


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    list_path, out_dir, parts = sys.argv[1], sys.argv[2], int(sys.argv[3])
    root = build_tree(read_rules(list_path))
    generator = Generator()
    top_body = generator.top_level(root)

    os.makedirs(out_dir, exist_ok=True)
    declarations = "".join(
        f"std::size_t {name}(LabelCursor& cursor) noexcept;\n" for name, _, _ in generator.functions)
    write_if_changed(os.path.join(out_dir, "suffix_nodes.hpp"),
                     HEADER_NOTE + "#pragma once\n\n#include \"public_suffix/wildcard_below.hpp\"\n\n"
                     "namespace kuv::psl::detail {\n\n" + declarations + "\n}  // namespace kuv::psl::detail\n")

    write_if_changed(os.path.join(out_dir, "suffix_top.cpp"),
                     HEADER_NOTE + "#include \"suffix_nodes.hpp\"\n\nnamespace kuv::psl {\n\n"
                     "std::size_t public_suffix_len(LabelCursor& cursor) noexcept {\n" + top_body +
                     "\n}\n\n}  // namespace kuv::psl\n")

    # Parts of about equal size compile in about equal time.
    part_of = {}
    sizes = [0] * parts
    for name, _, body in sorted(generator.functions, key=lambda f: (-len(f[2]), f[0])):
        part = sizes.index(min(sizes))
        part_of[name] = part
        sizes[part] += len(body)
    for part in range(parts):
        chunks = [f"// {node_name}\nstd::size_t {name}(LabelCursor& cursor) noexcept {{\n{body}\n}}\n"
                  for name, node_name, body in generator.functions if part_of[name] == part]
        write_if_changed(os.path.join(out_dir, f"suffix_nodes_{part}.cpp"),
                         HEADER_NOTE + "#include \"suffix_nodes.hpp\"\n\nnamespace kuv::psl::detail {\n\n" +
                         "\n".join(chunks) + "\n}  // namespace kuv::psl::detail\n")


if __name__ == "__main__":
    main()
