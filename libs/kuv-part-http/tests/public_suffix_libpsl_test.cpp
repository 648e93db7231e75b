// Differential test: our generated matchers against libpsl loaded from the same
// list file, over every rule in both forms and a large set of generated hosts.
#include <kuv/part-http/public_suffix.hpp>

#include "public_suffix_rules.hpp"

#include <gtest/gtest.h>
#include <libpsl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using kuv::psl::testing::is_ascii;
using kuv::psl::testing::read_rules;
using kuv::psl::testing::RuleSet;

class PublicSuffixVsLibpsl : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_rules = new RuleSet(read_rules());
        s_psl = psl_load_file(KUV_PUBLIC_SUFFIX_LIST);
    }
    static void TearDownTestSuite() {
        psl_free(s_psl);
        delete s_rules;
    }

    static std::size_t libpsl_len(const std::string& host) {
        const char* suffix = psl_unregistrable_domain(s_psl, host.c_str());
        return suffix ? std::strlen(suffix) : 0;
    }

    // libpsl takes the node of a wildcard rule for a public suffix of its own
    // ("kawasaki.jp" from "*.kawasaki.jp"); the list's algorithm falls back to
    // the rules above it. Those hosts are compared in their own test.
    static bool is_bare_wildcard_node(const std::string& host) {
        return std::find(s_rules->wildcard_nodes.begin(), s_rules->wildcard_nodes.end(), host) !=
                   s_rules->wildcard_nodes.end() &&
               !s_rules->plain_set.contains(host);
    }

    void expect_agreement(const std::vector<std::string>& hosts) {
        std::size_t compared = 0;
        for (const auto& host : hosts) {
            if (is_bare_wildcard_node(host)) continue;
            ++compared;
            EXPECT_EQ(kuv::psl::public_suffix_len(host), libpsl_len(host)) << host;
        }
        EXPECT_GT(compared, hosts.size() / 2);
    }

    static inline RuleSet* s_rules = nullptr;
    static inline psl_ctx_t* s_psl = nullptr;
};

TEST_F(PublicSuffixVsLibpsl, ListedFormsBothAgree) {
    ASSERT_NE(s_psl, nullptr);
    ASSERT_GT(s_rules->plain.size(), 5000u);
    std::vector<std::string> hosts;
    for (const auto& rule : s_rules->plain) {
        hosts.push_back(rule);
        hosts.push_back("a." + rule);
        hosts.push_back("b.a." + rule);
        if (!is_ascii(rule)) continue;
        const auto dot = rule.find('.');
        const auto leftmost = rule.substr(0, dot);
        const auto rest = dot == std::string::npos ? std::string() : rule.substr(dot);
        // One byte less, one byte more, and an upper-case letter: no longer the listed label.
        if (leftmost.size() > 1) hosts.push_back("a." + leftmost.substr(0, leftmost.size() - 1) + rest);
        hosts.push_back("a." + leftmost + "z" + rest);
        hosts.push_back("a." + std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(leftmost[0])))) + leftmost.substr(1) + rest);
    }
    for (const auto& node : s_rules->wildcard_nodes) {
        hosts.push_back(node);
        hosts.push_back("x." + node);
        hosts.push_back("www." + node);
        hosts.push_back("y.x." + node);
    }
    for (const auto& exception : s_rules->exceptions) {
        hosts.push_back(exception);
        hosts.push_back("y." + exception);
        hosts.push_back("z.y." + exception);
    }
    expect_agreement(hosts);
}

TEST_F(PublicSuffixVsLibpsl, GeneratedHostsAgree) {
    // Hosts made of random labels in front of random rule names, cut at random
    // places, with labels drawn from the list itself so that deep rules are hit.
    std::mt19937_64 random(20260214);
    std::vector<std::string> names = s_rules->plain;
    names.insert(names.end(), s_rules->wildcard_nodes.begin(), s_rules->wildcard_nodes.end());
    names.insert(names.end(), s_rules->exceptions.begin(), s_rules->exceptions.end());
    const std::vector<std::string> labels = {"a", "www", "city", "co", "com", "mail", "x-y", "1", "xn--abc", "ex", "nz"};
    const auto pick = [&](const auto& items) { return items[random() % items.size()]; };

    std::vector<std::string> hosts;
    for (int i = 0; i < 60000; ++i) {
        std::string name = pick(names);
        if (random() % 4 == 0) {
            // Drop leading labels of a rule: hosts that end at inner nodes.
            const auto dot = name.find('.');
            if (dot != std::string::npos) name = name.substr(dot + 1);
        }
        for (auto extra = random() % 3; extra > 0; --extra) name = pick(labels) + "." + name;
        hosts.push_back(std::move(name));
    }
    for (int i = 0; i < 2000; ++i) hosts.push_back(pick(labels) + "." + pick(labels));
    expect_agreement(hosts);
}

// Where libpsl's handling differs from the byte rules of the list's algorithm,
// our answers follow the list's algorithm.
TEST_F(PublicSuffixVsLibpsl, KnownDifferences) {
    struct Case {
        const char* host;
        std::size_t ours;
        std::size_t libpsl;
        const char* why;
    };
    const Case cases[] = {
        {"kawasaki.jp", 2, 11, "libpsl counts a wildcard rule's node as a rule of its own"},
        {"a..com", 3, 4, "libpsl keeps the dot in front of an empty label"},
        {"..co.uk", 5, 6, "libpsl keeps the dot in front of an empty label"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(kuv::psl::public_suffix_len(c.host), c.ours) << c.host;
        EXPECT_EQ(libpsl_len(c.host), c.libpsl) << c.host;
    }
}

}  // namespace
