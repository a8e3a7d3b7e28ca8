// Fuzz target: the free-form answer reader.  The first bytes choose a list
// of whole and real variables, the rest is the text of the answers; the
// reader reads answers into the list until the text ends.  Whatever the
// text, each read either fills the variables with values that the echo can
// show (whole numbers, finite single-precision reals) or ends with one of
// the two reports of the answer reader; nothing else may happen.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "numform.hpp"
#include "prompted_input.hpp"
#include "run.hpp"
#include "stream_io.hpp"

namespace {

[[noreturn]] void fault(const std::string& what) {
    std::fprintf(stderr, "answer reader fault: %s\n", what.c_str());
    std::abort();
}

constexpr int kMaxAnswers = 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace horn;
    if (size < 3) return -1;
    const int count = 1 + data[0] % 8;
    const unsigned kinds = data[1];   // bit k: variable k is a whole number
    const unsigned widths = data[2];  // bit k: a real variable k is a double
    std::istringstream text(std::string(reinterpret_cast<const char*>(data + 3), size - 3));
    LineSource source = streamSource(text, kReplayUnit, "fuzz.rpl");

    int ints[8];
    float floats[8];
    double doubles[8];
    std::vector<ValueRef> refs;
    for (int k = 0; k < count; ++k) {
        ints[k] = 7;
        floats[k] = 0.5f;
        doubles[k] = 0.25;
        if (kinds >> k & 1u)
            refs.emplace_back(ints[k]);
        else if (widths >> k & 1u)
            refs.emplace_back(doubles[k]);
        else
            refs.emplace_back(floats[k]);
    }

    for (int answer = 0; answer < kMaxAnswers; ++answer) {
        try {
            readFreeForm(source, refs);
        } catch (const RunError& e) {
            const std::string report = e.what();
            if (report != "end-of-file during read, unit 50, file fuzz.rpl" &&
                report.rfind("input conversion error, unit 50, file fuzz.rpl, line ", 0) != 0)
                fault("unexpected report: " + report);
            return 0;
        }
        for (const ValueRef& v : refs) {
            if (v.isInt()) {
                if (echoInt(v.getInt()).size() != 12) fault("echo of a whole number is not 12 wide");
                continue;
            }
            const double x = v.getReal();
            if (!std::isfinite(x) || x != sp(x)) fault("a real is not a finite single-precision value");
            const std::string echo = echoReal(x);
            if (echo.size() != 16 || echo.find('*') != std::string::npos)
                fault("echo of real " + plainReal(x) + " is \"" + echo + "\"");
        }
    }
    return 0;
}
