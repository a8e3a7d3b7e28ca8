/* The floor of one tool run: what any program that answers from a replay
   file must do.  Reads the console input (the yes answer and the replay
   file's name), reads the replay file, writes one file of each of the
   sizes in FILE_BYTES (a comma-separated list: the files the tool wrote)
   and prints CONSOLE_BYTES bytes.  Usage: floor FILE_BYTES CONSOLE_BYTES */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc < 3) return 1;
    long consoleBytes = atol(argv[2]);
    char answer[256], name[256];
    if (!fgets(answer, sizeof answer, stdin) || !fgets(name, sizeof name, stdin)) return 1;
    name[strcspn(name, "\r\n")] = '\0';
    FILE* replay = fopen(name, "rb");
    if (!replay) return 1;
    char buf[4096];
    size_t got;
    long replayBytes = 0;
    while ((got = fread(buf, 1, sizeof buf, replay)) > 0) replayBytes += (long)got;
    fclose(replay);
    memset(buf, 'x', sizeof buf);
    char* sizes = argv[1];
    for (int k = 0; *sizes; ++k) {
        long fileBytes = strtol(sizes, &sizes, 10);
        if (*sizes == ',') ++sizes;
        char outName[] = "floor0.out";
        outName[5] = (char)('0' + k % 10);
        FILE* out = fopen(outName, "wb");
        if (!out) return 1;
        for (long n = fileBytes; n > 0; n -= (long)sizeof buf)
            fwrite(buf, 1, n < (long)sizeof buf ? (size_t)n : sizeof buf, out);
        if (fclose(out) != 0) return 1;
    }
    for (long n = consoleBytes; n > 0; n -= (long)sizeof buf)
        fwrite(buf, 1, n < (long)sizeof buf ? (size_t)n : sizeof buf, stdout);
    return replayBytes >= 0 ? 0 : 1;
}
