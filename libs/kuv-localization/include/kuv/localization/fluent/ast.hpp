// The syntax tree of a Fluent resource (Fluent Syntax 1.0), as the resolver
// needs it: comments and junk are dropped, line ends are "\n" and the common
// indentation of multiline patterns is already removed.
//
// The parser is the system's own (no C++ Fluent library exists); its junk
// recovery matches the reference parser's, so a broken entry costs only itself.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kuv::fluent {

struct Expression;

// Text, or a placeable holding an expression.
struct PatternElement {
    std::string text;
    std::shared_ptr<const Expression> placeable;
};

struct Pattern {
    std::vector<PatternElement> elements;
};

struct NamedArgument {
    std::string name;
    std::shared_ptr<const Expression> value;  // a string or number literal
};

struct CallArguments {
    std::vector<Expression> positional;
    std::vector<NamedArgument> named;
};

struct Variant {
    bool numeric_key = false;
    std::string key;  // identifier, or the number literal's text
    Pattern value;
};

struct Expression {
    enum class Kind { StringLiteral, NumberLiteral, Variable, Message, Term, Function, Select, Placeable };
    Kind kind = Kind::StringLiteral;
    // Literal value (unescaped string, number text), or the referenced name.
    std::string name;
    std::optional<std::string> attribute;
    std::optional<CallArguments> arguments;  // functions always, terms optionally
    // Select: the selector; Placeable: the nested expression.
    std::shared_ptr<const Expression> inner;
    std::vector<Variant> variants;
    std::size_t default_variant = 0;
};

struct Attribute {
    std::string id;
    Pattern value;
};

struct Message {
    std::string id;
    std::optional<Pattern> value;
    std::vector<Attribute> attributes;
};

struct Term {
    std::string id;  // without the leading "-"
    Pattern value;
    std::vector<Attribute> attributes;
};

struct SyntaxError {
    std::size_t offset = 0;  // byte offset in the source where the entry failed
    std::string message;
};

struct Resource {
    std::vector<Message> messages;
    std::vector<Term> terms;
};

// Parses a whole source. Entries that fail to parse are skipped up to the next
// line that may start an entry and reported; every other entry is kept.
std::pair<Resource, std::vector<SyntaxError>> parse(std::string_view source);

} // namespace kuv::fluent
