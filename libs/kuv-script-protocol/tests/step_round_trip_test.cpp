// Round trips over generated steps: every operation, its fields filled with
// values drawn at random by their types, written back and read again from
// the value, from the array form and from a request line.
#include <kuv/script-protocol/request.hpp>
#include <kuv/script-protocol/step.hpp>

#include <gtest/gtest.h>

#include <random>

namespace {

using kuv::script::Json;
using kuv::script::Step;
using kuv::script::StepRecord;

// Fills any step record with random values by picking the fill overload that matches each field's
// type; containers and optionals call back into fill for their contents. The fixed seed repeats
// the same draws on one standard library, but uniform_int_distribution may map them differently on
// another.
class Filler {
public:
    explicit Filler(unsigned seed) : m_random(seed) {}

    void fill(std::string& v) {
        static const char* texts[] = {"", "quick_capture", "row_done:Buy%20milk", "a\"b\\c", "tab\there",
                                      "line\nfeed", "\u00e9\u20ac\U0001F600", "\x01\x1f", "kuv::search"};
        v = texts[pick(std::size(texts))];
    }
    void fill(bool& v) { v = pick(2) == 1; }
    void fill(double& v) {
        // Includes the smallest and largest positive doubles to test that printing loses no
        // digits. NaN and infinities must stay out: the writer turns them into null, so they could
        // not come back equal.
        static const double numbers[] = {0, -0.0, 1, -1.5, 0.1, 1e30, 1e-7, 123456789.125, 5e-324, 1.7976931348623157e308};
        v = numbers[pick(std::size(numbers))];
    }
    // A bool field takes the plain bool overload instead, as a non-template wins over an equally
    // good template. For unsigned types the minimum is 0, so 0 is drawn twice as often as the
    // others.
    template <std::integral I>
    void fill(I& v) {
        const I values[] = {std::numeric_limits<I>::max(), std::numeric_limits<I>::min(), 0, 1, 42};
        v = values[pick(std::size(values))];
    }
    void fill(kuv::script::StepPoint& v) {
        fill(v.x);
        fill(v.y);
    }
    void fill(Json& v) {
        switch (pick(6)) {
        case 0: v = nullptr; break;
        case 1: v = "text"; break;
        case 2: v = -7; break;
        case 3: v = 2.5; break;
        case 4: v = Json::array({1u, "x", Json::object({{"k", false}})}); break;
        default: v = Json::object({{"b", Json::array()}, {"a", 1u}});
        }
    }
    void fill(kuv::script::Arguments& v) {
        v.clear();
        for (std::size_t i = pick(3); i > 0; --i) fill(v["arg" + std::to_string(i)]);
    }
    // The casts rely on enumerators numbered from 0 without gaps. A newly added one is not drawn
    // until the count passed to pick grows.
    void fill(kuv::script::ShotPolicy& v) { v = static_cast<kuv::script::ShotPolicy>(pick(3)); }
    void fill(kuv::script::DialogMode& v) { v = static_cast<kuv::script::DialogMode>(pick(2)); }
    template <class T>
    void fill(std::vector<T>& v) {
        v.resize(pick(3));
        for (auto& element : v) fill(element);
    }
    template <class T>
    void fill(std::optional<T>& v) {
        if (pick(3) == 0) v.reset();
        else fill(v.emplace());
    }

    // Walks the tuple of field descriptors, each of which carries a member pointer. The comma fold
    // runs left to right, so values are drawn in descriptor order.
    template <class Record>
    Record record() {
        Record record{};
        std::apply([&](const auto&... descriptor) { (fill(record.*(descriptor.member)), ...); }, Record::fields());
        return record;
    }

private:
    // The bounds are inclusive, hence n - 1; n must be at least 1, or the subtraction wraps.
    std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_random); }
    std::mt19937 m_random;
};

// Builds the positional form: the op name, then one element per field in descriptor order, as in
// ["tap","a",...]. Fields are known by position alone, so an omitted member needs a placeholder or
// later ones would shift.
template <class Record>
Json array_form(const Step& step) {
    Json object = step.to_value();
    Json array = Json::array({object["op"]});
    // Members the writer leaves out are false flags or unset values.
    auto element = [&](const auto& descriptor) {
        using Value = typename std::decay_t<decltype(descriptor)>::value_type;
        array.push_back(object.value(std::string(descriptor.name), std::is_same_v<Value, bool> ? Json(false) : Json()));
    };
    std::apply([&](const auto&... descriptor) { (element(descriptor), ...); }, Record::fields());
    return array;
}

// Requires equality with the starting step after each of three ways of reading. A failed ASSERT
// ends this operation's rounds only; the next operations still run.
template <std::size_t Op>
void round_trip_op(Filler& filler) {
    using Record = std::variant_alternative_t<Op, StepRecord>;
    for (int i = 0; i < 20; ++i) {
        Step step(filler.record<Record>());
        Json value = step.to_value();
        SCOPED_TRACE(kuv::script::to_json_text(value));

        auto from_value = Step::from_value(value);
        ASSERT_TRUE(from_value) << from_value.error();
        EXPECT_EQ(*from_value, step);

        auto from_array = Step::from_value(array_form<Record>(step));
        ASSERT_TRUE(from_array) << from_array.error();
        EXPECT_EQ(*from_array, step);

        // Only this path goes through real JSON text, so it alone covers string escapes and the
        // printing and parsing of numbers.
        auto request = kuv::script::Request::from_json(R"({"token":"t","step":)" + kuv::script::to_json_text(value) + "}");
        ASSERT_TRUE(request) << request.error();
        EXPECT_EQ(request->step, step);
    }
}

TEST(StepRoundTrip, EveryOperationThroughValueArrayAndRequestLine) {
    // One filler serves all operations, so adding a field or an operation changes the values drawn
    // for everything after it.
    Filler filler(20261214);
    [&]<std::size_t... Op>(std::index_sequence<Op...>) {
        (round_trip_op<Op>(filler), ...);
    }(std::make_index_sequence<kuv::script::step_op_count>{});
}

} // namespace
