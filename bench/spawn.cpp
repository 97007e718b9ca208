// qbspawn: runs one program and reports its time, its user CPU time and its peak RSS
// on descriptor 3 as "status seconds user-seconds kibibytes".
//
//   qbspawn PROGRAM [ARGS...]
//
// The kernel counts into a child's peak RSS the pages of the process it was forked
// from, so the runner's own memory would show in every program's figure. This small
// program, which uses the C library alone, is the parent instead: the programs are
// measured against its one mebibyte or so, less than any of them needs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 2)
    return 2;
  fcntl(3, F_SETFD, FD_CLOEXEC);
  timespec start{}, end{};
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid < 0)
    return 1;
  if (pid == 0) {
    execv(argv[1], argv + 1);
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid)
    return 1;
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = static_cast<double>(end.tv_sec - start.tv_sec) +
                   static_cast<double>(end.tv_nsec - start.tv_nsec) / 1e9;
  double user = static_cast<double>(usage.ru_utime.tv_sec) +
                static_cast<double>(usage.ru_utime.tv_usec) / 1e6;
  dprintf(3, "%d %.9f %.6f %ld\n", status, seconds, user, usage.ru_maxrss);
  return 0;
}
