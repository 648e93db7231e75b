/*
 * Checks a value that holds one of several kinds, through a small error type derived from it: its
 * tag, typed access, visiting, and comparison.
 */
#include <kuv/base/one_of.hpp>
#include <kuv/base/overloaded.hpp>

#include <gtest/gtest.h>

#include <string>

namespace {

struct Missing {
    bool operator==(const Missing&) const = default;
};
struct Refused {
    std::string reason;
    bool operator==(const Refused&) const = default;
};

// Inherits the constructors, so a kind converts straight into the error. The order of the kinds
// fixes the tags: Missing is 0, Refused is 1.
class LookupError final : public kuv::OneOf<Missing, Refused> {
public:
    using OneOf::OneOf;

    std::string text() const {
        // Each kind needs a matching lambda; one added to the list without it does not compile.
        return std::visit(kuv::Overloaded{[](const Missing&) { return std::string("missing"); },
                                          [](const Refused& kind) { return "refused: " + kind.reason; }},
                          value());
    }
};

// The return relies on the implicit conversion from Refused.
LookupError refuse(std::string reason) { return Refused{std::move(reason)}; }

TEST(OneOf, HoldsExactlyOneKind) {
    const LookupError missing = Missing{};
    const LookupError refused = refuse("closed");
    EXPECT_EQ(missing.tag(), 0u);
    EXPECT_EQ(refused.tag(), 1u);
    EXPECT_TRUE(refused.is<Refused>());
    EXPECT_FALSE(refused.is<Missing>());
    ASSERT_NE(refused.get_if<Refused>(), nullptr);
    EXPECT_EQ(refused.get_if<Refused>()->reason, "closed");
    // Asking for the kind not held gives null.
    EXPECT_EQ(missing.get_if<Refused>(), nullptr);
    EXPECT_EQ(refused.text(), "refused: closed");
}

TEST(OneOf, ComparesKindAndPayload) {
    EXPECT_EQ(refuse("a"), refuse("a"));
    // The kind is the same here, so the payload alone makes them differ.
    EXPECT_NE(refuse("a"), refuse("b"));
    EXPECT_NE(LookupError(Missing{}), refuse("a"));
}

}  // namespace
