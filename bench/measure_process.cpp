// measure_process [-C DIR] [-o FILE] -- PROGRAM [ARGUMENTS...]
//
// Runs one process and prints "WALL_NANOSECONDS MAX_RSS_KIB EXIT_STATUS
// CPU_NANOSECONDS": the wall time from just before the fork to just after
// the child is reaped, the child's peak resident set size and its user plus
// system time, as wait4 reports them. The
// child runs in DIR (default: here) with its standard output sent to FILE
// (default: /dev/null).
//
// Built static and kept to C library calls: a forked child's peak starts
// from the pages it shares with its parent until exec, so the parent stays
// as small as it can be. It forks rather than using posix_spawn, since a
// child that borrows its parent's memory (vfork) is charged the parent's
// whole peak.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

long long nanosecondsNow() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

int usage() {
  std::fprintf(stderr, "usage: measure_process [-C DIR] [-o FILE] -- PROGRAM [ARGUMENTS...]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* directory = nullptr;
  const char* output = "/dev/null";
  int first = 1;
  for (; first < argc; ++first) {
    if (std::strcmp(argv[first], "--") == 0) {
      ++first;
      break;
    }
    if (first + 1 >= argc) return usage();
    if (std::strcmp(argv[first], "-C") == 0) {
      directory = argv[++first];
    } else if (std::strcmp(argv[first], "-o") == 0) {
      output = argv[++first];
    } else {
      return usage();
    }
  }
  if (first >= argc) return usage();

  long long start = nanosecondsNow();
  pid_t child = fork();
  if (child < 0) {
    std::perror("measure_process: fork");
    return 2;
  }
  if (child == 0) {
    if (directory != nullptr && chdir(directory) != 0) _exit(126);
    int fd = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, STDOUT_FILENO) < 0) _exit(126);
    if (fd != STDOUT_FILENO) close(fd);
    execvp(argv[first], argv + first);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) != child) {
    std::perror("measure_process: wait4");
    return 2;
  }
  long long elapsed = nanosecondsNow() - start;
  int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  long long cpu = (static_cast<long long>(usage.ru_utime.tv_sec) + usage.ru_stime.tv_sec) * 1000000000LL +
                  (static_cast<long long>(usage.ru_utime.tv_usec) + usage.ru_stime.tv_usec) * 1000LL;
  std::printf("%lld %ld %d %lld\n", elapsed, usage.ru_maxrss, exitStatus, cpu);
  return 0;
}
