/* A memory-bandwidth triad, a[i] = b[i] + s c[i] over arrays far larger
 * than the caches, on THREADS threads (each its own contiguous part):
 *
 *   triad THREADS [MEGABYTES]
 *
 * prints the best of ten passes in GB/s, counting 24 bytes an element (two
 * read, one written) as STREAM does.  bench/fdtd.sh threads runs it beside
 * the engine's thread counts. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

static double *a, *b, *c;
static size_t count;
static int threads;
static pthread_barrier_t barrier;
static double best = 1e30;

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

static void *work(void *arg) {
    const size_t id = (size_t)arg, first = count * id / threads, last = count * (id + 1) / threads;
    for (size_t i = first; i < last; ++i) a[i] = 0, b[i] = 1, c[i] = 2; /* pages on this thread's node */
    for (int pass = 0; pass < 10; ++pass) {
        pthread_barrier_wait(&barrier);
        const double t0 = now();
        for (size_t i = first; i < last; ++i) a[i] = b[i] + 3.0 * c[i];
        pthread_barrier_wait(&barrier);
        const double t = now() - t0;
        if (id == 0 && t < best) best = t;
    }
    return NULL;
}

int main(int argc, char **argv) {
    threads = argc > 1 ? atoi(argv[1]) : 1;
    const double megabytes = argc > 2 ? atof(argv[2]) : 768;
    if (threads < 1 || threads > 1024 || !(megabytes > 0)) {
        fprintf(stderr, "usage: triad THREADS [MEGABYTES]\n");
        return 1;
    }
    count = (size_t)(megabytes * 1e6 / 24);
    a = malloc(count * sizeof *a), b = malloc(count * sizeof *b), c = malloc(count * sizeof *c);
    if (!a || !b || !c) {
        fprintf(stderr, "triad: out of memory\n");
        return 1;
    }
    pthread_barrier_init(&barrier, NULL, (unsigned)threads);
    pthread_t *t = malloc(threads * sizeof *t);
    for (int i = 0; i < threads; ++i) pthread_create(&t[i], NULL, work, (void *)(size_t)i);
    for (int i = 0; i < threads; ++i) pthread_join(t[i], NULL);
    /* a is read back so that no pass can be left out. */
    double sum = 0;
    for (size_t i = 0; i < count; i += 4096) sum += a[i];
    printf("%.1f\n", sum > 0 ? 24.0 * count / best / 1e9 : 0.0);
    return 0;
}
