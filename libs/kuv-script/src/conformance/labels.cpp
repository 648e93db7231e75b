// Step labels: the op word, then the fields the step acts on, each written
// unchanged and separated by a blank.
#include <kuv/script/conformance.hpp>

#include <kuv/base/overloaded.hpp>

#include <fmt/format.h>

namespace kuv::script {
namespace {

// Only the type of the step matters here, for its static op word; the field is passed in by the
// caller.
template <class Kind>
std::string word_and(const Kind&, std::string_view field) {
    return fmt::format("{} {}", Kind::op, field);
}

// Fallback for kinds without a case of their own in element_label. The test is settled at compile
// time: a kind whose id converts to a string view gives the op and the id, the others give the op
// alone.
template <class Kind>
std::string id_label(const Kind& step) {
    if constexpr (requires { std::string_view(step.id); }) return word_and(step, step.id);
    else return std::string(Kind::op);
}

} // namespace

// Names a step in error texts: to_step and the test driver put the label in front of the reason.
// An Expand with id "files" and row 2 reads "expand files 2".
std::string element_label(const TestStep& step) {
    using namespace test_step;
    // A lambda for an exact kind wins over the generic last one, so a new kind compiles unlisted
    // and gets the id_label form.
    return std::visit(
        Overloaded{
            [](const Navigate& s) { return word_and(s, s.route); },
            [](const Screenshot& s) { return fmt::format("shot {}", s.name); },
            [](const KeyStroke& s) { return word_and(s, s.key); },
            [](const KeyPhase& s) { return word_and(s, s.key); },
            [](const Pointer& s) { return word_and(s, s.kind); },
            [](const AssertAnnounced& s) { return word_and(s, s.text); },
            [](const AssertRoute& s) { return word_and(s, s.route); },
            [](const AssertOpenedUrl& s) { return word_and(s, s.url); },
            [](const Expand& s) { return fmt::format("expand {} {}", s.id, s.row); },
            [](const TreeMove& s) { return fmt::format("tree_move {} {}", s.id, s.row); },
            [](const ContextMenu& s) { return fmt::format("context_menu {} {}", s.id, s.item); },
            [](const Toolbar& s) { return word_and(s, s.item); },
            [](const ToolbarSet& s) { return word_and(s, s.item); },
            // The audit's element, the presented title and the answers stay out.
            [](const A11yAudit&) { return std::string(A11yAudit::op); },
            [](const AssertPresented&) { return std::string(AssertPresented::op); },
            [](const Respond&) { return std::string(Respond::op); },
            [](const RespondText&) { return std::string(RespondText::op); },
            [](const auto& s) { return id_label(s); },
        },
        step);
}

} // namespace kuv::script
