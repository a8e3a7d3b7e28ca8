#include "run.hpp"

#include <exception>
#include <iostream>
#include <ostream>

namespace horn {

int runTool(std::string_view program, Io& io, const std::function<void(Io&)>& flow) {
    int status = kExitNormal;
    try {
        flow(io);
    } catch (const RunStop& stop) {
        io.out << stop.what() << '\n';
        status = kExitStop;
    } catch (const RunError& error) {
        io.out.flush();
        io.err << program << ": " << error.what() << '\n';
        status = kExitError;
    } catch (const std::exception& error) {
        io.out.flush();
        io.err << program << ": internal error: " << error.what() << '\n';
        status = kExitError;
    }
    io.out.flush();
    io.err.flush();
    return status;
}

int runMain(std::string_view program, int argc, char** argv,
            const std::function<void(Io&)>& flow) {
    std::ios::sync_with_stdio(false);
    Io io{std::cin, std::cout, std::cerr, {}, std::filesystem::path(".")};
    for (int i = 1; i < argc; ++i) io.args.emplace_back(argv[i]);
    return runTool(program, io, flow);
}

}  // namespace horn
