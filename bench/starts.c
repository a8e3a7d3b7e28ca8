/* Starts a program once in each folder of a list, one after another, as a
   shell loop over replay files would: each run in its folder, its console
   input from INPUT (opened in the folder) and its console output to
   console.out there.  Prints the total wall time in microseconds.
   Usage: starts LIST INPUT PROGRAM   (LIST: one folder a line) */
#define _DEFAULT_SOURCE
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: starts LIST INPUT PROGRAM\n");
        return 2;
    }
    FILE* list = fopen(argv[1], "r");
    if (!list) return 2;
    char dir[4096];
    struct timespec t0, t1;
    clock_gettime(CLOCK_MONOTONIC, &t0);
    while (fgets(dir, sizeof dir, list)) {
        dir[strcspn(dir, "\n")] = '\0';
        if (!dir[0]) continue;
        pid_t pid = fork();
        if (pid < 0) return 1;
        if (pid == 0) {
            if (chdir(dir) != 0) _exit(127);
            int in = open(argv[2], O_RDONLY);
            int out = open("console.out", O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (in < 0 || out < 0) _exit(127);
            dup2(in, 0);
            dup2(out, 1);
            close(in);
            close(out);
            char* args[] = {argv[3], NULL};
            execv(argv[3], args);
            _exit(127);
        }
        int status = 0;
        if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            fprintf(stderr, "starts: %s failed in %s\n", argv[3], dir);
            return 1;
        }
    }
    clock_gettime(CLOCK_MONOTONIC, &t1);
    printf("%ld\n", (t1.tv_sec - t0.tv_sec) * 1000000L + (t1.tv_nsec - t0.tv_nsec) / 1000L);
    return 0;
}
