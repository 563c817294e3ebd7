/*
 * Forks one child per request, waits for it with an optional time limit and hands back its wall
 * time, exit state and peak memory. run_process blocks SIGCHLD before the fork, exec_child sets up
 * the child's folder and streams before the exec, and the parent then loops between wait4 and
 * sigtimedwait. describe_failure turns the result into text for the callers.
 */
#include "bench_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

namespace bench {

namespace {

double now_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

[[noreturn]] void exec_child(const RunRequest& request, const sigset_t& old_mask) {
  // The blocked SIGCHLD would survive the exec, so the caller's mask is put back first.
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);
  // A process group of its own lets a timeout kill the child's own children too.
  setpgid(0, 0);
  if (chdir(request.dir.c_str()) != 0) _exit(126);
  int in = open("/dev/null", O_RDONLY);
  if (in < 0 || dup2(in, 0) < 0) _exit(126);
  // Opened after chdir, so relative paths land in request.dir.
  for (auto [path, fd] : {std::pair{&request.stdout_path, 1}, std::pair{&request.stderr_path, 2}}) {
    if (path->empty()) continue;
    int out = open(path->c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || dup2(out, fd) < 0) _exit(126);
  }
  std::vector<char*> args;
  for (const auto& arg : request.argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

}  // namespace

RunResult run_process(const RunRequest& request) {
  RunResult result;
  if (request.argv.empty()) return result;
  // SIGCHLD stays blocked so that sigtimedwait can wait for the child with a time limit and
  // without the delay of polling.
  sigset_t child_signal, old_mask;
  sigemptyset(&child_signal);
  sigaddset(&child_signal, SIGCHLD);
  sigprocmask(SIG_BLOCK, &child_signal, &old_mask);

  double start = now_seconds();
  pid_t pid = fork();
  if (pid < 0) {
    sigprocmask(SIG_SETMASK, &old_mask, nullptr);
    return result;
  }
  if (pid == 0) exec_child(request, old_mask);
  result.started = true;

  int status = 0;
  rusage usage{};
  for (;;) {
    pid_t done = wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0 && errno != EINTR) break;
    // Without a limit the wait is cut into hours; waking early only repeats the loop.
    double left = request.timeout_seconds > 0 ? request.timeout_seconds - (now_seconds() - start) : 3600;
    if (request.timeout_seconds > 0 && left <= 0) {
      // The second kill reaches a child that has not yet run setpgid, when no such group exists.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      wait4(pid, &status, 0, &usage);
      result.timed_out = true;
      break;
    }
    timespec wait_for{};
    wait_for.tv_sec = static_cast<time_t>(left);
    // 2.25 s left gives tv_sec 2 and tv_nsec 250000000.
    wait_for.tv_nsec = static_cast<long>((left - static_cast<double>(wait_for.tv_sec)) * 1e9);
    sigtimedwait(&child_signal, nullptr, &wait_for);
  }
  result.seconds = now_seconds() - start;
  sigprocmask(SIG_SETMASK, &old_mask, nullptr);

  result.max_rss_kib = usage.ru_maxrss;
  if (WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

void raise_open_file_limit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
}

std::string describe_failure(const RunResult& result) {
  // A child killed at the limit also carries SIGKILL as its signal, so the timeout is tested
  // first.
  if (!result.started) return "not started";
  if (result.timed_out) return "timeout";
  if (result.signal != 0) return "signal " + std::to_string(result.signal);
  if (result.exit_code == 127) return "exec failed";
  if (result.exit_code != 0) return "exit " + std::to_string(result.exit_code);
  return "";
}

}  // namespace bench
