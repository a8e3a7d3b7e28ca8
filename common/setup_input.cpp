/*
 * Turns prompted answers into fields of a horn model. Answers are stored first and judged
 * afterwards, so the checks read what the model holds. The port must be set beforehand, because
 * the mode and expansion steps choose their rules by its kind.
 */
#include "setup_input.hpp"

#include "horn_limits.hpp"
#include "prompted_input.hpp"
#include "tor_writer.hpp"

namespace horn {

OutputFile askTorFile(PromptedInput& in, HornModel& m) {
    OutputFile file = in.openOutput(in.askName(kTorFileQuestion), kTorUnit);
    m.files.tor = file.name();
    return file;
}

void askFrequencyRange(PromptedInput& in, FrequencyRange& r) {
    in.ask(kFrequencyRangeQuestion, r.start, r.stop, r.count);
    checkFrequencyRange(r);
    requireFrequencyRange(r.start, r.stop, r.count);
}

void askMode(PromptedInput& in, const Question& q, HornModel& m) {
    int kind = 0;
    in.ask(q, kind, m.mode.m, m.mode.n);
    m.mode.te = modeKindIsTe(kind);
    checkMode(m.mode, m.port.kind);
    if (m.rectangular())
        requireRectangularMode(kind, m.mode.m, m.mode.n);
    else
        requireCircularMode(kind, m.mode.m, m.mode.n);
    // A cutoff finding only warns; the mode stays as entered.
    if (const std::optional<std::string> w = cutoffWarning(m)) in.warn(*w);
}

void askExpansion(PromptedInput& in, const Question& q, HornModel& m) {
    ModalExpansion& e = m.expansion;
    // A rectangular port takes two numbers and leaves mMin untouched; for a circular one, answers
    // 0, 5, 2 set mMin 0, nMax 5, mMax 2.
    if (m.rectangular())
        in.ask(q, e.mMax, e.nMax);
    else
        in.ask(q, e.mMin, e.nMax, e.mMax);
    checkExpansion(e, m.port.kind);
    if (!m.rectangular()) requireCircularExpansion(e.mMin, e.nMax, e.mMax);
}

void askCircularSetup(PromptedInput& in, HornModel& m) {
    // Must precede the mode, whose cutoff warning is worked out from the model.
    askFrequencyRange(in, m.frequencies);
    askMode(in, kCircularModeQuestion, m);
    askExpansion(in, kCircularExpansionQuestion, m);
}

WaveguidePort circularPort(double radius, double z) {
    WaveguidePort p;
    p.kind = WaveguidePort::Kind::Circular;
    p.radius = radius;
    p.z = z;
    return p;
}

}  // namespace horn
