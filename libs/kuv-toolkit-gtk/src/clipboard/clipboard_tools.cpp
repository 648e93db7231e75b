// The clipboard tools run as child processes: spawned from a fixed argument
// vector (no shell), fed through a pipe, waited for until a deadline.
#include <kuv/toolkit-gtk/clipboard.hpp>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace kuv::gtk {
namespace {

using Deadline = std::chrono::steady_clock::time_point;

constexpr std::chrono::milliseconds exit_poll_interval{5};

int milliseconds_until(Deadline deadline) {
    using std::chrono::milliseconds;
    // The cast drops fractions, so 0.9 ms left counts as 0 and poll only looks without waiting. A
    // passed deadline is also 0, since a negative timeout would make poll wait without limit.
    const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Writes the whole text; false on a failed or empty write or at the deadline.
// A tool that exits early makes the write fail with EPIPE: the signal that
// comes with it is held back for this thread and discarded.
bool write_all(int pipe_in, std::string_view text, Deadline deadline) {
    sigset_t pipe_signal, previous;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_signal, &previous);
    bool complete = true;
    while (!text.empty()) {
        pollfd ready{pipe_in, POLLOUT, 0};
        const int polled = poll(&ready, 1, milliseconds_until(deadline));
        // An interrupted poll starts again with the time still left, so signals do not stretch the
        // deadline.
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) {
            complete = false;
            break;
        }
        // The pipe does not block, so a write may take part of the text: of 100000 bytes it may
        // accept 65536, and the next round offers the other 34464. EAGAIN leads back to poll.
        const ssize_t written = write(pipe_in, text.data(), text.size());
        if (written < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (written <= 0) {
            complete = false;
            break;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    // A pending SIGPIPE has to be taken before the old mask returns, or it would be delivered then
    // and by default end the process. The zero timeout returns at once when none is pending.
    timespec no_wait{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &no_wait) == SIGPIPE) {
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return complete;
}

// Whether the child ended with status 0 by the deadline; past it, the
// child is killed and reaped.
bool ended_with_success(pid_t child, Deadline deadline) {
    int status = 0;
    for (;;) {
        // WNOHANG answers 0 while the child runs. The child is asked before the clock, so one that
        // has ended counts by its status even at the deadline.
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (ended < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        std::this_thread::sleep_for(exit_poll_interval);
    }
}

} // namespace

// One deadline, set before the spawn, covers both the writing and the wait for the tool's exit.
bool run_clipboard_tool(const std::string& program, const std::vector<std::string>& arguments, std::string_view text,
                        std::chrono::milliseconds time_limit) {
    const Deadline deadline = std::chrono::steady_clock::now() + time_limit;
    int pipe_ends[2];
    // Close-on-exec keeps the write end out of the child, which would otherwise hold its own input
    // open and not see it end. The copy made as standard input stays open.
    if (pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // With the parent's read end closed, a write fails once the tool has gone.
    close(pipe_ends[0]);
    if (spawned != 0) {
        close(pipe_ends[1]);
        return false;
    }
    // A blocking write of more than the pipe holds could outlast the deadline. The tool's read end
    // is unaffected.
    fcntl(pipe_ends[1], F_SETFL, fcntl(pipe_ends[1], F_GETFL) | O_NONBLOCK);
    if (!write_all(pipe_ends[1], text, deadline)) {
        // Killed before the pipe closes, the tool cannot take a cut-off text for the whole one.
        kill(child, SIGKILL);
        close(pipe_ends[1]);
        (void)ended_with_success(child, deadline);
        return false;
    }
    // Closing the pipe ends the tool's input, so it comes before the wait.
    close(pipe_ends[1]);
    return ended_with_success(child, deadline);
}

bool copy_to_clipboard(std::string_view text, std::chrono::milliseconds time_limit) {
    const std::string wayland_tool = "wl-copy";
    const std::vector<std::string> wayland_arguments{"--type", "text/plain"};
    const std::string x11_tool = "xclip";
    const std::vector<std::string> x11_arguments{"-selection", "clipboard", "-in"};
    // The variable decides which tool goes first; the other runs if that one fails, with a fresh
    // time limit, so a call can take about twice `time_limit`.
    if (std::getenv("WAYLAND_DISPLAY") != nullptr) {
        return run_clipboard_tool(wayland_tool, wayland_arguments, text, time_limit) ||
               run_clipboard_tool(x11_tool, x11_arguments, text, time_limit);
    }
    return run_clipboard_tool(x11_tool, x11_arguments, text, time_limit) ||
           run_clipboard_tool(wayland_tool, wayland_arguments, text, time_limit);
}

} // namespace kuv::gtk
