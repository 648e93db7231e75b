/*
 * Starts a child process with its standard output on a pipe, then reads that pipe and reaps the
 * child. read_line and read_all share m_buffer, so text one call took from the pipe but did not
 * return is still there for the next. wait reaps the child once and terminate relies on it, which
 * keeps a signal from going to a process id that was already given back.
 */
#include <kuv/platform-linux/testing/child_process.hpp>

#include <cerrno>
#include <fcntl.h>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace kuv::dbus::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of the started program; the dup2 action below makes
    // its standard output a copy without that flag.
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    std::vector<std::string> env_strings;
    for (char** entry = environ; *entry; ++entry) env_strings.emplace_back(*entry);
    env_strings.insert(env_strings.end(), extra_env.begin(), extra_env.end());
    std::vector<char*> args, envp;
    // These pointers borrow from the strings, so the vectors must be complete before this and stay
    // unchanged until the spawn returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const auto& e : env_strings) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
    int rc = ::posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_fds[1]);
    if (rc != 0) {
        ::close(pipe_fds[0]);
        // posix_spawnp returns the error number itself, so the text comes from rc and not from
        // errno.
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    // Only the read end is kept. A write end left open here would keep reads from ever seeing the
    // end of output.
    m_stdout = pipe_fds[0];
}

ChildProcess::~ChildProcess() {
    terminate();
    if (m_stdout >= 0) ::close(m_stdout);
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds limit) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // The buffer is searched before the clock is checked, so a line already read is returned
        // even with a limit of zero.
        if (auto newline = m_buffer.find('\n'); newline != std::string::npos) {
            std::string line = m_buffer.substr(0, newline);
            m_buffer.erase(0, newline + 1);
            return line;
        }
        // Worked out anew each round, so partial lines and interrupted polls do not extend the
        // limit.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd poller{m_stdout, POLLIN, 0};
        int ready = ::poll(&poller, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        char chunk[4096];
        ssize_t got = ::read(m_stdout, chunk, sizeof(chunk));
        // Text without a final newline is not returned as a line, but stays in the buffer for
        // read_all.
        if (got <= 0) return std::nullopt;
        m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
}

std::string ChildProcess::read_all() {
    char chunk[4096];
    ssize_t got;
    while ((got = ::read(m_stdout, chunk, sizeof(chunk))) > 0 || (got < 0 && errno == EINTR))
        if (got > 0) m_buffer.append(chunk, static_cast<std::size_t>(got));
    return std::exchange(m_buffer, {});
}

int ChildProcess::wait() {
    // The exit status is handed out only once; a later call, also after terminate, gives -1.
    if (m_reaped) return -1;
    int status = 0;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_reaped = true;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ChildProcess::terminate() {
    if (m_reaped || m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    wait();
}

CommandResult run_command(const std::vector<std::string>& argv, const std::vector<std::string>& extra_env) {
    ChildProcess child(argv, extra_env);
    CommandResult result;
    // Output is drained before waiting: a child that fills the pipe would block on writing and
    // never exit.
    result.output = child.read_all();
    result.status = child.wait();
    return result;
}

} // namespace kuv::dbus::testing
