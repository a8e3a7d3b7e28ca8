// The questions of the dialogues, each known by a key.
#pragma once

#include <string_view>

namespace horn {

// One question of a tool's dialogue: a short stable key, the same for the
// same question in every tool (`frequency`, `unit`, `flare_angle`), and
// the prompt text written before its answer.  A prompt may hold a line end:
// the lines before it are shown as they are and the cursor stays after the
// last character.  Questions are constants: a dialogue keeps the ones it
// asked (PromptedInput::asked) by their texts.
// The unit of a question answered by a length in the run's length unit.
inline constexpr std::string_view kLengthAnswer = "length unit";

struct Question {
    std::string_view key;
    std::string_view prompt;
    // The question in a few words, as reports and warnings name it ("the
    // design frequency").
    std::string_view label = {};
    // The unit of its answer where it has one ("GHz", "dB", "degrees"),
    // kLengthAnswer for a length in the run's unit.
    std::string_view unit = {};
    // What to enter, shown after the reason when a typed answer cannot be
    // read ("enter 1 to 5"); empty for most questions.
    std::string_view retryHint = {};
};

}  // namespace horn
