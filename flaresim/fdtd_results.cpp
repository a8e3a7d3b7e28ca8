#include "fdtd_results.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef FLARESIM_HDF5
#include <hdf5.h>
#endif
#include <numbers>
#include <stdexcept>

namespace horn::fdtd {

namespace {

constexpr double pi = std::numbers::pi;

#ifdef FLARESIM_HDF5
// An HDF5 handle closed when it goes out of scope.
class Handle {
public:
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    ~Handle() {
        if (id_ >= 0) close_(id_);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

std::vector<double> readDataset(hid_t file, const std::string& name, const std::string& path) {
    Handle set(H5Dopen2(file, name.c_str(), H5P_DEFAULT), H5Dclose);
    if (!set.ok()) throw std::runtime_error(path + ": no data set " + name);
    Handle space(H5Dget_space(set.get()), H5Sclose);
    hssize_t count = H5Sget_simple_extent_npoints(space.get());
    std::vector<double> values(count > 0 ? std::size_t(count) : 0);
    if (count <= 0 || H5Dread(set.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
        throw std::runtime_error(path + ": cannot read " + name);
    return values;
}

double readAttribute(hid_t file, const std::string& group, const std::string& name, const std::string& path) {
    Handle attribute(H5Aopen_by_name(file, group.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT), H5Aclose);
    double value = 0;
    if (!attribute.ok() || H5Aread(attribute.get(), H5T_NATIVE_DOUBLE, &value) < 0)
        throw std::runtime_error(path + ": no attribute " + name + " of " + group);
    return value;
}
#endif

}  // namespace

Series readProbe(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        throw std::runtime_error("the engine wrote no probe file " + path + " (" + std::strerror(errno) +
                                 ")");
    Series series;
    char line[512];
    while (std::fgets(line, sizeof line, file)) {
        if (line[0] == '%') continue;
        char* end = nullptr;
        double t = std::strtod(line, &end);
        if (end == line) continue;
        char* end2 = nullptr;
        double v = std::strtod(end, &end2);
        if (end2 == end) continue;
        series.emplace_back(t, v);
    }
    std::fclose(file);
    if (series.size() < 2) throw std::runtime_error("the probe file " + path + " holds no samples");
    return series;
}

Complex spectrum(const Series& series, double frequency) {
    Complex sum = 0;
    const double w = 2 * pi * frequency;
    for (std::size_t i = 0; i < series.size(); ++i) {
        double before = i > 0 ? series[i].first - series[i - 1].first : 0;
        double after = i + 1 < series.size() ? series[i + 1].first - series[i].first : 0;
        double weight = 0.5 * (before + after);
        sum += weight * series[i].second * std::polar(1.0, -w * series[i].first);
    }
    return 2.0 * sum;
}

PortWaves portWaves(Complex voltage, Complex current, double impedance) {
    PortWaves waves;
    Complex incident = 0.5 * (voltage + impedance * current);
    Complex reflected = voltage - incident;
    waves.s11 = std::abs(incident) > 0 ? reflected / incident : Complex(0);
    waves.acceptedPower = 0.5 * std::real(voltage * std::conj(current));
    waves.incidentPower = 0.5 * std::norm(incident) / impedance;
    return waves;
}

FarField readFarField(const std::string& path) {
#ifndef FLARESIM_HDF5
    throw std::runtime_error("flaresim was built without the HDF5 library: cannot read " + path);
#else
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    Handle file(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT), H5Fclose);
    if (!file.ok()) throw std::runtime_error("the far-field program wrote no readable file " + path);
    FarField field;
    // The angles in radians, as the far-field program was given them.
    field.theta = readDataset(file.get(), "/Mesh/theta", path);
    field.phi = readDataset(file.get(), "/Mesh/phi", path);
    for (std::vector<double>* angles : {&field.theta, &field.phi})
        for (double& a : *angles) a *= 180 / pi;
    field.frequency = readAttribute(file.get(), "/nf2ff", "Frequency", path);
    field.radiatedPower = readAttribute(file.get(), "/nf2ff", "Prad", path);
    const std::size_t count = field.theta.size() * field.phi.size();
    for (auto [name, target] : {std::pair{"E_theta", &field.eTheta}, std::pair{"E_phi", &field.ePhi}}) {
        std::string base = std::string("/nf2ff/") + name + "/FD/f0_";
        std::vector<double> re = readDataset(file.get(), base + "real", path);
        std::vector<double> im = readDataset(file.get(), base + "imag", path);
        if (re.size() != count || im.size() != count)
            throw std::runtime_error(path + ": far field of the wrong size");
        target->resize(count);
        for (std::size_t i = 0; i < count; ++i) (*target)[i] = {re[i], im[i]};
    }
    return field;
#endif
}

}  // namespace horn::fdtd

namespace horn::fdtd {
bool farFieldReadable() {
#ifdef FLARESIM_HDF5
    return true;
#else
    return false;
#endif
}
}  // namespace horn::fdtd
