// Test support: running a built program as a user would, in a child process of its own.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/files.h"

namespace qor::testing {

struct Command {
  std::string program;  // a path, or a name looked up in PATH
  std::string argv0;    // empty: `program`
  std::vector<std::string> args;
  std::filesystem::path cwd;          // empty: the caller's
  std::function<void()> before_exec;  // runs in the child just before the program starts
};

struct Outcome {
  int status;  // the exit status; -1 when a signal ended the program
  std::string out, err;
  long maxrss_kib;  // the child's peak resident memory
};

// Runs `c` with the signals at their default actions, as from a shell, and umask 022. Standard
// output and error go to files in `scratch` (so through a pipe they would be fully buffered),
// which are read back and removed.
inline Outcome RunProgram(const Command& c, const std::filesystem::path& scratch) {
  const std::filesystem::path out = scratch / ".stdout", err = scratch / ".stderr";
  const pid_t pid = fork();
  if (pid == 0) {
    if (!c.cwd.empty() && chdir(c.cwd.c_str()) != 0) _exit(127);
    umask(022);
    std::signal(SIGPIPE, SIG_DFL);
    std::signal(SIGXFSZ, SIG_DFL);
    const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(o, 1);
    dup2(e, 2);
    close(o);
    close(e);
    if (c.before_exec) c.before_exec();
    std::vector<char*> argv{
        const_cast<char*>(c.argv0.empty() ? c.program.c_str() : c.argv0.c_str())};
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(c.program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  struct rusage usage {};
  wait4(pid, &wstatus, 0, &usage);
  Outcome r{WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1, ReadFile(out), ReadFile(err),
            usage.ru_maxrss};
  std::filesystem::remove(out);
  std::filesystem::remove(err);
  return r;
}

}  // namespace qor::testing
