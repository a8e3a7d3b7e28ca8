/* Times whole runs of two programs, alternating them so that both see the
   same state of the machine: each run is started in the case folder with
   its console input from a file and its console output to a file, and
   timed from the start of the process to its end, after five untimed
   rounds.  Prints the median wall
   time in microseconds and the median peak resident memory in kilobytes of
   each program:  WALL_A RSS_A WALL_B RSS_B.
   Usage: runner RUNS DIR INPUT OUTPUT PROGRAM_A [ARGS] -- PROGRAM_B [ARGS] */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static int compareLong(const void* a, const void* b) {
    long x = *(const long*)a, y = *(const long*)b;
    return (x > y) - (x < y);
}

static long median(long* v, int n) {
    qsort(v, (size_t)n, sizeof *v, compareLong);
    return v[n / 2];
}

/* One run; returns 0 and the wall time and peak memory, or -1. */
static int runOnce(char** argv, const char* dir, const char* input, const char* output, long* wallUs,
                   long* rssKb) {
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        int in = open(input, O_RDONLY);
        int out = open(output, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0 || chdir(dir) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        close(in);
        close(out);
        execv(argv[0], argv);
        _exit(127);
    }
    int status = 0;
    struct rusage use;
    if (wait4(pid, &status, 0, &use) != pid) return -1;
    clock_gettime(CLOCK_MONOTONIC, &t1);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    *wallUs = (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000L;
    *rssKb = use.ru_maxrss;
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 8) {
        fprintf(stderr, "usage: runner RUNS DIR INPUT OUTPUT PROGRAM_A [ARGS] -- PROGRAM_B [ARGS]\n");
        return 2;
    }
    int runs = atoi(argv[1]);
    const char* dir = argv[2];
    const char* input = argv[3];
    const char* output = argv[4];
    char** a = argv + 5;
    char** b = NULL;
    for (int i = 5; i < argc; ++i)
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            b = argv + i + 1;
            break;
        }
    if (runs < 1 || !b || !*b) return 2;
    long* wall[2];
    long* rss[2];
    for (int p = 0; p < 2; ++p) {
        wall[p] = malloc(sizeof(long) * (size_t)runs);
        rss[p] = malloc(sizeof(long) * (size_t)runs);
        if (!wall[p] || !rss[p]) return 2;
    }
    /* A few untimed rounds first: the first runs of a program pay for
       bringing it and its files into the caches. */
    for (int r = 0; r < 5; ++r)
        for (int p = 0; p < 2; ++p) {
            long w, m;
            if (runOnce(p == 0 ? a : b, dir, input, output, &w, &m) != 0) {
                fprintf(stderr, "runner: %s failed\n", p == 0 ? a[0] : b[0]);
                return 1;
            }
        }
    for (int r = 0; r < runs; ++r)
        for (int p = 0; p < 2; ++p)
            if (runOnce(p == 0 ? a : b, dir, input, output, &wall[p][r], &rss[p][r]) != 0) {
                fprintf(stderr, "runner: %s failed\n", p == 0 ? a[0] : b[0]);
                return 1;
            }
    printf("%ld %ld %ld %ld\n", median(wall[0], runs), median(rss[0], runs), median(wall[1], runs),
           median(rss[1], runs));
    return 0;
}
