#include <kuv/part-http/public_suffix.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

using kuv::psl::LabelCursor;
using kuv::psl::public_suffix_len;

struct Case {
    std::string host;
    std::size_t expected;
};

TEST(PublicSuffix, AnswersTheListsAlgorithm) {
    const Case cases[] = {
        {"", 0},
        {"com", 3},
        {"example.com", 3},
        {"a.b.c.example.com", 3},
        {"localhost", 9},
        {std::string(40, 'q'), 40},
        {"co.uk", 5},
        {"x.y.co.uk", 5},
        {"uk", 2},
        // Private rules count like ICANN ones.
        {"basketball", 10},
        {"nz.basketball", 13},
        {"x.aus.basketball", 14},
        // A wildcard node that is no rule falls back to its parent.
        {"kawasaki.jp", 2},
        {"x.kawasaki.jp", 13},
        {"y.x.kawasaki.jp", 13},
        {"city.kawasaki.jp", 11},
        {"a.city.kawasaki.jp", 11},
        {"ck", 2},
        {"x.ck", 4},
        {"www.ck", 2},
        {"pg", 2},
        {"a.pg", 4},
        {"b.a.pg", 4},
        // An empty label is a label: counted by a wildcard, listed nowhere.
        {".pg", 3},
        {"a..com", 3},
        {"..co.uk", 5},
        {".uk", 2},
        {"example.com.", 0},
        // Bytes compare exactly.
        {"example.CO.UK", 2},
        {"example.Co.uk", 2},
        {"c.uk", 2},
        {"coo.uk", 2},
        // A wildcard covers a listed child that has rules of its own.
        {"ex.futurecms.at", 15},
        {"y.ex.futurecms.at", 17},
        {"z.y.ex.futurecms.at", 17},
        // Internationalised rules in either form; the forms never mix.
        {"пр.срб", 11},
        {"a.пр.срб", 11},
        {"xn--o1ach.xn--90a3ac", 20},
        {"xn--o1ach.срб", 6},
        {"пр.xn--90a3ac", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(public_suffix_len(c.host), c.expected);
    }
}

TEST(PublicSuffix, CursorSteps) {
    LabelCursor done_cursor("example.com");
    done_cursor.done = true;
    EXPECT_EQ(public_suffix_len(done_cursor), 0u);

    // remaining 0 with done clear yields one empty label, then nothing.
    LabelCursor empty("");
    EXPECT_EQ(empty.next_label(), std::string_view());
    EXPECT_TRUE(empty.done);
    EXPECT_EQ(empty.next_label(), std::nullopt);

    LabelCursor cursor("a..b.");
    EXPECT_EQ(cursor.next_label(), "");
    EXPECT_EQ(cursor.next_label(), "b");
    EXPECT_EQ(cursor.next_label(), "");
    EXPECT_FALSE(cursor.done);
    EXPECT_EQ(cursor.next_label(), "a");
    EXPECT_TRUE(cursor.done);
    EXPECT_EQ(cursor.remaining, 1u);
}

TEST(PublicSuffix, ReadsNoByteOutsideTheHost) {
    // Each host sits in a heap block of its own exact size, so AddressSanitizer
    // reports any read past either end.
    for (const std::string host : {"", ".", "..", "x.", "co.uk", "a.pg", "city.kawasaki.jp", "\xd1"}) {
        SCOPED_TRACE(host);
        const auto copy = std::make_unique<char[]>(host.size());
        std::copy(host.begin(), host.end(), copy.get());
        EXPECT_LE(public_suffix_len(std::string_view(copy.get(), host.size())), host.size());
    }
}

TEST(PublicSuffix, DomainCheckIgnoresCaseAndOneTrailingDot) {
    const std::pair<std::string, bool> cases[] = {
        {"co.uk", true},  {"CO.UK", true},     {"co.uk.", true},    {"Co.Uk.", true},
        {"com", true},    {"example.com", false}, {"example.com.", false},
        {"", false},      {".", false},        {"co.uk..", false},  {"x.kawasaki.jp", true},
        {"kawasaki.jp", false}, {"localhost", true},
    };
    for (const auto& [domain, expected] : cases) {
        SCOPED_TRACE(domain);
        EXPECT_EQ(kuv::psl::is_public_suffix(domain), expected);
    }
}

}  // namespace
