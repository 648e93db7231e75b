#include <kuv/localization/fluent/bundle.hpp>

#include "../lib/icu_locale.hpp"

#include <kuv/localization/decimal.hpp>

#include <unicode/numberformatter.h>
#include <unicode/plurrule.h>

#include <algorithm>
#include <charconv>

namespace kuv::fluent {

// Sits behind a pointer, so moving a Bundle leaves the stored entries where they are, along with
// pointers to them.
class Bundle::Impl {
public:
    explicit Impl(std::string language_id) : cache(std::move(language_id)) {}

    std::unordered_map<std::string, Message> messages;
    std::unordered_map<std::string, Term> terms;
    std::unordered_map<std::string, Function> functions;
    ValueFormatter value_formatter;
    bool use_isolating = true;
    mutable FormatterCache cache;
};

namespace {

constexpr std::size_t max_placeables = 100;
// A chain of references stacks entries that may each nest as deep as the
// parser allows, so the resolver bounds its own recursion to stay well
// within a worker thread's stack.
constexpr std::size_t max_depth = 200;
constexpr std::string_view first_strong_isolate = "\u2068";
constexpr std::string_view pop_directional_isolate = "\u2069";

using PluralRulesPtr = std::shared_ptr<icu::PluralRules>;

// State of one format_pattern call.
class Scope {
public:
    Scope(const Bundle& bundle, const Bundle::Impl& impl, const Args* args, std::vector<std::string>& errors)
        : m_bundle(bundle), m_impl(impl), m_args(args), m_errors(errors) {}

    // The message being formatted counts as travelled, so a reference back to it is a cycle.
    void write_root(std::string& out, const Pattern& pattern) {
        // Patterns are recognised by address, so a cycle back to the start is noticed at once if
        // the caller passes the stored pattern and not a copy. There is no pop, as the Scope ends
        // with this call.
        m_travelled.push_back(&pattern);
        write_pattern(out, pattern);
    }

    void write_pattern(std::string& out, const Pattern& pattern) {
        // A pattern made of a single placeable gets no marks, as there is no surrounding text
        // whose direction could mix with it.
        bool isolate_candidates = m_impl.use_isolating && pattern.elements.size() > 1;
        for (const auto& element : pattern.elements) {
            // Once the format is abandoned, the enclosing patterns stop here too as the recursion
            // unwinds. Text written so far stays in the result.
            if (m_dirty) return;
            if (!element.placeable) {
                out += element.text;
                continue;
            }
            // The count runs over the whole call, nested patterns included, and does not go down
            // again. This bounds messages that refer to several others, which would multiply the
            // output without any cycle.
            if (++m_placeables > max_placeables) {
                m_dirty = true;
                m_errors.emplace_back("Too many placeables expanded");
                return;
            }
            using Kind = Expression::Kind;
            auto kind = element.placeable->kind;
            bool isolate =
                isolate_candidates && kind != Kind::Message && kind != Kind::Term && kind != Kind::StringLiteral;
            if (isolate) out += first_strong_isolate;
            write_expression(out, *element.placeable);
            // Written even if the expression was abandoned midway, so the marks stay paired.
            if (isolate) out += pop_directional_isolate;
        }
    }

private:
    // Writes a referenced pattern unless it is already being written further up.
    void write_tracked(std::string& out, const Pattern& pattern, const std::string& reference) {
        // The list holds the patterns on the current path, not all those seen, so a message may
        // refer to the same term twice in a row. If a refers to b and b back to a, the inner
        // reference is written as "{a}".
        if (std::find(m_travelled.begin(), m_travelled.end(), &pattern) != m_travelled.end()) {
            m_errors.emplace_back("Cyclic reference");
            out += '{' + reference + '}';
            return;
        }
        m_travelled.push_back(&pattern);
        write_pattern(out, pattern);
        m_travelled.pop_back();
    }

    static std::string reference_text(const Expression& e) {
        using Kind = Expression::Kind;
        std::string text = e.kind == Kind::Term ? "-" + e.name : e.kind == Kind::Variable ? "$" + e.name : e.name;
        if (e.kind == Kind::Function) text += "()";
        if (e.attribute) text += "." + *e.attribute;
        return text;
    }

    void write_error(std::string& out, const Expression& e, std::string description) {
        m_errors.push_back(std::move(description));
        out += '{' + reference_text(e) + '}';
    }

    template <class Entry>
    const Pattern* find_pattern(const Entry& entry, const std::optional<std::string>& attribute) {
        if (!attribute) {
            // A message may have attributes and no value; a term has a value by the parser's rule.
            if constexpr (std::is_same_v<Entry, Message>) return entry.value ? &*entry.value : nullptr;
            else return &entry.value;
        }
        for (const auto& a : entry.attributes)
            if (a.id == *attribute) return &a.value;
        return nullptr;
    }

    const Value* find_variable(const std::string& name) const {
        // Inside a term its own arguments replace the caller's altogether, even when there are
        // none, so the caller's variables do not show through.
        const Args* args = m_local_args ? &*m_local_args : m_args;
        if (!args) return nullptr;
        auto found = args->find(name);
        return found == args->end() ? nullptr : &found->second;
    }

    // False, and the format abandoned, once resolving goes deeper than allowed.
    bool may_descend() {
        // Writing and resolving share one depth count, since each can call the other. The error is
        // left out if the format was already abandoned, so one cause gives one report.
        if (m_depth < max_depth) return true;
        if (!m_dirty) m_errors.emplace_back("Expressions nested too deeply");
        m_dirty = true;
        return false;
    }

    void write_expression(std::string& out, const Expression& e) {
        if (!may_descend()) return;
        ++m_depth;
        write_expression_at_depth(out, e);
        --m_depth;
    }

    void write_expression_at_depth(std::string& out, const Expression& e) {
        using Kind = Expression::Kind;
        switch (e.kind) {
        case Kind::StringLiteral:
        case Kind::NumberLiteral:
            // A number literal takes the way through a value, so the value formatter sees it too
            // and "1.0" keeps its fraction digit.
            out += value_text(resolve(e));
            return;
        case Kind::Variable:
            if (const Value* value = find_variable(e.name)) {
                out += value_text(*value);
            } else {
                // A term may be referenced without the arguments it mentions, so inside one a
                // missing variable is not reported, though the text still shows it.
                if (!m_local_args) m_errors.push_back("Unknown variable: $" + e.name);
                out += "{$" + e.name + '}';
            }
            return;
        case Kind::Message: {
            auto found = m_impl.messages.find(e.name);
            if (found == m_impl.messages.end()) return write_error(out, e, "Unknown message: " + e.name);
            const Pattern* pattern = find_pattern(found->second, e.attribute);
            if (!pattern) return write_error(out, e, "No value: " + reference_text(e));
            return write_tracked(out, *pattern, reference_text(e));
        }
        case Kind::Term: {
            auto found = m_impl.terms.find(e.name);
            if (found == m_impl.terms.end()) return write_error(out, e, "Unknown term: -" + e.name);
            const Pattern* pattern = find_pattern(found->second, e.attribute);
            if (!pattern) return write_error(out, e, "No value: " + reference_text(e));
            // A term sees only the named arguments of its call.
            auto saved = std::move(m_local_args);
            m_local_args = Args{};
            if (e.arguments)
                for (const auto& named : e.arguments->named) (*m_local_args)[named.name] = resolve(*named.value);
            write_tracked(out, *pattern, reference_text(e));
            m_local_args = std::move(saved);
            return;
        }
        case Kind::Function: {
            Value result = call_function(e);
            if (std::holds_alternative<Error>(result)) {
                out += '{' + reference_text(e) + '}';
                return;
            }
            out += value_text(result);
            return;
        }
        case Kind::Select:
            // Variants are part of the pattern being written, so they are not tracked by
            // themselves; a reference inside one still goes through write_tracked.
            write_pattern(out, select_variant(e).value);
            return;
        case Kind::Placeable:
            write_expression(out, *e.inner);
            return;
        }
    }

    // Needs e.arguments to be set, as the parser does for a function expression. For an unknown
    // function the arguments are not evaluated, so their errors do not appear. A function signals
    // refusal by returning Error.
    Value call_function(const Expression& e) {
        auto found = m_impl.functions.find(e.name);
        if (found == m_impl.functions.end()) {
            m_errors.push_back("Unknown function: " + e.name + "()");
            return Error{};
        }
        std::vector<Value> positional;
        Args named;
        for (const auto& argument : e.arguments->positional) positional.push_back(resolve(argument));
        for (const auto& argument : e.arguments->named) named[argument.name] = resolve(*argument.value);
        Value result = found->second(positional, named);
        // A failed argument was described where it failed; only a call that
        // turns down arguments that resolved needs a description of its own.
        auto failed = [](const Value& value) { return std::holds_alternative<Error>(value); };
        bool arguments_failed = std::any_of(positional.begin(), positional.end(), failed) ||
                                std::any_of(named.begin(), named.end(), [&](const auto& n) { return failed(n.second); });
        if (failed(result) && !arguments_failed) m_errors.push_back("Invalid argument to " + e.name);
        return result;
    }

    Value resolve(const Expression& e) {
        if (!may_descend()) return Error{};
        ++m_depth;
        Value value = resolve_at_depth(e);
        --m_depth;
        return value;
    }

    Value resolve_at_depth(const Expression& e) {
        using Kind = Expression::Kind;
        switch (e.kind) {
        case Kind::StringLiteral:
            return e.name;
        case Kind::NumberLiteral:
            // A literal too large for a double, such as one of 400 digits, does not read as a
            // number and is passed on as text.
            if (auto number = number_from_literal(e.name)) return *number;
            return e.name;
        case Kind::Variable:
            if (const Value* value = find_variable(e.name)) return *value;
            if (!m_local_args) m_errors.push_back("Unknown variable: $" + e.name);
            return Error{};
        case Kind::Function:
            return call_function(e);
        case Kind::Placeable:
            return resolve(*e.inner);
        // Messages, terms and selects become their written text. A term attribute used as selector
        // thus yields a string to compare with the variant keys.
        default: {
            std::string text;
            write_expression(text, e);
            return text;
        }
        }
    }

    const Variant& select_variant(const Expression& select) {
        // The first matching variant wins, so for 1 in English a "[one]" placed before "[1]" is
        // taken. An Error matches no key and leads to the default.
        Value selector = resolve(*select.inner);
        for (const auto& variant : select.variants)
            if (key_matches(variant, selector)) return variant;
        return select.variants[select.default_variant];
    }

    bool key_matches(const Variant& variant, const Value& selector) const {
        // Text and numbers do not cross over: the string "1" does not match the key [1].
        if (const auto* text = std::get_if<std::string>(&selector)) return !variant.numeric_key && variant.key == *text;
        const auto* number = std::get_if<Number>(&selector);
        if (!number) return false;
        if (variant.numeric_key) {
            auto key = number_from_literal(variant.key);
            // Compared by value, so the key [1] also matches a number written as 1.0.
            return key && key->value == number->value;
        }
        return variant.key == m_bundle.plural_category(*number);
    }

    std::string value_text(const Value& value) const {
        // The installed formatter comes first and may decline by returning nothing; the plain
        // forms below then apply.
        if (m_impl.value_formatter)
            if (auto text = m_impl.value_formatter(value, m_impl.cache)) return *text;
        if (const auto* text = std::get_if<std::string>(&value)) return *text;
        if (const auto* number = std::get_if<Number>(&value)) {
            auto decimal = kuv::localization::Decimal::from_double(number->value);
            if (!decimal) return {};
            if (number->options.minimum_fraction_digits)
                decimal->pad_end(-static_cast<int>(std::min<std::uint64_t>(*number->options.minimum_fraction_digits, 20)));
            return decimal->to_plain_string();
        }
        if (const auto* custom = std::get_if<std::shared_ptr<const CustomValue>>(&value))
            return (*custom)->format(m_impl.cache);
        return {};
    }

    const Bundle& m_bundle;
    const Bundle::Impl& m_impl;
    const Args* m_args;
    std::optional<Args> m_local_args;
    std::vector<std::string>& m_errors;
    std::vector<const Pattern*> m_travelled;
    std::size_t m_placeables = 0;
    std::size_t m_depth = 0;
    bool m_dirty = false;
};

} // namespace

// The whole text has to be used up, so "1a" gives none. The digits after the point are kept as a
// minimum: "1.50" becomes 1.5 with two fraction digits, "3" asks for none.
std::optional<Number> number_from_literal(std::string_view text) {
    double value = 0;
    auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    Number number{value, {}};
    auto point = text.find('.');
    number.options.minimum_fraction_digits = point == std::string_view::npos ? 0 : text.size() - point - 1;
    return number;
}

Bundle::Bundle(std::string language_id) : m_impl(std::make_unique<Impl>(std::move(language_id))) {}
Bundle::Bundle(Bundle&&) noexcept = default;
Bundle& Bundle::operator=(Bundle&&) noexcept = default;
Bundle::~Bundle() = default;

// The first definition of an id stays and later ones are listed as conflicts, terms with their
// leading "-". The other entries of the resource are still added.
std::vector<std::string> Bundle::add_resource(Resource resource) {
    std::vector<std::string> conflicts;
    for (auto& message : resource.messages) {
        // Copied first, because the entry holding the id is moved from in the next step.
        std::string id = message.id;
        if (!m_impl->messages.emplace(id, std::move(message)).second) conflicts.push_back(id);
    }
    for (auto& term : resource.terms) {
        std::string id = term.id;
        if (!m_impl->terms.emplace(id, std::move(term)).second) conflicts.push_back("-" + id);
    }
    return conflicts;
}

// False when the name is taken; the function registered earlier stays.
bool Bundle::add_function(std::string name, Function function) {
    return m_impl->functions.emplace(std::move(name), std::move(function)).second;
}

void Bundle::set_value_formatter(ValueFormatter formatter) { m_impl->value_formatter = std::move(formatter); }
void Bundle::set_use_isolating(bool on) { m_impl->use_isolating = on; }
const std::string& Bundle::language_id() const { return m_impl->cache.language_id(); }
FormatterCache& Bundle::formatter_cache() const { return m_impl->cache; }

// Null for an unknown id. The pointer stays valid while resources are added, since the nodes of an
// unordered_map do not move.
const Message* Bundle::message(std::string_view id) const {
    auto found = m_impl->messages.find(std::string(id));
    return found == m_impl->messages.end() ? nullptr : &found->second;
}

std::string Bundle::format_pattern(const Pattern& pattern, const Args* args, std::vector<std::string>& errors) const {
    // Plain text needs no Scope. The parser joins neighbouring text, so a multi-line message
    // without placeables also ends here.
    if (pattern.elements.size() == 1 && !pattern.elements.front().placeable) return pattern.elements.front().text;
    std::string out;
    Scope(*this, *m_impl, args, errors).write_root(out, pattern);
    return out;
}

// Cardinal and ordinal rules are cached under separate keys. A language id that does not read as a
// locale uses the English rules, and a failure further on gives "other".
std::string Bundle::plural_category(const Number& number) const {
    bool ordinal = number.options.type == NumberOptions::Type::Ordinal;
    const auto* rules = m_impl->cache.find_or_create<PluralRulesPtr>(
        ordinal ? "plural:ordinal" : "plural:cardinal", [&]() -> std::optional<PluralRulesPtr> {
            auto locale = kuv::localization::read_locale(language_id());
            UErrorCode status = U_ZERO_ERROR;
            PluralRulesPtr made(icu::PluralRules::forLocale(locale.value_or(icu::Locale("en")),
                                                            ordinal ? UPLURAL_TYPE_ORDINAL : UPLURAL_TYPE_CARDINAL,
                                                            status));
            if (U_FAILURE(status) || !made) return std::nullopt;
            return made;
        });
    if (!rules) return "other";
    // Shown fraction digits change the category ("1.0" is not "one" in English).
    auto decimal = kuv::localization::Decimal::from_double(number.value);
    if (!decimal) return "other";
    if (number.options.minimum_fraction_digits)
        decimal->pad_end(-static_cast<int>(std::min<std::uint64_t>(*number.options.minimum_fraction_digits, 20)));
    std::string digits = decimal->to_plain_string();
    UErrorCode status = U_ZERO_ERROR;
    // The plural rules look at the digits as formatted. For 1 with a minimum of one fraction digit
    // the text is "1.0" and the lower bound -1, so minFraction(1) keeps the zero that ICU would
    // otherwise drop. The root locale will do, as the formatted text itself is not shown.
    auto formatted = icu::number::NumberFormatter::withLocale(icu::Locale::getRoot())
                         .precision(icu::number::Precision::minFraction(-decimal->lower()))
                         .formatDecimal(icu::StringPiece(digits.data(), static_cast<int32_t>(digits.size())), status);
    auto category = (*rules)->select(formatted, status);
    if (U_FAILURE(status)) return "other";
    std::string out;
    category.toUTF8String(out);
    return out;
}

} // namespace kuv::fluent
