// Runs a command several times and prints the shortest wall time in seconds,
// the largest peak resident size in KiB and the shortest processor time
// (user and system) in seconds: `measure RUNS command args...`. On a busy
// machine the processor time stays near its quiet value where the wall time
// does not.
// `measure RUNS command args... --vs other args...` times two commands side
// by side, one run of each in turn, so that both meet the same load; it
// prints one such line for each.
// A small launcher of its own, so that neither its start-up nor its memory
// is charged to the command. The command's standard output is discarded.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

struct figures {
  double best = 1e300;
  double best_cpu = 1e300;
  long peak = 0;
};

// One run of `command`; false where it could not run or failed.
bool run_once(char** command, figures& f) {
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) {
    const int null_fd = open("/dev/null", O_WRONLY);  // messages are not timed
    dup2(null_fd, STDOUT_FILENO);
    execvp(command[0], command);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "measure: %s failed\n", command[0]);
    return false;
  }
  if (took.count() < f.best) f.best = took.count();
  const double cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  if (cpu < f.best_cpu) f.best_cpu = cpu;
  if (usage.ru_maxrss > f.peak) f.peak = usage.ru_maxrss;
  return true;
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fputs("usage: measure RUNS command [args...] [--vs command [args...]]\n", stderr);
    return 2;
  }
  const int runs = std::atoi(argv[1]);
  char** first = argv + 2;
  char** second = nullptr;
  for (int i = 2; i < argc; ++i)
    if (std::strcmp(argv[i], "--vs") == 0) {
      argv[i] = nullptr;  // ends the first command's arguments
      second = argv + i + 1;
      break;
    }
  if (second != nullptr && second[0] == nullptr) return 2;
  figures a, b;
  for (int i = 0; i < runs; ++i) {
    if (!run_once(first, a)) return 1;
    if (second != nullptr && !run_once(second, b)) return 1;
  }
  std::printf("%.6f %ld %.6f\n", a.best, a.peak, a.best_cpu);
  if (second != nullptr) std::printf("%.6f %ld %.6f\n", b.best, b.peak, b.best_cpu);
  return 0;
}
