#include "command_line.hpp"

#include <set>

namespace horn {

void usageError(std::string_view program, const std::string& text) {
    throw RunError(text + " (" + std::string(program) + " --help shows the usage)");
}

CommandLine parseCommandLine(std::string_view program, const std::vector<std::string>& args,
                             std::span<const OptionSpec> options) {
    CommandLine c;
    bool positional = false;
    std::set<const OptionSpec*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const OptionSpec* option = nullptr;
        if (!positional)
            for (const OptionSpec& o : options)
                for (const std::string& n : o.names)
                    if (a == n) option = &o;
        if (option) {
            const bool takesValue = !option->valueName.empty();
            if (takesValue && i + 1 >= args.size())
                usageError(program, "option " + a + " needs " + option->valueName);
            if (!given.insert(option).second) usageError(program, option->twice);
            option->set(takesValue ? args[++i] : std::string());
        } else if (!positional && (a == "-h" || a == "--help")) {
            c.help = true;
        } else if (!positional && a == "--version") {
            c.version = true;
        } else if (!positional && a == "--") {
            positional = true;
        } else if (!positional && a.size() > 1 && a[0] == '-') {
            usageError(program, "unknown option " + a);
        } else {
            if (!c.file.empty()) usageError(program, "more than one FILE: " + c.file + " and " + a);
            c.file = a;
        }
    }
    return c;
}

bool answerHelpOrVersion(Io& io, const CommandLine& c, std::string_view program, std::string_view usage,
                         std::string_view version) {
    if (c.help) {
        io.out.write(usage);
        return true;
    }
    if (c.version) {
        io.out.write(std::string(program) + " " + std::string(version) + "\n");
        return true;
    }
    return false;
}

}  // namespace horn
