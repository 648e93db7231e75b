/*
 * Pins the exact text a Response writes: which members appear, in what order and how each is
 * spelled. Tests build an answer with the success or error factory, set optional members by hand,
 * then compare the output with literal JSON. to_line ends its text with a newline, while serialize
 * fills a string without one.
 */
#include <kuv/script-protocol/response.hpp>

#include <gtest/gtest.h>

namespace {

using kuv::script::Json;
using kuv::script::Response;

TEST(Response, LinesHoldTheAlwaysPresentMembersInOrder) {
    EXPECT_EQ(Response::error("x", false).to_line(),
              "{\"ok\":false,\"error\":\"x\",\"retryable\":false,\"screenshot_unsupported\":false}\n");
    EXPECT_EQ(Response::success().to_line(), "{\"ok\":true,\"retryable\":false,\"screenshot_unsupported\":false}\n");
}

TEST(Response, MemorySampleLines) {
    Response sample = Response::success();
    sample.memory_sample = kuv::script::MemorySample{1024, "resident_set"};
    EXPECT_EQ(sample.to_line(), "{\"ok\":true,\"retryable\":false,\"screenshot_unsupported\":false,"
                                "\"memory_sample\":{\"bytes\":1024,\"metric\":\"resident_set\"}}\n");
    // Clearing the byte count keeps the sample itself, so the member is still written, with null
    // for its bytes.
    sample.memory_sample->bytes.reset();
    EXPECT_NE(sample.to_line().find("{\"bytes\":null,\"metric\":\"resident_set\"}"), std::string::npos);
}

TEST(Response, OptionalMembersOnlyWhenSet) {
    Response answer = Response::error("main thread did not respond within 30s", false);
    answer.main_thread_stalled = true;
    // This flag has no member in the expected text, so the full comparison below also proves that
    // it stays off the line.
    answer.fast_retry = true;
    answer.id_evidence.push_back({"row_done", kuv::script::IdEvidenceClass::negative});
    answer.png_base64 = "iVBO";
    answer.capture_revision = 7;
    answer.fast_animations = true;
    // A JSON null counts as set: it is written as "data":null, whereas an untouched data member is
    // left out.
    answer.data = Json(nullptr);
    std::string line;
    answer.serialize(line);
    EXPECT_EQ(line, "{\"id_evidence\":[{\"family\":\"row_done\",\"class\":\"negative\"}],\"ok\":false,"
                    "\"error\":\"main thread did not respond within 30s\",\"retryable\":false,\"png_base64\":\"iVBO\","
                    "\"screenshot_unsupported\":false,\"capture_revision\":7,\"fast_animations\":true,\"data\":null,"
                    "\"main_thread_stalled\":true}");
}

TEST(Response, DataObjectsAreCompactAndKeyOrdered) {
    Response answer = Response::success();
    answer.data = Json::parse(R"({"z":[1.5,"a\"\n"],"a":{"y":null,"b":true}})");
    std::string line;
    answer.serialize(line);
    EXPECT_NE(line.find(R"("data":{"a":{"b":true,"y":null},"z":[1.5,"a\"\n"]})"), std::string::npos);
}

} // namespace
