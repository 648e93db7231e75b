/*
 * Drives ThreadSlot through creation, teardown and misuse, each scenario on a fresh thread so that
 * it meets unused slots and the thread's exit runs the destructors. States and probes write to a
 * journal that the test body owns and the thread reaches through a thread-local pointer. The
 * journal is compared only after on_fresh_thread returns, because its last entries are written
 * while the thread ends.
 */
#include <kuv/base/thread_slot.hpp>
#include <kuv/testing/fresh_thread.hpp>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// What the states and probes of one scenario saw, in order.
thread_local std::vector<std::string>* t_journal = nullptr;

// Does nothing on a thread that set no journal, so a test may use the states without one. The
// pointer has no destructor, so the entries of thread exit can still go through it.
void note(std::string entry) {
    if (t_journal) t_journal->push_back(std::move(entry));
}

struct Counter {
    Counter() { note("created"); }
    ~Counter() { note("destroyed"); }
    int value = 0;
};
constinit thread_local kuv::ThreadSlot<Counter> t_counter{"test: counter used after its thread's teardown"};

// Destroyed after the counter when constructed before the counter's first use.
struct LateProbe {
    ~LateProbe() {
        note(t_counter.if_alive() == nullptr ? "if_alive null" : "if_alive state");
        note(t_counter.if_created() == nullptr ? "if_created null" : "if_created state");
        // The panic has to be caught in here: an exception that leaves a destructor ends the
        // process.
        try {
            (void)t_counter.get();
            note("get answered");
        } catch (const kuv::Panic& panic) {
            note(std::string("panic: ") + panic.what());
        }
    }
};

TEST(ThreadSlot, CreatedOnFirstUseAndDestroyedWhenTheThreadExits) {
    std::vector<std::string> journal;
    kuv::testing::on_fresh_thread([&] {
        t_journal = &journal;
        // Only looks and creates nothing, which is why "first use" comes before "created" in the
        // journal.
        EXPECT_EQ(t_counter.if_created(), nullptr);
        note("first use");
        t_counter.get().value = 7;
        EXPECT_EQ(t_counter.get().value, 7);
        EXPECT_EQ(t_counter.if_alive(), &t_counter.get());
        EXPECT_EQ(t_counter.if_created(), &t_counter.get());
        note("thread ends");
    });
    EXPECT_EQ(journal, (std::vector<std::string>{"first use", "created", "thread ends", "destroyed"}));
}

TEST(ThreadSlot, EachThreadHasItsOwnState) {
    kuv::testing::on_fresh_thread([] {
        t_counter.get().value = 1;
        // The nested thread reads the default 0 although the outer one holds 1, and its exit
        // leaves that 1 alone.
        kuv::testing::on_fresh_thread([] { EXPECT_EQ(t_counter.get().value, 0); });
        EXPECT_EQ(t_counter.get().value, 1);
    });
}

TEST(ThreadSlot, AfterTeardownGetPanicsWithTheOwnersMessageAndIfAliveAnswersNull) {
    std::vector<std::string> journal;
    kuv::testing::on_fresh_thread([&] {
        t_journal = &journal;
        // Thread-locals are destroyed in reverse order of construction, so the probe must come
        // before the get below; swapped, it would ask while the counter is still alive.
        thread_local LateProbe probe;
        (void)probe;
        (void)t_counter.get();
    });
    EXPECT_EQ(journal, (std::vector<std::string>{"created", "destroyed", "if_alive null", "if_created null",
                                                 "panic: test: counter used after its thread's teardown"}));
}

// A state whose destructor reaches back into its own slot, as a dropped
// callback may reach the module that held it.
struct SelfReaching {
    ~SelfReaching();
};
constinit thread_local kuv::ThreadSlot<SelfReaching> t_self_reaching{"test: self-reaching state used after teardown"};

// Defined below the slot because the body names it, while the slot's declaration needs the type
// first.
SelfReaching::~SelfReaching() {
    note(t_self_reaching.if_alive() == nullptr ? "gone while destroyed" : "still reachable");
}

TEST(ThreadSlot, TheStatesOwnDestructorAlreadySeesItGone) {
    std::vector<std::string> journal;
    kuv::testing::on_fresh_thread([&] {
        t_journal = &journal;
        (void)t_self_reaching.get();
    });
    EXPECT_EQ(journal, (std::vector<std::string>{"gone while destroyed"}));
}

thread_local bool t_refuse_construction = false;

struct Fallible {
    Fallible() {
        if (t_refuse_construction) throw std::runtime_error("refused");
    }
};
constinit thread_local kuv::ThreadSlot<Fallible> t_fallible{"test: fallible state used after teardown"};

TEST(ThreadSlot, AFailedConstructionLeavesTheSlotEmptyForTheNextUse) {
    kuv::testing::on_fresh_thread([] {
        t_refuse_construction = true;
        EXPECT_THROW((void)t_fallible.get(), std::runtime_error);
        // The exception passes through get and leaves no half-built state behind.
        EXPECT_EQ(t_fallible.if_created(), nullptr);
        t_refuse_construction = false;
        // Unlike if_created, if_alive creates a missing state, so this call is the second attempt
        // at construction.
        EXPECT_NE(t_fallible.if_alive(), nullptr);
    });
}

struct Reentrant {
    Reentrant();
};
constinit thread_local kuv::ThreadSlot<Reentrant> t_reentrant{"test: reentrant state used after teardown"};

// Asks for the state while get is still building it; the slot has to notice this instead of
// recursing.
Reentrant::Reentrant() { (void)t_reentrant.get(); }

TEST(ThreadSlot, UseFromTheStatesOwnConstructorPanics) {
    kuv::testing::on_fresh_thread([] {
        try {
            (void)t_reentrant.get();
            FAIL() << "expected a panic";
        } catch (const kuv::Panic& panic) {
            EXPECT_STREQ(panic.what(), "kuv: per-thread state used by its own constructor");
        }
        EXPECT_EQ(t_reentrant.if_created(), nullptr);
    });
}

struct Shared {};
constinit thread_local kuv::ThreadSlot<Shared> t_shared_first{"test: first"};
constinit thread_local kuv::ThreadSlot<Shared> t_shared_second{"test: second"};

// Declaring both slots is accepted; the panic comes when the second is used on a thread where the
// first already holds its state.
TEST(ThreadSlot, ASecondSlotForOneStateTypePanics) {
    kuv::testing::on_fresh_thread([] {
        (void)t_shared_first.get();
        try {
            (void)t_shared_second.get();
            FAIL() << "expected a panic";
        } catch (const kuv::Panic& panic) {
            EXPECT_STREQ(panic.what(), "kuv: two per-thread slots for one state type");
        }
    });
}

} // namespace
