/*
 * Checks how a drop target decides on an offer and which handlers it calls as a drag hovers,
 * leaves or drops. Both hover and drop judge the offer they are given and return the chosen
 * operation, with 0 meaning refused. A hover flag, shared between copies of a target, decides
 * whether enter and leave are due. Recording handlers write each call into a log, so the order of
 * calls can be compared too.
 */
#include <kuv/spec/drop_target.hpp>

#include <kuv/base/app_dirs.hpp>
#include <kuv/base/log.hpp>
#include <kuv/base/panic.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each offer sits at 3,4 and comes from this app, which is why the log entries for drops end in
// "at 3,4 local".
kuv::DragOffer offer_of(std::vector<std::string> types, std::vector<std::uint8_t> operations) {
    return kuv::DragOffer{std::move(types), std::move(operations), 3.0, 4.0, true};
}

std::vector<kuv::TransferItem> one_text_item() {
    return {kuv::TransferItem{{{"text/plain", kuv::SharedBytes::copy_of("dropped")}}}};
}

// Records what the target called, in order.
struct Calls {
    std::vector<std::string> log;
};

// The handlers keep a reference to calls, and copies of the target share it, so calls must outlive
// them all.
kuv::DropTarget recording_target(Calls& calls, std::vector<std::string> types) {
    kuv::DropTarget target([&calls](kuv::DropEvent event) {
        // Reads the first representation of the first item, and at() throws if there is none.
        calls.log.push_back("drop " + std::string(event.items.at(0).representations.at(0).data.text()) + " op " +
                            std::to_string(event.operation) + " at " + std::to_string(static_cast<int>(event.x)) +
                            "," + std::to_string(static_cast<int>(event.y)) +
                            (event.from_this_app ? " local" : " foreign"));
        return event.operation;
    });
    target.accepted_types = std::move(types);
    target.on_enter = [&calls](const kuv::DragOffer&) { calls.log.push_back("enter"); };
    target.on_leave = [&calls] { calls.log.push_back("leave"); };
    return target;
}

TEST(DropTarget, AcceptanceByTypesAndPredicate) {
    struct Case {
        const char* name;
        std::vector<std::string> accepted;
        std::optional<std::uint8_t> predicate_answer;
        kuv::DragOffer offer;
        std::uint8_t expected;
    };
    // Matching types lead only to operation 1, and only if the offer lists it; an offer of just 2
    // is refused. Types are compared with case, so text/Plain does not match. A predicate replaces
    // the type check, but its answer must be listed in the offer and must not be 0.
    const Case cases[] = {
        {"matching type, copy allowed", {"text/plain"}, {}, offer_of({"text/html", "text/plain"}, {1}), 1},
        {"matching type, only move allowed", {"text/plain"}, {}, offer_of({"text/plain"}, {2}), 0},
        {"no matching type", {"text/plain"}, {}, offer_of({"text/Plain"}, {1}), 0},
        {"nothing accepted", {}, {}, offer_of({"text/plain"}, {0, 1}), 0},
        {"predicate answers a listed code", {}, 2, offer_of({}, {1, 2}), 2},
        {"predicate answers an unlisted code", {}, 3, offer_of({}, {1, 2}), 0},
        {"predicate answers 0 although 0 is listed", {}, 0, offer_of({}, {0}), 0},
        {"predicate overrides matching types", {"text/plain"}, 0, offer_of({"text/plain"}, {1}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kuv::DropTarget target([](kuv::DropEvent event) { return event.operation; });
        target.accepted_types = c.accepted;
        // Tests whether an answer is present, not its value, so a case with answer 0 does install
        // a predicate.
        if (c.predicate_answer) target.predicate = [answer = *c.predicate_answer](const kuv::DragOffer&) { return answer; };
        EXPECT_EQ(target.hover(c.offer), c.expected);
        EXPECT_EQ(target.is_hovered(), c.expected != 0);
        // The copy shares the hover flag, so in the accepted cases this drop follows an accepted
        // hover. The handler returns the operation it was given, which makes the result of drop
        // the decision itself.
        kuv::DropTarget fresh = target;
        EXPECT_EQ(fresh.drop(c.offer, one_text_item()), c.expected);
    }
}

TEST(DropTarget, EnterOncePerHoverAndLeaveOnlyAfterAnAcceptedOne) {
    Calls calls;
    auto target = recording_target(calls, {"text/plain"});
    target.leave();
    EXPECT_TRUE(calls.log.empty());

    EXPECT_EQ(target.hover(offer_of({"text/plain"}, {1})), 1);
    EXPECT_EQ(target.hover(offer_of({"text/plain"}, {1})), 1);
    EXPECT_EQ(target.hover(offer_of({"image/png"}, {1})), 0);
    EXPECT_EQ(target.hover(offer_of({"image/png"}, {1})), 0);
    // Four hovers give two calls: the second accepted one is no new enter, and only the first
    // refused one ends the hover.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"enter", "leave"}));

    // Copies share the hover flag.
    auto copy = target;
    EXPECT_EQ(target.hover(offer_of({"text/plain"}, {1})), 1);
    EXPECT_TRUE(copy.is_hovered());
    copy.leave();
    EXPECT_FALSE(target.is_hovered());
    // The flag was already cleared through the copy, so this call adds no second leave.
    target.leave();
    EXPECT_EQ(calls.log, (std::vector<std::string>{"enter", "leave", "enter", "leave"}));
}

TEST(DropTarget, DropHandsOverTheItemsAndEndsTheHover) {
    Calls calls;
    auto target = recording_target(calls, {"text/plain"});
    EXPECT_EQ(target.hover(offer_of({"text/plain"}, {1})), 1);
    EXPECT_EQ(target.drop(offer_of({"text/plain"}, {1}), one_text_item()), 1);
    EXPECT_FALSE(target.is_hovered());
    // The leave handler runs after the drop handler, so cleanup done on leave cannot come before
    // the drop.
    EXPECT_EQ(calls.log, (std::vector<std::string>{"enter", "drop dropped op 1 at 3,4 local", "leave"}));

    // A drop without a hover calls neither enter nor leave.
    calls.log.clear();
    EXPECT_EQ(target.drop(offer_of({"text/plain"}, {1}), one_text_item()), 1);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"drop dropped op 1 at 3,4 local"}));

    // A refused drop discards the items and ends a hover that was accepted before.
    calls.log.clear();
    EXPECT_EQ(target.hover(offer_of({"text/plain"}, {1})), 1);
    EXPECT_EQ(target.drop(offer_of({"image/png"}, {1}), one_text_item()), 0);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"enter", "leave"}));
}

TEST(DropTarget, PanickingHandlersAreContained) {
    // Static, so the hook reaches it without a capture and it remains valid after the test
    // returns. Comparing with the count taken before keeps earlier recoveries out of the result.
    static int recoveries = 0;
    kuv::set_recovery_hook([] { ++recoveries; });
    const int before = recoveries;
    kuv::log::Capture capture;

    Calls calls;
    kuv::DropTarget target([](kuv::DropEvent) -> std::uint8_t { throw kuv::Panic("drop failed"); });
    target.accepted_types = {"text/plain"};
    target.on_enter = [](const kuv::DragOffer&) { throw 42; };
    target.on_leave = [&calls] {
        // Logged before throwing, to show that the handler did run.
        calls.log.push_back("leave");
        throw kuv::Panic("leave failed");
    };

    // The enter handler failing does not undo the acceptance.
    EXPECT_EQ(target.hover(offer_of({"text/plain"}, {1})), 1);
    EXPECT_TRUE(target.is_hovered());
    // The drop handler failing counts as 0, and the hover still ends.
    EXPECT_EQ(target.drop(offer_of({"text/plain"}, {1}), one_text_item()), 0);
    EXPECT_FALSE(target.is_hovered());
    EXPECT_EQ(calls.log, (std::vector<std::string>{"leave"}));

    kuv::DropTarget deciding([](kuv::DropEvent) { return kuv::drop_copy; });
    deciding.predicate = [](const kuv::DragOffer&) -> std::uint8_t { throw kuv::Panic("predicate failed"); };
    // A failing predicate refuses the offer. No enter call is due then, so this adds a single
    // recovery.
    EXPECT_EQ(deciding.hover(offer_of({}, {0, 1})), 0);
    // One recovery each for the enter, drop, leave and predicate handlers. The thrown 42 carries
    // no text, hence the placeholder in the first message.
    EXPECT_EQ(recoveries - before, 4);
    EXPECT_EQ(capture.messages("kuv_process::ffi_guard"),
              (std::vector<std::string>{"panic contained at an FFI boundary: <non-string panic>",
                                        "panic contained at an FFI boundary: drop failed",
                                        "panic contained at an FFI boundary: leave failed",
                                        "panic contained at an FFI boundary: predicate failed"}));
}

} // namespace
