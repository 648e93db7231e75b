// Test helper: a server or tool started by a test as a child process, with
// extra environment, optional standard input text and a readable standard
// output. The destructor stops it (SIGTERM, then SIGKILL after a grace
// period) and reaps it, so no server outlives its test.
//
//   auto bus = ChildProcess::start({"dbus-daemon", "--nofork", "--print-address=1", ...});
//   auto address = bus.read_line(std::chrono::seconds(10));
//   auto listed = ChildProcess::run({"busctl", "list"});  // status and output
#pragma once

#include <kuv/testing/loopback_port.hpp>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace kuv::testing {

class ChildProcess {
public:
    struct Options {
        std::vector<std::string> env;  // "NAME=value" entries added to (or replacing) the parent's
        std::optional<std::string> stdin_text;
    };

    static ChildProcess start(std::vector<std::string> argv, Options options = {}) {
        int out_pipe[2];
        int in_pipe[2];
        if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(in_pipe, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe failed");
        std::vector<std::string> env = merged_env(options.env);
        std::vector<char*> env_pointers;
        for (auto& entry : env) env_pointers.push_back(entry.data());
        env_pointers.push_back(nullptr);
        std::vector<char*> arg_pointers;
        for (auto& arg : argv) arg_pointers.push_back(arg.data());
        arg_pointers.push_back(nullptr);

        pid_t pid = ::fork();
        if (pid < 0) throw std::runtime_error("fork failed");
        if (pid == 0) {
            ::dup2(in_pipe[0], 0);
            ::dup2(out_pipe[1], 1);
            ::setpgid(0, 0);
            // A test that ends abruptly must not leave its servers and programs
            // running: they hold the output pipes that the test runner waits on.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::execvpe(arg_pointers[0], arg_pointers.data(), env_pointers.data());
            ::_exit(127);
        }
        ::close(in_pipe[0]);
        ::close(out_pipe[1]);
        if (options.stdin_text) {
            auto& text = *options.stdin_text;
            [[maybe_unused]] auto written = ::write(in_pipe[1], text.data(), text.size());
        }
        ::close(in_pipe[1]);
        return ChildProcess(pid, out_pipe[0]);
    }

    ChildProcess(ChildProcess&& other) noexcept
        : m_pid(std::exchange(other.m_pid, -1)), m_stdout(std::exchange(other.m_stdout, -1)),
          m_buffer(std::move(other.m_buffer)) {}
    ChildProcess& operator=(ChildProcess&&) = delete;
    ~ChildProcess() { stop(); }

    // A command run to its end: its exit status (none when it did not end in
    // time and was stopped) and all it wrote to standard output.
    struct Finished {
        std::optional<int> status;
        std::string output;
    };
    static Finished run(std::vector<std::string> argv, Options options = {},
                        std::chrono::milliseconds within = std::chrono::minutes(2)) {
        auto child = start(std::move(argv), std::move(options));
        Finished finished;
        finished.output = child.read_all(within);
        finished.status = child.wait(within);
        return finished;
    }

    pid_t pid() const noexcept { return m_pid; }

    // The next line of standard output without its line break; none at the
    // end of output or when nothing arrives within the time.
    std::optional<std::string> read_line(std::chrono::milliseconds within = std::chrono::seconds(10)) {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (true) {
            if (auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            if (!read_more(deadline)) return std::nullopt;
        }
    }

    // Standard output until the process closes it or the time passes.
    std::string read_all(std::chrono::milliseconds within) {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (read_more(deadline)) {
        }
        return std::exchange(m_buffer, {});
    }

    // Waits for the process to exit by itself; its exit status, or none on time-out.
    std::optional<int> wait(std::chrono::milliseconds within) {
        auto deadline = std::chrono::steady_clock::now() + within;
        while (m_pid > 0) {
            int status = 0;
            pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) {
                m_pid = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return std::nullopt;
    }

    // Waits until the process listens on the loopback port; false when it
    // ended first (the port was likely taken) or the time passed.
    bool await_port(int port, std::chrono::milliseconds within = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + within;
        while (std::chrono::steady_clock::now() < deadline) {
            if (wait(std::chrono::milliseconds(0))) return false;
            if (accepts_connections(port)) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

    void stop() {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGTERM);
            ::kill(m_pid, SIGTERM);
            if (!wait(std::chrono::seconds(5))) {
                ::kill(-m_pid, SIGKILL);
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, nullptr, 0);
                m_pid = -1;
            }
        }
        if (m_stdout >= 0) ::close(std::exchange(m_stdout, -1));
    }

private:
    ChildProcess(pid_t pid, int out) : m_pid(pid), m_stdout(out) {}

    // Appends what standard output has before the deadline; false at its end
    // or when the deadline passed.
    bool read_more(std::chrono::steady_clock::time_point deadline) {
        while (true) {
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || m_stdout < 0) return false;
            pollfd entry{m_stdout, POLLIN, 0};
            if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0) continue;
            char chunk[4096];
            auto count = ::read(m_stdout, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) return false;
            m_buffer.append(chunk, static_cast<std::size_t>(count));
            return true;
        }
    }

    static std::vector<std::string> merged_env(const std::vector<std::string>& extra) {
        std::vector<std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            std::string text(*entry);
            auto name = text.substr(0, text.find('='));
            bool replaced = false;
            for (const auto& added : extra) replaced |= added.substr(0, added.find('=')) == name;
            if (!replaced) env.push_back(std::move(text));
        }
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_buffer;
};

}  // namespace kuv::testing
