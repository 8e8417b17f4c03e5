// Runs a command several times and prints the shortest wall time in seconds,
// the largest peak resident size in KiB and the shortest processor time
// (user and system) in seconds: `measure RUNS command args...`. On a busy
// machine the processor time stays near its quiet value where the wall time
// does not.
// A small launcher of its own, so that neither its start-up nor its memory
// is charged to the command. The command's standard output is discarded.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fputs("usage: measure RUNS command [args...]\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  double best = 1e300, best_cpu = 1e300;
  long peak = 0;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
      const int null_fd = open("/dev/null", O_WRONLY);  // messages are not timed
      dup2(null_fd, STDOUT_FILENO);
      execvp(argv[2], argv + 2);
      _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      std::fprintf(stderr, "measure: %s failed\n", argv[2]);
      return 1;
    }
    if (took.count() < best) best = took.count();
    const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (cpu < best_cpu) best_cpu = cpu;
    if (usage.ru_maxrss > peak) peak = usage.ru_maxrss;
  }
  std::printf("%.6f %ld %.6f\n", best, peak, best_cpu);
  return 0;
}
