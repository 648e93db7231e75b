// The generated matchers against a plain reference of the list's algorithm,
// over hosts that libpsl cannot judge by our byte rules: empty labels, upper
// case, stray bytes, bare wildcard nodes and cut-off rule names.
#include <kuv/part-http/public_suffix.hpp>

#include "public_suffix_rules.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <random>

namespace {

using kuv::psl::testing::ReferenceSuffixes;

// Mutated rule names stay close to listed suffixes, where one byte or one dot decides the answer.
// The seed is fixed, so a mismatch repeats on the next run, and ASSERT_EQ ends the test at the
// first one with the host in its trace.
TEST(PublicSuffixReference, AgreesOnHostileHosts) {
    const auto rules = kuv::psl::testing::read_rules();
    const ReferenceSuffixes reference(rules);
    std::vector<std::string> names = rules.plain;
    names.insert(names.end(), rules.wildcard_nodes.begin(), rules.wildcard_nodes.end());
    names.insert(names.end(), rules.exceptions.begin(), rules.exceptions.end());

    std::mt19937_64 random(424242);
    const auto pick = [&](const auto& items) { return items[random() % items.size()]; };
    // "*" and "!" are marks in a rule line but ordinary bytes in a host. "\xd1" opens a UTF-8
    // sequence without finishing it, and "\xff" occurs in no valid UTF-8.
    const std::vector<std::string> labels = {"", "a", "www", "city", "CO", "Com", "*", "!", "\xd1", "\xff", "x y", "ck"};

    std::size_t compared = 0;
    for (const auto& name : names) {
        for (int variant = 0; variant < 4; ++variant) {
            std::string host = name;
            switch (random() % 6) {
            case 0: host = pick(labels) + "." + host; break;
            case 1: host = "." + host; break;
            case 2: host += "."; break;
            // The + 1 lets the dot land behind the last byte too. At the front or beside another
            // dot it creates an empty label.
            case 3: host.insert(random() % (host.size() + 1), "."); break;
            case 4: host[random() % host.size()] = static_cast<char>(std::toupper(static_cast<unsigned char>(host[0]))); break;
            default: host = pick(labels) + "." + pick(labels) + "." + host; break;
            }
            SCOPED_TRACE(host);
            ASSERT_EQ(kuv::psl::public_suffix_len(host), reference.length(host));
            ++compared;
        }
    }
    for (int i = 0; i < 20000; ++i) {
        std::string host = pick(labels);
        for (auto extra = random() % 5; extra > 0; --extra) host += "." + pick(labels);
        SCOPED_TRACE(host);
        ASSERT_EQ(kuv::psl::public_suffix_len(host), reference.length(host));
        ++compared;
    }
    // The second loop gives 20000 comparisons, so at four per name more than 7500 names must have
    // been read; an unreadable list fails here.
    EXPECT_GT(compared, 50000u);
}

}  // namespace
