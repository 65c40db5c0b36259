// howzat-bench-launch: runs a program and times it from just before it is started to the first line
// of its output that holds MARKER (its first frame presented), passing that output through. At the end
// one line with the whole run's figures from wait4():
//
//   howzat-bench-launch MARKER PROGRAM [ARGS…]
//   launch first_ms=… wall_ms=… peak_rss_mb=… cpu_ms=… status=…
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: howzat-bench-launch MARKER PROGRAM [ARGS...]\n");
    return 2;
  }
  const std::string marker = argv[1];
  int out[2];
  if (pipe(out) != 0) {
    std::perror("howzat-bench-launch: pipe");
    return 1;
  }
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) {
    std::perror("howzat-bench-launch: fork");
    return 1;
  }
  if (child == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "howzat-bench-launch: cannot start %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
  }
  close(out[1]);
  FILE* in = fdopen(out[0], "r");
  double first = -1;
  char line[4096];
  while (std::fgets(line, sizeof line, in)) {
    if (first < 0 && std::strstr(line, marker.c_str())) {
      first = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    }
    std::fputs(line, stdout);
  }
  std::fclose(in);
  int status = 0;
  rusage usage{};
  wait4(child, &status, 0, &usage);
  const double wall = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_usec) / 1000; };
  std::printf("launch first_ms=%.2f wall_ms=%.2f peak_rss_mb=%.1f cpu_ms=%.1f status=%d\n", first, wall,
              static_cast<double>(usage.ru_maxrss) / 1024, ms(usage.ru_utime) + ms(usage.ru_stime),
              WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
}
