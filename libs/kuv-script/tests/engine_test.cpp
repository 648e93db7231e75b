// The engine's parts on the main thread and below it: settings, the line
// reader, memory answers, and steps run against a headless tree.
#include "lib/connection.hpp"
#include "lib/settings.hpp"

#include <kuv/script/engine.hpp>
#include <kuv/script/memory.hpp>

#include <kuv/core/node_creation.hpp>
#include <kuv/tree/testing/core_fixture.hpp>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using namespace kuv::script;

// The text must be a step the reader accepts, because the result is unwrapped without a check.
Step step_of(std::string_view json) { return *Step::from_value(Json::parse(json)); }

TEST(EngineSettings, PortsAreDigitsWithAnOptionalPlus) {
    // The largest port is 65535. One more, or a number too long for any integer type, gives no
    // port instead of wrapping around. Zero and leading zeros are accepted, but spaces and line
    // feeds are not trimmed.
    const std::pair<std::string_view, std::optional<std::uint16_t>> cases[] = {
        {"8080", 8080}, {"+8080", 8080}, {"08080", 8080}, {"0", 0},          {"65535", 65535},
        {"65536", {}},  {"-8080", {}},   {"+", {}},       {"-", {}},         {"", {}},
        {"80a", {}},    {"8080 ", {}},   {" 8080", {}},   {"8080\n", {}},    {"99999999999999999999", {}},
    };
    for (const auto& [text, port] : cases) {
        SCOPED_TRACE(std::string(text));
        EXPECT_EQ(detail::parse_port(text), port);
    }
}

TEST(EngineSettings, OutsideSecondsAreUsedOnlyWhenFinitePositiveAndBounded) {
    EXPECT_EQ(detail::usable_seconds(2.5), 2.5);
    // Large finite values are cut to 86400 seconds, which is one day, while values that make no
    // sense as a duration give nothing.
    EXPECT_EQ(detail::usable_seconds(1e300), 86400.0);
    for (double bad : {0.0, -5.0, std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(detail::usable_seconds(bad), std::nullopt);
    EXPECT_EQ(detail::usable_seconds(std::nullopt), std::nullopt);

    EXPECT_EQ(detail::parse_seconds("45.7"), 45.7);
    EXPECT_EQ(detail::parse_seconds("+45"), 45.0);
    // Parsing only reads the number, so a negative one comes through. Turning it down is left to
    // usable_seconds.
    EXPECT_EQ(detail::parse_seconds("-5"), -5.0);
    // One plus sign may lead, but no second sign may follow it.
    for (std::string_view bad : {"", "+", "+-5", "++5", "abc", "5s", " 5"}) EXPECT_EQ(detail::parse_seconds(bad), std::nullopt) << bad;
}

TEST(EngineConnection, TokensCompareWhole) {
    EXPECT_TRUE(detail::same_token("secret", "secret"));
    EXPECT_FALSE(detail::same_token("secret", "secres"));
    EXPECT_FALSE(detail::same_token("secret", "secret2"));
    EXPECT_FALSE(detail::same_token("", "x"));
}

// Each case reads from fds[0] through a Connection and plays the other side on fds[1]. TearDown
// closes only the writing end.
class LineReader : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0); }
    void TearDown() override {
        if (fds[1] >= 0) ::close(fds[1]);
    }
    void send(std::string_view bytes) { ASSERT_EQ(::write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size())); }
    // Leaves -1 behind so that TearDown does not close the same descriptor twice, when its number
    // may already belong to something else.
    void hang_up() { ::close(std::exchange(fds[1], -1)); }
    int fds[2] = {-1, -1};
};

TEST_F(LineReader, ReadsLinesAndALastLineWithoutALineFeed) {
    detail::Connection connection(fds[0]);
    send("one\ntwo\nthree");
    hang_up();
    EXPECT_EQ(connection.read_line(), "one");
    EXPECT_EQ(connection.read_line(), "two");
    // The closed socket ends the stream, and the unfinished line is still handed out once before
    // the reader reports the end.
    EXPECT_EQ(connection.read_line(), "three");
    EXPECT_EQ(connection.read_line(), std::nullopt);
}

TEST_F(LineReader, InvalidTextAndEndlessLinesEndTheConnection) {
    {
        detail::Connection connection(fds[0]);
        // The bytes ff and fe never occur in UTF-8, so the second line ends the connection instead
        // of being returned damaged.
        send("ok\n\xff\xfe\nnever\n");
        EXPECT_EQ(connection.read_line(), "ok");
        EXPECT_EQ(connection.read_line(), std::nullopt);
    }
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    detail::Connection connection(fds[0]);
    // Sends up to 20 times 64 KiB, or 1.25 MiB, without a line feed. It has its own thread because
    // send blocks once the socket's buffer is full, and the reader must run meanwhile.
    // MSG_NOSIGNAL turns a closed peer into an error instead of a signal that would end the
    // process.
    std::thread writer([this] {
        const std::string chunk(64 * 1024, 'x');
        for (int i = 0; i < 20; ++i)
            if (::send(fds[1], chunk.data(), chunk.size(), MSG_NOSIGNAL) < 0) return;
    });
    EXPECT_EQ(connection.read_line(), std::nullopt);
    ::shutdown(fds[0], SHUT_RDWR);
    // Joined only after the shutdown above, which makes a blocked send fail. Otherwise the join
    // could wait forever.
    writer.join();
}

TEST(MemoryUsage, AnswersTheReadingAndComparesItWithTheLimit) {
    const Response plain = memory_usage(std::nullopt);
    ASSERT_TRUE(plain.ok);
    const Json& data = *plain.data;
    EXPECT_GT(data["bytes"].get<std::uint64_t>(), 0u);
    EXPECT_TRUE(data["limit_bytes"].is_null());
    EXPECT_EQ(data["metric"], "resident_set");
    EXPECT_TRUE(data["message"].get<std::string>().starts_with("Memory usage: ")) << data["message"];
    EXPECT_TRUE(data["message"].get<std::string>().ends_with(" bytes) [resident_set]")) << data["message"];

    // Any running process uses more than one byte, so this limit is certain to be exceeded. The
    // failed answer still carries the reading in its data, and only the error text adds the
    // verdict.
    const Response limited = memory_usage(1);
    ASSERT_FALSE(limited.ok);
    EXPECT_FALSE(limited.retryable);
    EXPECT_TRUE(limited.error_text->ends_with("[resident_set]; limit 0.00 MB (1 bytes); exceeds limit"))
        << *limited.error_text;
    EXPECT_EQ(limited.data->at("limit_bytes"), 1);
    EXPECT_FALSE(limited.data->at("message").get<std::string>().ends_with("exceeds limit"));

    // 2 to the power of 60 bytes is far above any real memory use, so the limit holds.
    EXPECT_TRUE(memory_usage(std::uint64_t(1) << 60).ok);
}

class StepsOnATree : public kuv::testing::CoreTest {
protected:
    // The node joins the tree under root with its id, while its frame is given to the headless
    // toolkit separately. A case can therefore change the frame later without touching the tree.
    kuv::NodeId mount(std::string_view element_id, kuv::Rect frame) {
        const auto node = kuv::tree::create_node("kuv.container", {});
        kuv::with_tree([&](kuv::Tree& tree) {
            tree.append_child(root, node);
            tree.set_element_id(node, std::string(element_id));
        });
        headless->set_frame(node, frame);
        return node;
    }
};

TEST_F(StepsOnATree, WaitForAnswersUntilTheElementHasAVisibleFrame) {
    Response answer = run_step(step_of(R"({"op":"wait_for","id":"corvane_mission"})"), 1);
    EXPECT_EQ(answer.error_text, "no element \"corvane_mission\"");
    EXPECT_TRUE(answer.retryable);
    EXPECT_TRUE(answer.id_evidence.empty());

    // With a height of 0 the element exists but covers no area, so the answer changes its reason
    // and stays retryable.
    const auto node = mount("corvane_mission", {0, 0, 200, 0});
    answer = run_step(step_of(R"({"op":"wait_for","id":"corvane_mission"})"), 2);
    EXPECT_EQ(answer.error_text, "\"corvane_mission\" has no visible frame");
    EXPECT_TRUE(answer.retryable);

    headless->set_frame(node, {0, 0, 200, 40});
    answer = run_step(step_of(R"({"op":"wait_for","id":"corvane_mission"})"), 3);
    ASSERT_TRUE(answer.ok) << *answer.error_text;
    // Only the successful wait records evidence for the id; the first failed attempt left the list
    // empty.
    ASSERT_EQ(answer.id_evidence.size(), 1u);
    EXPECT_EQ(answer.id_evidence[0].family, "corvane_mission");
    EXPECT_EQ(answer.id_evidence[0].use_class, IdEvidenceClass::observed);
}

TEST_F(StepsOnATree, InventoryAndRefusals) {
    mount("corvane_website", {0, 0, 10, 10});
    const Response mounted = run_step(step_of(R"({"op":"id_mounted"})"), 1);
    ASSERT_TRUE(mounted.ok);
    EXPECT_EQ(*mounted.data, Json::array({"corvane_website"}));
    EXPECT_TRUE(mounted.id_evidence.empty());

    const Response catalog = run_step(step_of(R"({"op":"id_catalog"})"), 2);
    ASSERT_TRUE(catalog.ok);
    EXPECT_EQ(catalog.data->at("schema_version"), 1);

    // run_step has no connection to send repeated readings over, so trying again cannot help and
    // the refusal is final.
    const Response watch = run_step(step_of(R"({"op":"memory_watch","interval_ms":1000})"), 3);
    EXPECT_EQ(watch.error_text, "memory_watch requires a transport connection");
    EXPECT_FALSE(watch.retryable);
}

}  // namespace
