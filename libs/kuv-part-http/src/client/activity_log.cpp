/*
 * Keeps running counts of transfers at three levels: the record of one transfer, the log that
 * registered it and a process-wide log. Registering enters a record in both logs; from then on
 * byte counts and the outcome go to the record first, which passes the same change on to the logs.
 * A record holds its own mutex while it takes a log's, so code holding a log's mutex must not lock
 * a record.
 */
#include <kuv/part-http/activity_log.hpp>

#include <kuv/part-http/clock.hpp>

#include <atomic>

namespace kuv::http {
namespace {

std::atomic<std::uint64_t> next_record_id{0};

// The check on active keeps the count from dropping below zero.
void finish_stats(TransferStats& stats, bool failed) {
    if (stats.active > 0) --stats.active;
    ++(failed ? stats.failed : stats.succeeded);
}

void add_to_stats(TransferStats& stats, std::uint64_t sent, std::uint64_t received, bool simulated) {
    stats.bytes_sent += sent;
    stats.bytes_received += received;
    if (simulated) {
        stats.simulated_bytes_sent += sent;
        stats.simulated_bytes_received += received;
    }
}

}  // namespace

// The change runs under the log's mutex, so it must not call back into this log.
template <class Change>
void ActivityLog::change_totals(Change&& change) {
    std::lock_guard lock(m_mutex);
    change(m_totals);
}

TransferRecord::TransferRecord(std::uint64_t id, std::string method, std::string url, bool simulated,
                               std::shared_ptr<ActivityLog> log)
    : m_id(id),
      m_method(std::move(method)),
      m_url(std::move(url)),
      m_simulated(simulated),
      m_started(since_base_instant()),
      m_log(std::move(log)) {
    // Matches the started and active counts that entering the record adds to each log.
    m_state.stats.started = 1;
    m_state.stats.active = 1;
}

TransferRecord::State TransferRecord::state() const {
    std::lock_guard lock(m_mutex);
    return m_state;
}

void TransferRecord::finish(std::optional<std::string> error) {
    std::lock_guard lock(m_mutex);
    // The first outcome stands; a repeated call would otherwise count the transfer twice in the
    // totals.
    if (m_state.finished) return;
    m_state.finished = true;
    m_state.duration = std::max(std::chrono::nanoseconds::zero(), since_base_instant() - m_started);
    const bool failed = error.has_value();
    m_state.error = std::move(error);
    finish_stats(m_state.stats, failed);
    change_log_totals([failed](TransferStats& totals) { finish_stats(totals, failed); });
}

void TransferRecord::add_bytes(std::uint64_t sent, std::uint64_t received) {
    std::lock_guard lock(m_mutex);
    add_bytes_locked(sent, received);
}

// Takes a running total, not an increment: with 100 bytes recorded, a report of 250 adds 150, and
// a late report of 200 adds nothing.
void TransferRecord::raise_bytes_sent(std::uint64_t sent) {
    std::lock_guard lock(m_mutex);
    if (sent > m_state.stats.bytes_sent) add_bytes_locked(sent - m_state.stats.bytes_sent, 0);
}

void TransferRecord::add_bytes_locked(std::uint64_t sent, std::uint64_t received) {
    // Bytes reported after the finish are dropped, at all levels alike.
    if (m_state.finished) return;
    add_to_stats(m_state.stats, sent, received, m_simulated);
    const auto change = [&](TransferStats& totals) { add_to_stats(totals, sent, received, m_simulated); };
    change_log_totals(change);
}

template <class Change>
void TransferRecord::change_log_totals(const Change& change) {
    // The registering log may be gone by now; the process-wide totals still get the change.
    if (const auto log = m_log.lock()) log->change_totals(change);
    ActivityLog::process_wide()->change_totals(change);
}

ActivityLog::ActivityLog() : m_created(since_base_instant()) {}

std::shared_ptr<ActivityLog> ActivityLog::create() { return std::shared_ptr<ActivityLog>(new ActivityLog); }

const std::shared_ptr<ActivityLog>& ActivityLog::process_wide() {
    // Allocated once and never freed, so records can still report while static objects are
    // destroyed at exit.
    static const auto* log = new std::shared_ptr<ActivityLog>(create());
    return *log;
}

std::shared_ptr<TransferRecord> ActivityLog::register_transfer(std::string_view method, std::string_view url,
                                                               bool simulated) {
    auto record = std::make_shared<TransferRecord>(next_record_id.fetch_add(1), std::string(method), std::string(url),
                                                   simulated, shared_from_this());
    enter(record);
    process_wide()->enter(record);
    return record;
}

void ActivityLog::enter(std::shared_ptr<TransferRecord> record) {
    std::lock_guard lock(m_mutex);
    ++m_totals.started;
    ++m_totals.active;
    m_recent.push_back(std::move(record));
    // Drops only the oldest entry from the list; its counts stay in the totals.
    if (m_recent.size() > capacity) m_recent.pop_front();
}

TransferStats ActivityLog::totals() const {
    std::lock_guard lock(m_mutex);
    return m_totals;
}

std::deque<std::shared_ptr<TransferRecord>> ActivityLog::recent() const {
    std::lock_guard lock(m_mutex);
    return m_recent;
}

}  // namespace kuv::http
