// The questions of the analysis set-up that fill a horn model: the TOR
// file's name, the frequency range, and the circular waveguide's mode and
// modal expansion settings.  Each answer is checked against what the TOR
// file can hold right after it is read.
#pragma once

#include "horn_model.hpp"
#include "output_file.hpp"
#include "question.hpp"

namespace horn {

class PromptedInput;

inline constexpr Question kTorFileQuestion{"tor_file", " Enter GRASP BOR-MoM TOR edit output file ",
                                           "the TOR file name"};
inline constexpr Question kFrequencyRangeQuestion{
    "frequency_range", " Enter frequency range (GHz) start,stop,number ", "the frequency range"};
inline constexpr Question kCircularModeQuestion{
    "mode", " Enter waveguide mode: (1 TE, 2 TM), Mode (Az), (rad) ", "the waveguide mode"};
inline constexpr Question kCircularExpansionQuestion{
    "expansion",
    " Enter Circular waveguiude modal expansion settings\n Az mode min, radial max, Az mode max ",
    "the modal expansion settings"};

// The output file's name, and the file opened at once under it (the model
// notes the name it was opened under).
OutputFile askTorFile(PromptedInput& in, HornModel& m);

// Start and stop frequency (GHz) and the number of frequencies.
void askFrequencyRange(PromptedInput& in, FrequencyRange& r);

// The mode (kind and two indices) of the model's port kind; a mode that
// does not exist ends the run with a report, one that does not propagate
// in the model's port at its design frequency or lowest analysed frequency
// is warned about.  The port, the design frequency and the frequency
// range are in the model before it is asked.
void askMode(PromptedInput& in, const Question& q, HornModel& m);

// The modal expansion settings of the model's port kind: lowest azimuthal,
// highest radial and highest azimuthal mode for a circular port; the
// highest along X and along Y for a rectangular one.
void askExpansion(PromptedInput& in, const Question& q, HornModel& m);

// The analysis questions of a circular horn after its outline: frequency
// range, mode and modal expansion settings.
void askCircularSetup(PromptedInput& in, HornModel& m);

// A circular horn's port of input waveguide radius r at z.
WaveguidePort circularPort(double radius, double z);

}  // namespace horn
