#include "design_input.hpp"

#include <string>

#include "prompted_input.hpp"
#include "units.hpp"

namespace horn {

DesignInput askDesignInput(PromptedInput& in) {
    int kind = 0;
    in.writePrompt(" Enter input: 1 aperture (wavelengths), 2 Gain dB ");
    in.readValues(kind);
    if (kind != 1 && kind != 2)
        rejectAnswer("design input", std::to_string(kind), "is not 1 (aperture) or 2 (gain)");
    return static_cast<DesignInput>(kind);
}

double askApertureRadius(PromptedInput& in) {
    double ar = 0;
    in.writePrompt(" Enter aperture radius (wavelengths) ");
    in.readValues(ar);
    return ar;
}

double askDesignGain(PromptedInput& in) {
    double G = 0;
    in.writePrompt(" Enter design frequency gain (dB) ");
    in.readValues(G);
    return G;
}

}  // namespace horn
