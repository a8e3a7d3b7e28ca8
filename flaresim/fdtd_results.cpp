/*
 * Turns the text and HDF5 files left by a full-wave run into figures in memory. The port path goes
 * from a probe file to a time series, then to its spectrum at one frequency, then to waves from a
 * voltage and a current spectrum. The far-field path is separate: it reads angles, powers and
 * fields from one HDF5 file through a table of library functions that is filled once and then
 * shared. Built without FLARESIM_HDF5, the port path still works and the far-field path only
 * throws.
 */
#include "fdtd_results.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef FLARESIM_HDF5
#include <dlfcn.h>
#include <hdf5.h>
#endif
#include <numbers>
#include <stdexcept>

#include "horn_reader.hpp"

namespace horn::fdtd {

namespace {

constexpr double pi = std::numbers::pi;

#ifdef FLARESIM_HDF5
// The functions of HDF5's C library that the far field is read with, loaded
// at run time from FLARESIM_HDF5_LIBRARY on the first far field (the other
// methods never load it).  The header declares them; nothing here refers to
// the library at link time (its macros H5F_ACC_RDONLY and H5T_NATIVE_DOUBLE
// would: they call H5open, so their values are taken here after it).
struct Hdf5 {
    decltype(&H5open) open = nullptr;
    decltype(&H5Eset_auto2) setAuto = nullptr;
    decltype(&H5Fopen) fopen = nullptr;
    decltype(&H5Fclose) fclose = nullptr;
    decltype(&H5Dopen2) dopen = nullptr;
    decltype(&H5Dclose) dclose = nullptr;
    decltype(&H5Dget_space) dspace = nullptr;
    decltype(&H5Dread) dread = nullptr;
    decltype(&H5Sclose) sclose = nullptr;
    decltype(&H5Sget_simple_extent_npoints) points = nullptr;
    decltype(&H5Aopen_by_name) aopen = nullptr;
    decltype(&H5Aclose) aclose = nullptr;
    decltype(&H5Aread) aread = nullptr;
    decltype(&H5Aget_space) aspace = nullptr;
    hid_t nativeDouble = -1;  // H5T_NATIVE_DOUBLE
    std::string error;        // why it could not be loaded, or empty
};

// Looks up one symbol and stores its address in the type of `f`, so it serves for functions and
// for variables alike. Only the first missing name goes into `error`; later failures leave that
// message as it is.
template <class F>
void bind(void* library, const char* name, F& f, std::string& error) {
    f = reinterpret_cast<F>(dlsym(library, name));
    if (!f && error.empty()) error = std::string("the HDF5 library has no ") + name;
}

// The static local is filled on the first call, and a failed load is kept too: later calls return
// the same error without another try. Callers must look at `error` before they use any pointer.
// The library is never closed, so the pointers stay valid until the program ends.
const Hdf5& hdf5() {
    static const Hdf5 api = [] {
        Hdf5 h;
        void* library = dlopen(FLARESIM_HDF5_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char* why = dlerror();
            h.error = std::string("cannot load the HDF5 library " FLARESIM_HDF5_LIBRARY) +
                      (why ? std::string(" (") + why + ")" : std::string());
            return h;
        }
        bind(library, "H5open", h.open, h.error);
        bind(library, "H5Eset_auto2", h.setAuto, h.error);
        bind(library, "H5Fopen", h.fopen, h.error);
        bind(library, "H5Fclose", h.fclose, h.error);
        bind(library, "H5Dopen2", h.dopen, h.error);
        bind(library, "H5Dclose", h.dclose, h.error);
        bind(library, "H5Dget_space", h.dspace, h.error);
        bind(library, "H5Dread", h.dread, h.error);
        bind(library, "H5Sclose", h.sclose, h.error);
        bind(library, "H5Sget_simple_extent_npoints", h.points, h.error);
        bind(library, "H5Aopen_by_name", h.aopen, h.error);
        bind(library, "H5Aclose", h.aclose, h.error);
        bind(library, "H5Aread", h.aread, h.error);
        bind(library, "H5Aget_space", h.aspace, h.error);
        // This symbol is a variable, not a function, so bind gives its address. It may be read
        // only after H5open has succeeded, hence the order of the two tests below.
        const hid_t* nativeDouble = nullptr;
        bind(library, "H5T_NATIVE_DOUBLE_g", nativeDouble, h.error);
        if (h.error.empty() && h.open() < 0) h.error = "the HDF5 library does not start";
        if (h.error.empty()) h.nativeDouble = *nativeDouble;  // set by H5open
        return h;
    }();
    return api;
}

// An HDF5 handle closed when it goes out of scope.
class Handle {
public:
    // `close` must be the function that fits the kind of `id`, such as H5Sclose for a data space.
    // A negative id, HDF5's sign of failure, is held but never closed, so a failed open can be
    // passed straight in and tested with ok().
    Handle(hid_t id, herr_t (*close)(hid_t)) : id_(id), close_(close) {}
    ~Handle() {
        if (id_ >= 0) close_(id_);
    }
    // A copy would close the same id twice.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    hid_t get() const { return id_; }
    bool ok() const { return id_ >= 0; }

private:
    hid_t id_;
    herr_t (*close_)(hid_t);
};

// Returns the values flat, whatever the rank of the data set. HDF5 converts them to double in
// memory, so the file may store another number type. An empty data set is an error, just as a
// failed read is.
std::vector<double> readDataset(const Hdf5& h, hid_t file, const std::string& name, const std::string& path) {
    Handle set(h.dopen(file, name.c_str(), H5P_DEFAULT), h.dclose);
    if (!set.ok()) throw std::runtime_error(path + ": no data set " + name);
    Handle space(h.dspace(set.get()), h.sclose);
    hssize_t count = h.points(space.get());
    // A negative count means failure and must not reach the size_t cast, where it would become a
    // huge size.
    std::vector<double> values(count > 0 ? std::size_t(count) : 0);
    if (count <= 0 || h.dread(set.get(), h.nativeDouble, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0)
        throw std::runtime_error(path + ": cannot read " + name);
    return values;
}

// An attribute's values (one a frequency, of an analysis's frequencies).
std::vector<double> readAttribute(const Hdf5& h, hid_t file, const std::string& group,
                                  const std::string& name, const std::string& path) {
    Handle attribute(h.aopen(file, group.c_str(), name.c_str(), H5P_DEFAULT, H5P_DEFAULT), h.aclose);
    if (!attribute.ok()) throw std::runtime_error(path + ": no attribute " + name + " of " + group);
    Handle space(h.aspace(attribute.get()), h.sclose);
    const hssize_t count = space.ok() ? h.points(space.get()) : -1;
    std::vector<double> values(count > 0 ? std::size_t(count) : 0);
    // The tests run from left to right: the attribute is read only once its count is known to be
    // positive and at most kMaxFrequencies.
    if (count <= 0 || count > kMaxFrequencies || h.aread(attribute.get(), h.nativeDouble, values.data()) < 0)
        throw std::runtime_error(path + ": cannot read the attribute " + name + " of " + group);
    return values;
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
        // strtod leaves `end` where it started when it finds no number, so blank or textual lines
        // are passed over instead of being read as zeros.
        if (end == line) continue;
        char* end2 = nullptr;
        double v = std::strtod(end, &end2);
        if (end2 == end) continue;
        series.emplace_back(t, v);
    }
    std::fclose(file);
    // One sample has no time step, and spectrum() would give it the weight zero.
    if (series.size() < 2) throw std::runtime_error("the probe file " + path + " holds no samples");
    return series;
}

Complex spectrum(const Series& series, double frequency) {
    Complex sum = 0;
    const double w = 2 * pi * frequency;
    for (std::size_t i = 0; i < series.size(); ++i) {
        // Each sample weighs half the distance to its two neighbours, and the ends have one
        // neighbour only. Times 0, 1 and 3 give the weights 0.5, 1.5 and 1, which add up to the
        // span of 3. The steps may therefore be uneven.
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
    // Without an incident wave s11 is set to 0 instead of dividing by zero.
    waves.s11 = std::abs(incident) > 0 ? reflected / incident : Complex(0);
    waves.acceptedPower = 0.5 * std::real(voltage * std::conj(current));
    waves.incidentPower = 0.5 * std::norm(incident) / impedance;
    return waves;
}

std::vector<FarField> readFarFields(const std::string& path) {
#ifndef FLARESIM_HDF5
    throw std::runtime_error("flaresim was built without the HDF5 library: cannot read " + path);
#else
    const Hdf5& h = hdf5();
    if (!h.error.empty()) throw std::runtime_error(h.error + ": cannot read " + path);
    // Turns off HDF5's own printing of its error stack; failures are reported by the exceptions
    // here.
    h.setAuto(H5E_DEFAULT, nullptr, nullptr);
    constexpr unsigned kReadOnly = 0;  // H5F_ACC_RDONLY
    Handle file(h.fopen(path.c_str(), kReadOnly, H5P_DEFAULT), h.fclose);
    if (!file.ok()) throw std::runtime_error("the far-field program wrote no readable file " + path);
    // Holds the grid common to all frequencies; each field below starts as a copy of it.
    FarField angles;
    // The angles in radians, as the far-field program was given them.
    angles.theta = readDataset(h, file.get(), "/Mesh/theta", path);
    angles.phi = readDataset(h, file.get(), "/Mesh/phi", path);
    for (std::vector<double>* a : {&angles.theta, &angles.phi})
        for (double& v : *a) v *= 180 / pi;
    const std::vector<double> frequencies = readAttribute(h, file.get(), "/nf2ff", "Frequency", path);
    const std::vector<double> powers = readAttribute(h, file.get(), "/nf2ff", "Prad", path);
    if (powers.size() != frequencies.size())
        throw std::runtime_error(path + ": radiated powers of another count than its frequencies");
    // The size each field must have: 181 theta by 4 phi angles make 724 values. FarField::at
    // indexes by this grid, so another size is refused.
    const std::size_t count = angles.theta.size() * angles.phi.size();
    std::vector<FarField> fields;
    for (std::size_t k = 0; k < frequencies.size(); ++k) {
        FarField field = angles;
        field.frequency = frequencies[k];
        field.radiatedPower = powers[k];
        for (auto [name, target] : {std::pair{"E_theta", &field.eTheta}, std::pair{"E_phi", &field.ePhi}}) {
            // The data sets are numbered by position, not by frequency: the first one's real part
            // is /nf2ff/E_theta/FD/f0_real. `k` therefore also pairs each field with its frequency
            // and power.
            const std::string base = std::string("/nf2ff/") + name + "/FD/f" + std::to_string(k) + "_";
            std::vector<double> re = readDataset(h, file.get(), base + "real", path);
            std::vector<double> im = readDataset(h, file.get(), base + "imag", path);
            if (re.size() != count || im.size() != count)
                throw std::runtime_error(path + ": far field of the wrong size");
            target->resize(count);
            for (std::size_t i = 0; i < count; ++i) (*target)[i] = {re[i], im[i]};
        }
        fields.push_back(std::move(field));
    }
    return fields;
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
