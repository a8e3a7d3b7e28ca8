#include "run.hpp"

#include <exception>

namespace horn {

namespace {

void writeReport(TextOut& err, std::string_view program, std::string_view text) {
    std::string line(program);
    line += ": ";
    line += text;
    line += '\n';
    err.write(line);
}

}  // namespace

int runTool(std::string_view program, Io& io, const std::function<void(Io&)>& flow) {
    int status = kExitNormal;
    try {
        flow(io);
    } catch (const RunStop& stop) {
        io.out.write(stop.what());
        io.out.write("\n");
        status = kExitStop;
    } catch (const RunError& error) {
        io.out.flush();
        writeReport(io.err, program, error.what());
        status = kExitError;
    } catch (const std::exception& error) {
        io.out.flush();
        writeReport(io.err, program, std::string("internal error: ") + error.what());
        status = kExitError;
    }
    io.out.flush();
    io.err.flush();
    return status;
}

int runMain(std::string_view program, int argc, char** argv,
            const std::function<void(Io&)>& flow) {
    FdIn console(0);
    FdOut out(1), err(2);
    Io io{console, out, err, {}, std::filesystem::path(".")};
    for (int i = 1; i < argc; ++i) io.args.emplace_back(argv[i]);
    return runTool(program, io, flow);
}

}  // namespace horn
