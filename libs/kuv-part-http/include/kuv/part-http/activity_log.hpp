// Activity logs: every transfer of the process is entered, as a record, into
// the log of the registry that chose its transport and into one process-wide
// log. Each log keeps the latest 256 records and running totals.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kuv::http {

struct TransferStats {
    std::uint64_t started = 0;
    std::uint64_t active = 0;
    std::uint64_t succeeded = 0;
    std::uint64_t failed = 0;
    std::uint64_t bytes_sent = 0;
    std::uint64_t bytes_received = 0;
    std::uint64_t simulated_bytes_sent = 0;
    std::uint64_t simulated_bytes_received = 0;
    bool operator==(const TransferStats&) const = default;
};

class ActivityLog;

class TransferRecord final {
public:
    struct State {
        bool finished = false;
        std::chrono::nanoseconds duration{};
        std::optional<std::string> error;
        TransferStats stats;
    };

    TransferRecord(std::uint64_t id, std::string method, std::string url, bool simulated,
                   std::shared_ptr<ActivityLog> log);

    std::uint64_t id() const noexcept { return m_id; }
    const std::string& method() const noexcept { return m_method; }
    const std::string& url() const noexcept { return m_url; }
    bool is_simulated() const noexcept { return m_simulated; }
    std::chrono::nanoseconds started() const noexcept { return m_started; }
    State state() const;

    // Ends the record once: success without an error text, failure with one.
    void finish(std::optional<std::string> error);
    void add_bytes(std::uint64_t sent, std::uint64_t received);
    // Adds only the part of `sent` above the bytes already counted as sent.
    void raise_bytes_sent(std::uint64_t sent);

private:
    void add_bytes_locked(std::uint64_t sent, std::uint64_t received);
    template <class Change>
    void change_log_totals(const Change& change);

    const std::uint64_t m_id;
    const std::string m_method;
    const std::string m_url;
    const bool m_simulated;
    const std::chrono::nanoseconds m_started;
    const std::weak_ptr<ActivityLog> m_log;  // the log holds its records
    mutable std::mutex m_mutex;
    State m_state;
};

class ActivityLog final : public std::enable_shared_from_this<ActivityLog> {
public:
    static constexpr std::size_t capacity = 256;

    static std::shared_ptr<ActivityLog> create();
    // The log every transfer of the process is entered into.
    static const std::shared_ptr<ActivityLog>& process_wide();

    // Makes a record and enters it into this log and the process-wide log.
    std::shared_ptr<TransferRecord> register_transfer(std::string_view method, std::string_view url, bool simulated);

    std::chrono::nanoseconds created() const noexcept { return m_created; }
    TransferStats totals() const;
    std::deque<std::shared_ptr<TransferRecord>> recent() const;

private:
    friend class TransferRecord;
    ActivityLog();
    void enter(std::shared_ptr<TransferRecord> record);
    template <class Change>
    void change_totals(Change&& change);

    const std::chrono::nanoseconds m_created;
    mutable std::mutex m_mutex;
    std::deque<std::shared_ptr<TransferRecord>> m_recent;
    TransferStats m_totals;
};

}  // namespace kuv::http
