/*
 * Decodes one request line, an object or an array holding a token and a step, into a Request. The
 * helpers all pull from one LineReader, so they must run in the order of the text. A step is first
 * collected as a RawStep and decoded after its closing bracket, because in an object its tag may
 * follow other members. Faults travel as ReadFailure exceptions, gain a position in read_container
 * where they lack one, and become error text in Request::from_json.
 */
#include "line_reader.hpp"
#include "messages.hpp"
#include "raw_step.hpp"

#include <kuv/script-protocol/request.hpp>

#include <fmt/format.h>

namespace kuv::script {

namespace {

std::string read_token(LineReader& reader) {
    // The comparison also holds at the end of the text, where the peek is empty; refuse_value then
    // reports the EOF.
    if (reader.peek_past_white_space() != '"') reader.refuse_value("a string");
    reader.eat();
    return reader.read_string();
}

void read_op(LineReader& reader, RawStep& raw) {
    if (reader.peek_past_white_space() != '"') reader.refuse_value("variant identifier");
    reader.eat();
    auto op = Step::op_index(reader.read_string());
    // The tag has just been read, so the position is right after its closing quote.
    if (!op) reader.fail(op.error());
    raw.op = *op;
}

// Runs `body` over an array or object whose opening bracket has been seen,
// and gives an unplaced fault from inside it the position after `closer`.
template <class Body>
void read_container(LineReader& reader, char closer, Body&& body) {
    reader.open_container();
    // body starts just after the opening bracket and must eat the closing one itself before it
    // returns.
    reader.eat();
    try {
        body();
    } catch (ReadFailure& failure) {
        reader.place(failure, closer);
        // Rethrows the same object, so the index set by place travels with it. The budget is not
        // given back on this path; the reader is not used for further reading after a fault.
        throw;
    }
    reader.close_container();
}

// Reads the step's tag and sets its other members aside; the record is
// decoded once the whole step has been read.
RawStep read_raw_step(LineReader& reader) {
    RawStep raw;
    auto c = reader.peek_past_white_space();
    if (c == '{') {
        read_container(reader, '}', [&] {
            bool first = true;
            bool tagged = false;
            while (reader.next_key(first)) {
                std::string key = reader.read_key();
                if (key == "op") {
                    // Raised before the colon is read, so the position falls after the repeated
                    // key and not after its value.
                    if (tagged) LineReader::fail_unplaced(messages::duplicate_field("op"));
                    reader.read_colon();
                    read_op(reader, raw);
                    tagged = true;
                } else {
                    reader.read_colon();
                    Json value = reader.read_value();
                    // A list keeps the order of members and also repeated keys, which a JSON
                    // object would merge.
                    raw.members.emplace_back(std::move(key), std::move(value));
                }
            }
            // The closing brace is still uneaten here, so place can step over it and put the fault
            // just behind the step.
            if (!tagged) LineReader::fail_unplaced(messages::missing_field("op"));
            reader.eat();
        });
    } else if (c == '[') {
        raw.shape = RawStep::Shape::array;
        read_container(reader, ']', [&] {
            bool first = true;
            if (!reader.next_element(first)) LineReader::fail_unplaced(messages::missing_field("op"));
            read_op(reader, raw);
            while (reader.next_element(first)) raw.elements.push_back(reader.read_value());
            reader.eat();
        });
    } else {
        reader.refuse_value("internally tagged enum Step");
    }
    return raw;
}

Step read_step(LineReader& reader) {
    auto step = decode_raw_step(read_raw_step(reader));
    // The step's own container has already ended, so this fault takes its position from the
    // request's container around it.
    if (!step) LineReader::fail_unplaced(step.error());
    return std::move(*step);
}

Request read_request_object(LineReader& reader) {
    std::optional<std::string> token;
    std::optional<Step> step;
    read_container(reader, '}', [&] {
        bool first = true;
        while (reader.next_key(first)) {
            std::string key = reader.read_key();
            if (key == "token") {
                if (token) LineReader::fail_unplaced(messages::duplicate_field("token"));
                reader.read_colon();
                token = read_token(reader);
            } else if (key == "step") {
                if (step) LineReader::fail_unplaced(messages::duplicate_field("step"));
                reader.read_colon();
                step.emplace(read_step(reader));
            } else {
                reader.read_colon();
                // Unknown members are allowed and dropped; skipping them does not draw on the
                // nesting budget.
                reader.skip_value();
            }
        }
        if (!token) LineReader::fail_unplaced(messages::missing_field("token"));
        if (!step) LineReader::fail_unplaced(messages::missing_field("step"));
        reader.eat();
    });
    // Both values are set by now, since the body throws when either is missing.
    return Request{std::move(*token), std::move(*step)};
}

Request read_request_array(LineReader& reader) {
    constexpr std::string_view expected = "struct Request with 2 elements";
    std::optional<std::string> token;
    std::optional<Step> step;
    read_container(reader, ']', [&] {
        bool first = true;
        if (!reader.next_element(first)) LineReader::fail_unplaced(messages::invalid_length(0, expected));
        token = read_token(reader);
        if (!reader.next_element(first)) LineReader::fail_unplaced(messages::invalid_length(1, expected));
        step.emplace(read_step(reader));
        auto c = reader.peek_past_white_space();
        if (!c) reader.fail_at_peek("EOF while parsing a list");
        if (*c == ',') {
            reader.eat();
            // Nothing may follow the second element, so a comma is looked past only to choose the
            // message. The peek runs before fail_at_peek and moves the index, so the position
            // counts the byte after the white space.
            reader.fail_at_peek(reader.peek_past_white_space() == ']' ? "trailing comma" : "trailing characters");
        }
        if (*c != ']') reader.fail_at_peek("trailing characters");
        reader.eat();
    });
    return Request{std::move(*token), std::move(*step)};
}

Request read_request(LineReader& reader) {
    auto c = reader.peek_past_white_space();
    if (!c) reader.fail_at_peek("EOF while parsing a value");
    if (*c != '{' && *c != '[') reader.refuse_value("struct Request");
    Request request = *c == '{' ? read_request_object(reader) : read_request_array(reader);
    // White space may follow the request, but a second value on the same line is refused.
    if (reader.peek_past_white_space()) reader.fail_at_peek("trailing characters");
    return request;
}

} // namespace

std::expected<Request, std::string> Request::from_json(std::string_view line) {
    LineReader reader(line);
    // Only ReadFailure becomes an error result; other exceptions, such as a failed allocation,
    // pass to the caller.
    try {
        return read_request(reader);
    } catch (const ReadFailure& failure) {
        // The reader's current index stands in for a fault that reached this point without a
        // position.
        return std::unexpected(
            fmt::format("{} at {}", failure.message, reader.position_text(failure.index.value_or(reader.index()))));
    }
}

} // namespace kuv::script
