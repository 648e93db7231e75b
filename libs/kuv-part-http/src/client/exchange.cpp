/*
 * Moves one request through its transfers until its body ends, fails or is given up.
 * start_transfer hands the request to the transport, whose events come back through handle_event
 * and change the exchange's state under the lock. A redirect or retry goes through restart, which
 * raises the generation so that events of the earlier transfer no longer count. Until the head is
 * delivered a failure goes to the head callback; after that it becomes the terminal of the body.
 * Functions taking ExchangeActions expect the lock to be held, while the free functions that take
 * an exchange lock it themselves.
 */
#include "client/exchange.hpp"

#include "client/prepare_request.hpp"

namespace kuv::http {

void ExchangeActions::run() {
    // Taken out first, so that running twice never repeats an action.
    auto actions = std::exchange(m_actions, {});
    for (auto& action : actions) std::move(action)();
}

namespace {

// A null handle adds nothing, so callers can pass whatever the exchange holds. They swap the
// member for null first, which keeps one handle from being cancelled twice.
void add_cancel(std::shared_ptr<TransferHandle> handle, ExchangeActions& actions) {
    if (handle) actions.add([handle = std::move(handle)] { handle->cancel(); });
}

}  // namespace

void Exchange::wake_body(ExchangeActions& actions) {
    // Taking the waker out means one registration causes at most one wake; with no waker
    // registered nothing is added.
    if (auto waker = std::exchange(body_waker, {})) actions.add([waker = std::move(waker)] { waker.wake(); });
}

// Without a handle there are two cases: the transfer is still starting, so the grant waits for
// start_transfer to replay it, or the transfer has ended and the grant is dropped.
void Exchange::grant_credit(std::uint32_t count, ExchangeActions& actions) {
    if (handle) {
        actions.add([handle = handle, count] { handle->grant(count); });
    } else if (!transfer_ended) {
        pending_commands.emplace_back(PendingGrant{count});
    }
}

// Waiting until half the window is free groups grants instead of sending one per chunk. With
// credit 1 and one chunk queued, outstanding is 2, so 2 more are granted and credit becomes 3;
// credit plus queue is then 4 again. With 3 outstanding nothing happens.
void Exchange::refill_credit(ExchangeActions& actions) {
    const auto outstanding = credit + static_cast<std::uint32_t>(chunks.size());
    if (terminal || terminal_taken || outstanding > credit_window / 2) return;
    const auto granted = credit_window - outstanding;
    grant_credit(granted, actions);
    credit += granted;
}

// Makes the response final for the caller. If a decision held the response back, its chunks and
// even its end may have arrived already, so a transfer that has ended gets its BodyEnd here.
void Exchange::deliver_head(event::Head head, ExchangeActions& actions) {
    state = ExchangeState::Streaming;
    if (head_callback) {
        actions.add([callback = std::move(head_callback), head = std::move(head), self = shared_from_this()]() mutable {
            std::move(callback)(std::move(head), std::move(self));
        });
        // Cleared explicitly because record_failure tests this member to decide whether the caller
        // still waits for an answer.
        head_callback = {};
    }
    refill_credit(actions);
    if (transfer_ended) {
        if (!terminal && !terminal_taken) terminal = BodyEnd{};
        wake_body(actions);
    }
}

// Resets what belongs to a single transfer. The redirects and auth_attempts counters are left
// alone, so they run across the whole chain of requests.
void Exchange::restart(Request next, ExchangeActions& actions) {
    add_cancel(std::exchange(handle, nullptr), actions);
    // Events still arriving from the old transfer carry the old number and are discarded by
    // handle_event; a start_transfer still in progress sees the change and cancels its new handle.
    ++generation;
    transfer_ended = false;
    pending_commands.clear();
    chunks.clear();
    credit = 0;
    terminal.reset();
    body_bytes = 0;
    request = std::move(next);
    state = ExchangeState::AwaitingHead;
    // start_transfer locks the mutex itself, so it must wait for the release. Being added after
    // the cancel, it also runs after it.
    actions.add([self = shared_from_this()] { start_transfer(self); });
}

// Routes the error by state. Before the head it finishes the exchange and goes to the head
// callback; while streaming it is stored as the body's terminal, with the queued chunks kept; once
// finished it is dropped.
void Exchange::record_failure(Error error, ExchangeActions& actions) {
    switch (state) {
    case ExchangeState::AwaitingHead:
        state = ExchangeState::Finished;
        terminate(actions);
        if (head_callback) {
            actions.add([callback = std::move(head_callback), error = std::move(error)]() mutable {
                std::move(callback)(std::unexpected(std::move(error)), nullptr);
            });
            head_callback = {};
        }
        return;
    case ExchangeState::Streaming:
        add_cancel(std::exchange(handle, nullptr), actions);
        // The first terminal wins, so an error after a recorded end, or after the terminal was
        // taken, changes nothing.
        if (!terminal && !terminal_taken) terminal = std::move(error);
        wake_body(actions);
        return;
    case ExchangeState::Finished:
        return;
    }
}

// Releases the transfer, the queued commands and the timers, but leaves the state alone; both
// callers here set Finished beforehand.
void Exchange::terminate(ExchangeActions& actions) {
    add_cancel(std::exchange(handle, nullptr), actions);
    pending_commands.clear();
    for (const auto& decision : std::exchange(decisions, {}))
        if (decision.timer) actions.add([id = *decision.timer] { timers::cancel(id); });
    if (auto id = std::exchange(timer, std::nullopt)) actions.add([id = *id] { timers::cancel(id); });
}

async::Waker Exchange::finish_body(BodyTerminal end) {
    if (!terminal && !terminal_taken) terminal = std::move(end);
    return std::exchange(body_waker, {});
}

// Works in three steps: copy the request under the lock, prepare and start it unlocked, then lock
// again to store the handle. The exchange can change during the unlocked step, hence the second
// check.
void start_transfer(const std::shared_ptr<Exchange>& exchange) {
    Request request;
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(exchange->mutex);
        if (exchange->state == ExchangeState::Finished) return;
        request = exchange->request;
        generation = exchange->generation;
    }
    auto prepared = prepare_request(*exchange->client, std::move(request));
    if (!prepared) return fail_exchange(exchange, std::move(prepared.error()));
    // The sink owns a reference to the exchange, which keeps it alive for as long as the sink
    // exists, and fixes the generation its events report.
    auto sink = std::make_shared<const std::function<void(TransportEvent)>>(
        [exchange, generation](TransportEvent event) { handle_event(exchange, generation, std::move(event)); });
    auto handle = exchange->client->transport()->start(std::move(*prepared), std::move(sink));
    ExchangeActions actions;
    {
        std::lock_guard lock(exchange->mutex);
        // The exchange was restarted, ended or finished while the lock was free. Storing the
        // handle now would attach a transfer nobody follows, so it is cancelled instead.
        if (exchange->generation != generation || exchange->transfer_ended || exchange->state == ExchangeState::Finished) {
            add_cancel(std::move(handle), actions);
        } else {
            // Replays the commands in the order they were made. Emptying the queue and storing the
            // handle under one lock means a later command finds the handle and cannot be left
            // behind in the queue.
            for (auto& command : std::exchange(exchange->pending_commands, {})) {
                if (const auto* grant = std::get_if<PendingGrant>(&command)) {
                    actions.add([handle, count = grant->count] { handle->grant(count); });
                } else {
                    auto& reply = std::get<PendingReply>(command);
                    actions.add([handle, reply = std::move(reply)]() mutable { handle->answer_prompt(std::move(reply.reply), reply.token); });
                }
            }
            exchange->handle = std::move(handle);
        }
    }
    actions.run();
}

void handle_event(const std::shared_ptr<Exchange>& exchange, std::uint64_t generation, TransportEvent event) {
    ExchangeActions actions;
    {
        std::lock_guard lock(exchange->mutex);
        if (generation != exchange->generation || exchange->state == ExchangeState::Finished) return;
        Exchange& x = *exchange;
        std::visit(
            [&](auto& happened) {
                using Kind = std::decay_t<decltype(happened)>;
                if constexpr (std::is_same_v<Kind, event::Head>) {
                    x.handle_head(std::move(happened), actions);
                } else if constexpr (std::is_same_v<Kind, event::Chunk>) {
                    // Chunks count only once the head is delivered or while a decision holds the
                    // response; others are dropped.
                    if (x.state != ExchangeState::Streaming && !x.holds_response()) return;
                    x.body_bytes += happened.bytes.size();
                    // A chunk moves one unit from credit to the queue, so their sum stays the same
                    // until a chunk leaves the queue. The test for zero stops the unsigned value
                    // from wrapping to 4294967295.
                    x.credit = x.credit > 0 ? x.credit - 1 : 0;
                    x.chunks.push_back(std::move(happened.bytes));
                    x.wake_body(actions);
                } else if constexpr (std::is_same_v<Kind, event::UploadProgress>) {
                    // The observer is copied, not moved, so that the request still has it for
                    // later progress events and for a restart.
                    if (auto observer = x.request.progress)
                        actions.add([observer = std::move(observer), progress = happened] { (*observer)(progress.sent, progress.total); });
                } else if constexpr (std::is_same_v<Kind, event::Metrics>) {
                    x.metrics = std::move(happened.metrics);
                    x.metrics->redirect_count = x.redirects;
                } else if constexpr (std::is_same_v<Kind, event::End>) {
                    // While a decision holds the response, only this flag records the end, and
                    // deliver_head turns it into the body's terminal later. An end with neither a
                    // head nor a held response is reported as an error.
                    x.transfer_ended = true;
                    x.handle.reset();
                    if (x.state == ExchangeState::Streaming) {
                        if (auto waker = x.finish_body(BodyEnd{})) actions.add([waker = std::move(waker)] { waker.wake(); });
                    } else if (!x.holds_response()) {
                        x.record_failure(error::Io{"the exchange ended without a response"}, actions);
                    }
                } else if constexpr (std::is_same_v<Kind, event::Failed>) {
                    x.transfer_ended = true;
                    x.handle.reset();
                    x.record_failure(std::move(happened.error), actions);
                } else {
                    // Fails the build if an event kind is added without a branch of its own.
                    static_assert(std::is_same_v<Kind, TransportQuery>);
                    x.handle_query(std::move(happened), actions);
                }
            },
            event);
    }
    actions.run();
}

// Takes the mutex itself, so it must be called without it. start_transfer uses it when the request
// cannot be prepared.
void fail_exchange(const std::shared_ptr<Exchange>& exchange, Error error) {
    ExchangeActions actions;
    {
        std::lock_guard lock(exchange->mutex);
        exchange->record_failure(std::move(error), actions);
    }
    actions.run();
}

// The head callback is dropped without being called. A second call, or one after the exchange
// finished, does nothing.
void abandon(Exchange& exchange) {
    ExchangeActions actions;
    HeadCallback callback;
    {
        std::lock_guard lock(exchange.mutex);
        if (exchange.state == ExchangeState::Finished) return;
        exchange.state = ExchangeState::Finished;
        // Keeps a later end or error from being stored as the terminal.
        exchange.terminal_taken = true;
        exchange.terminal.reset();
        exchange.chunks.clear();
        exchange.body_waker = {};
        exchange.terminate(actions);
        // Moved to a local so that whatever the callback owns is destroyed after the lock is
        // released; a destructor that needs this mutex would otherwise deadlock.
        callback = std::move(exchange.head_callback);
        exchange.head_callback = {};
    }
    callback = {};
    actions.run();
}

}  // namespace kuv::http
