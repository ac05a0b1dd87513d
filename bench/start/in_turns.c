/* Times commands in turns: the first run of each, then the second of each,
 * and so on, so that a machine whose load changes while the figures are
 * taken slows every command alike (hyperfine times each command's runs in
 * one block). Each run is started directly, without a shell, with its
 * stdin from a file and its stdout to /dev/null; the files named with -r
 * are removed before each run, outside the time taken.
 *
 *   in_turns RUNS [-r FILE]... -i STDIN NAME COMMAND ARGS... [-- -i STDIN NAME COMMAND ARGS...]...
 *
 * For each command it prints its name, the median of its wall times and
 * the median of its CPU times (user and system, as the kernel counts the
 * process), in milliseconds, tab-separated. Exit code 1 when a run fails.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#define MAX_COMMANDS 8
#define MAX_REMOVED 8
#define WARMUP 10

struct command {
  const char *input;
  const char *name;
  char **argv;
  double *wall, *cpu;
};

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static int by_value(const void *a, const void *b) {
  double x = *(const double *)a, y = *(const double *)b;
  return x < y ? -1 : x > y;
}

static double median(double *v, int n) {
  qsort(v, (size_t)n, sizeof *v, by_value);
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

/* One run of c: its wall and CPU time in ms, or -1 when it failed. */
static int run_once(const struct command *c, double *wall, double *cpu) {
  double start = now_ms();
  pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    int in = open(c->input, O_RDONLY | O_CLOEXEC);
    int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (in < 0 || out < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0) _exit(126);
    execvp(c->argv[0], c->argv);
    _exit(127);
  }
  int status;
  struct rusage use;
  if (wait4(pid, &status, 0, &use) != pid) return -1;
  *wall = now_ms() - start;
  *cpu = use.ru_utime.tv_sec * 1e3 + use.ru_utime.tv_usec / 1e3 + use.ru_stime.tv_sec * 1e3 + use.ru_stime.tv_usec / 1e3;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "in_turns: %s ended with %d\n", c->name, WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
    return -1;
  }
  return 0;
}

int main(int argc, char **argv) {
  const char *usage = "usage: in_turns RUNS [-r FILE]... -i STDIN NAME COMMAND... [-- -i STDIN NAME COMMAND...]...\n";
  if (argc < 2) return fputs(usage, stderr), 2;
  int runs = atoi(argv[1]);
  const char *removed[MAX_REMOVED];
  int n_removed = 0, at = 2;
  while (at + 1 < argc && strcmp(argv[at], "-r") == 0 && n_removed < MAX_REMOVED) {
    removed[n_removed++] = argv[at + 1];
    at += 2;
  }
  struct command commands[MAX_COMMANDS];
  int n = 0;
  while (at < argc && n < MAX_COMMANDS) {
    if (at + 3 >= argc || strcmp(argv[at], "-i") != 0) return fputs(usage, stderr), 2;
    struct command *c = &commands[n++];
    c->input = argv[at + 1];
    c->name = argv[at + 2];
    c->argv = &argv[at + 3];
    at += 3;
    while (at < argc && strcmp(argv[at], "--") != 0) ++at;
    if (at < argc) argv[at++] = NULL; /* ends this command's arguments */
    c->wall = malloc(sizeof(double) * (size_t)runs);
    c->cpu = malloc(sizeof(double) * (size_t)runs);
    if (!c->wall || !c->cpu) return 1;
  }
  if (runs < 1 || n == 0) return fputs(usage, stderr), 2;

  for (int i = -WARMUP; i < runs; ++i) {
    for (int k = 0; k < n; ++k) {
      for (int r = 0; r < n_removed; ++r) unlink(removed[r]);
      double wall, cpu;
      if (run_once(&commands[k], &wall, &cpu) != 0) return 1;
      if (i >= 0) {
        commands[k].wall[i] = wall;
        commands[k].cpu[i] = cpu;
      }
    }
  }
  for (int k = 0; k < n; ++k)
    printf("%s\t%.3f\t%.3f\n", commands[k].name, median(commands[k].wall, runs), median(commands[k].cpu, runs));
  return 0;
}
