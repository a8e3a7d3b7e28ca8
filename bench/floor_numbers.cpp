// The floor of a run that writes many numbers: what bench/floor.c does,
// and besides it formats NUMBERS single-precision values with
// std::to_chars, each in a field of the E form the tools write
// ("     -2.83205E+00", five blanks and 1P,E12.5), two to a line ending in
// CR LF, and fills the file up to FILE_BYTES bytes.
//   Usage: floor_numbers FILE_BYTES CONSOLE_BYTES NUMBERS
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    if (argc < 4) return 1;
    const long fileBytes = std::atol(argv[1]);
    const long consoleBytes = std::atol(argv[2]);
    const long numbers = std::atol(argv[3]);
    char answer[256], name[256];
    if (!std::fgets(answer, sizeof answer, stdin) || !std::fgets(name, sizeof name, stdin)) return 1;
    name[std::strcspn(name, "\r\n")] = '\0';
    std::FILE* replay = std::fopen(name, "rb");
    if (!replay) return 1;
    char buf[4096];
    std::size_t got;
    long replayBytes = 0;
    while ((got = std::fread(buf, 1, sizeof buf, replay)) > 0) replayBytes += static_cast<long>(got);
    std::fclose(replay);

    std::string text;
    text.reserve(static_cast<std::size_t>(fileBytes > 0 ? fileBytes : 0));
    for (long k = 0; k < numbers; ++k) {
        // Values of a profile: varied signs, magnitudes and digits.
        const float value = static_cast<float>((k % 7 - 3) * 1.7320508 + k * 0.0123456789);
        char field[32];
        std::memset(field, ' ', 5);
        char* end =
            std::to_chars(field + 5, field + sizeof field, value, std::chars_format::scientific, 5).ptr;
        for (char* c = field + 5; c < end; ++c)
            if (*c == 'e') *c = 'E';
        const std::size_t width = static_cast<std::size_t>(end - field);
        if (width < 17) text.append(17 - width, ' ');
        text.append(field, width);
        if (k % 2 == 1 || k + 1 == numbers) text.append("\r\n");
    }
    if (static_cast<long>(text.size()) < fileBytes)
        text.append(static_cast<std::size_t>(fileBytes) - text.size(), 'x');
    std::FILE* out = std::fopen("floor.out", "wb");
    if (!out) return 1;
    std::fwrite(text.data(), 1, text.size(), out);
    if (std::fclose(out) != 0) return 1;
    std::memset(buf, 'x', sizeof buf);
    for (long n = consoleBytes; n > 0; n -= static_cast<long>(sizeof buf))
        std::fwrite(buf, 1, n < static_cast<long>(sizeof buf) ? static_cast<std::size_t>(n) : sizeof buf,
                    stdout);
    return replayBytes >= 0 ? 0 : 1;
}
