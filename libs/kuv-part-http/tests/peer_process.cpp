/*
 * Starts child processes for tests and finds out which port a peer serves. One constructor reads
 * the port from the child's first output line; the other is told the port and polls it until a
 * connection succeeds. Failure leaves the port at 0, and the destructor ends and reaps a child
 * that is still held.
 */
#include "peer_process.hpp"

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kuv::http::testing {

namespace {

// Returns -1 on failure. The argument vector points into the caller's strings, which must
// therefore outlive the call; a negative output leaves the child's stdout as inherited.
pid_t spawn(std::vector<std::string>& arguments, int output) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicate lacks the close-on-exec flag, so it survives into the child while the original
    // descriptor closes there.
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

sockaddr_in loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool accepts_connections(int port) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return false;
    const auto address = loopback(port);
    const bool connected = ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(socket);
    return connected;
}

}  // namespace

// Binding to port 0 lets the kernel choose a port. It is released before returning, so another
// process may take it before the peer does; 0 means failure.
int free_loopback_port() {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return 0;
    auto address = loopback(0);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(socket);
    return port;
}

PeerProcess::PeerProcess(std::vector<std::string> arguments) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    // The parent's write end is closed next. Kept open, it would stop the read below from seeing
    // end of file when the child exits without printing.
    m_pid = spawn(arguments, pipe_ends[1]);
    ::close(pipe_ends[1]);
    if (FILE* output = ::fdopen(pipe_ends[0], "r")) {
        char line[32] = {};
        if (m_pid > 0 && std::fgets(line, sizeof line, output)) m_port = std::atoi(line);
        std::fclose(output);
    } else {
        ::close(pipe_ends[0]);
    }
}

PeerProcess::PeerProcess(std::vector<std::string> arguments, int port) {
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    m_pid = spawn(arguments, quiet);
    if (quiet >= 0) ::close(quiet);
    if (m_pid <= 0) return;
    // Generous: a loaded machine may take a while to start the peer.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < give_up) {
        int status = 0;
        // Asked before connecting, so that a stranger already listening on the port isn't taken
        // for a peer that has ended.
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is reaped by now, and the destructor must not signal a process id that may
            // be reused.
            m_pid = -1;  // it ended, the port was likely taken
            return;
        }
        if (accepts_connections(port)) {
            m_port = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

PeerProcess::~PeerProcess() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    // Waits without a limit, so a peer that ignores SIGTERM blocks here.
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

// True just for a normal exit with status 0; a failed start or death by a signal gives false.
bool run_command(std::vector<std::string> arguments) {
    const pid_t pid = spawn(arguments, -1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kuv::http::testing
