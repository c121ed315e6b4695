// Runs a program to its end and prints, as one line on standard output, its
// peak resident memory (KiB), its wall time (ns) and its exit code (minus
// the signal that ended it):
//   carnea_peak_run PROGRAM [ARGUMENTS...]
// The program's own output goes to standard error.
//
// A child's peak as wait4 reports it is at least the memory of the process
// it was started from: the benchmarks, holding documents of hundreds of
// megabytes, would hide the program's own peak behind theirs. This small
// process starts it instead.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: carnea_peak_run PROGRAM [ARGUMENTS...]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return 1;
  if (child == 0) {
    dup2(2, 1);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  pid_t reaped;
  do reaped = wait4(child, &status, 0, &usage);
  while (reaped < 0 && errno == EINTR);
  const auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  if (reaped != child) return 1;
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
  std::printf("%ld %lld %d\n", usage.ru_maxrss, static_cast<long long>(nanoseconds), code);
  return 0;
}
