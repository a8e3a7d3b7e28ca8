/*
 * Binds the mode-matching method to one horn file and its folder, so that the search can ask
 * whether the method takes a horn and then analyse candidates by it. Both functions build a fresh
 * setup from the horn passed in and replace its frequencies.
 */
#include "modes_analysis.hpp"

#include "horn_setup.hpp"
#include "modes_method.hpp"

namespace horn::opt {

std::optional<std::string> modesRefusal(const HornModel& horn, const std::string& file,
                                        const std::filesystem::path& folder,
                                        const std::vector<double>& frequenciesGHz) {
    sim::HornSetup setup = sim::hornSetup(horn, file, folder);
    setup.frequenciesGHz = frequenciesGHz;
    return sim::modesNotBuilt(setup, 0);
}

Analysis modesAnalysis(const std::string& file, const std::filesystem::path& folder, int threads, int modes) {
    // Captured by value, so the returned analysis does not depend on the caller's file and folder
    // staying alive.
    return [=](const HornModel& horn, const std::vector<double>& frequenciesGHz) {
        sim::HornSetup setup = sim::hornSetup(horn, file, folder);
        setup.frequenciesGHz = frequenciesGHz;
        return sim::modesMethod(setup, sim::Sampling{1}, sim::ModesOptions{modes, 0, threads});
    };
}

}  // namespace horn::opt
