// The results of a full-wave run: the port's incident and reflected waves
// from the mode-matching probes, and the far field of the far-field
// program's HDF5 output.
#pragma once

#include <complex>
#include <string>
#include <utility>
#include <vector>

namespace horn::fdtd {

using Complex = std::complex<double>;
using Series = std::vector<std::pair<double, double>>;  // (time s, value)

// A probe's time series from the engine's text file; throws
// std::runtime_error when the file is missing or holds no samples.
Series readProbe(const std::string& path);

// The single-sided spectrum of a sampled signal at frequency f (Hz): twice
// its Fourier transform, by the trapezoid rule over its sample times.  The
// engine's frequency-domain field dumps (and so the far field) carry the
// same factor 2, so port powers and far-field powers compare directly.
Complex spectrum(const Series& series, double frequency);

struct PortWaves {
    Complex s11;
    double acceptedPower = 0;  // W, 0.5 Re(V conj(I))
    double incidentPower = 0;  // W
};

// The port's waves from the modal voltage V and current I and the mode's
// wave impedance Z (V and I of a mode normalised to unit power
// 0.5 V conj(I) for unit amplitudes).
PortWaves portWaves(Complex voltage, Complex current, double impedance);

// The far field on a grid of angles (degrees), E_theta and E_phi at radius
// 1 m, indexed [phi][theta], at one frequency.
struct FarField {
    double frequency = 0;
    std::vector<double> theta, phi;
    std::vector<Complex> eTheta, ePhi;
    double radiatedPower = 0;  // W, through the near-field surface, as the far-field program integrates it
    Complex at(const std::vector<Complex>& field, std::size_t iPhi, std::size_t iTheta) const {
        return field[iPhi * theta.size() + iTheta];
    }
};

// Reads the far-field program's output file, one far field a frequency in
// the order it was given them; throws std::runtime_error.
std::vector<FarField> readFarFields(const std::string& path);

}  // namespace horn::fdtd

namespace horn::fdtd {
// Was flaresim built with the HDF5 library (the full-wave method's results)?
bool farFieldReadable();
}  // namespace horn::fdtd
