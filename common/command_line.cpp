/*
 * Turns the argument list into a CommandLine in one pass from left to right, calling an option's
 * setter as soon as it is met, so setters before a fault have already run. Help and version are
 * only flagged during the pass, and a usage error later on the line still comes first. The caller
 * then passes the result to answerHelpOrVersion, which acts on the flags.
 */
#include "command_line.hpp"

#include <set>

namespace horn {

void usageError(std::string_view program, const std::string& text) {
    throw RunError(text + " (" + std::string(program) + " --help shows the usage)");
}

std::optional<std::pair<std::string, std::string>> inlineValue(const std::string& arg) {
    const std::size_t eq = arg.find('=');
    if (arg.rfind("--", 0) != 0 || arg.size() < 3 || eq == std::string::npos) return std::nullopt;
    // Splits at the first "=": "--out=a=b" gives "--out" and "a=b", and "--out=" gives an empty
    // value.
    return std::pair{arg.substr(0, eq), arg.substr(eq + 1)};
}

CommandLine parseCommandLine(std::string_view program, const std::vector<std::string>& args,
                             std::span<const OptionSpec> options, bool severalFiles) {
    CommandLine c;
    bool positional = false;
    // Keyed by table entry, not by spelling, so "-o" followed by "--output" counts as the same
    // option twice.
    std::set<const OptionSpec*> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // After "--" nothing is split, so a file name such as "--a=b" stays whole.
        const auto inlined = positional ? std::nullopt : inlineValue(arg);
        const std::string& a = inlined ? inlined->first : arg;
        const OptionSpec* option = nullptr;
        // Unused name slots are empty and must be skipped, or an empty argument would match them.
        if (!positional)
            for (const OptionSpec& o : options)
                for (std::string_view n : o.names)
                    if (!n.empty() && a == n) option = &o;
        if (option) {
            const bool takesValue = !option->valueName.empty();
            if (!takesValue && inlined) usageError(program, "option " + a + " takes no value");
            if (takesValue && !inlined && i + 1 >= args.size())
                usageError(program, "option " + a + " needs " + std::string(option->valueName));
            if (!option->twice.empty() && !given.insert(option).second)
                usageError(program, std::string(option->twice));
            // The next argument is taken as the value whatever it looks like, even with a leading
            // "-"; ++i keeps the loop from reading it again.
            option->set(!takesValue ? std::string() : inlined ? inlined->second : args[++i]);
        } else if (inlined && (a == "--help" || a == "--version")) {
            usageError(program, "option " + a + " takes no value");
        } else if (!positional && (a == "-h" || a == "--help")) {
            c.help = true;
        } else if (!positional && a == "--version") {
            c.version = true;
        } else if (!positional && a == "--") {
            positional = true;
        } else if (!positional && a.size() > 1 && a[0] == '-') {
            // A lone "-" is too short for this branch and counts as a FILE.
            usageError(program, "unknown option " + a);
        } else {
            if (!severalFiles && !c.files.empty())
                usageError(program, "more than one FILE: " + c.files.front() + " and " + a);
            c.files.push_back(a);
        }
    }
    // No FILE is not a fault here: the name just stays empty.
    if (!c.files.empty()) c.file = c.files.front();
    return c;
}

bool answerHelpOrVersion(Io& io, const CommandLine& c, std::string_view program, std::string_view usage,
                         std::string_view version) {
    // Help wins when both flags are set.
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
