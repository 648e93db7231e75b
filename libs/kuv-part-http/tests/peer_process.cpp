#include "peer_process.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kuv::http::testing {

namespace {

pid_t spawn(std::vector<std::string>& arguments, int output) {
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (output >= 0) posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}  // namespace

PeerProcess::PeerProcess(std::vector<std::string> arguments) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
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

PeerProcess::~PeerProcess() {
    if (m_pid <= 0) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
}

bool run_command(std::vector<std::string> arguments) {
    const pid_t pid = spawn(arguments, -1);
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kuv::http::testing
