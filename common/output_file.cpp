#include "output_file.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <system_error>
#include <utility>

#include "run.hpp"

namespace horn {

std::string fileReport(std::string_view cause, int unit, std::string_view name) {
    return std::string(cause) + ", unit " + std::to_string(unit) + ", file " + std::string(name);
}

std::string withReason(std::string_view cause, int error) {
    return std::string(cause) + " (" + std::strerror(error) + ")";
}

void checkFileName(const std::string& name, int unit) {
    if (name.find('\0') == std::string::npos) return;
    std::string shown;
    for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
    throw RunError(fileReport("open failure (NUL character in the file name)", unit, shown));
}

// ---------------------------------------------------------------- temporaries of the process

namespace {

// The temporaries not yet committed, by name, for the signal handler: a
// fixed table of slots, each taken and given back by one atomic exchange.
constexpr int kSlots = 4096;
std::atomic<char*> temporaries[kSlots];
// A signal ends the process: no commit begins after it, and the handler
// waits for those under way (in other threads) to end.
std::atomic<bool> ending{false};
std::atomic<int> committing{0};
std::atomic<bool> placed{false};

int enter(const std::filesystem::path& path) {
    char* copy = ::strdup(path.c_str());
    if (!copy) throw std::bad_alloc();
    for (int i = 0; i < kSlots; ++i) {
        char* none = nullptr;
        if (temporaries[i].compare_exchange_strong(none, copy)) return i;
    }
    std::free(copy);
    throw RunError("more than " + std::to_string(kSlots) + " output files open at once");
}

void leave(int& slot) {
    if (slot >= 0) std::free(temporaries[slot].exchange(nullptr));
    slot = -1;
}

// The interrupt signals, held while a set of files is moved into place.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&held, s);
        pthread_sigmask(SIG_BLOCK, &held, &before_);
        committing.fetch_add(1);
        // A handler in another thread is ending the process: it waits for
        // no commit that has not begun, and this thread waits for the end.
        while (ending.load()) ::pause();
    }
    ~SignalsHeld() {
        committing.fetch_sub(1);
        pthread_sigmask(SIG_SETMASK, &before_, nullptr);
    }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

// A suffix of six letters and digits that no two temporaries of the
// machine are likely to share (the creation with O_EXCL makes sure).
std::string uniqueSuffix() {
    static std::atomic<std::uint64_t> counter{0};
    std::uint64_t x = counter.fetch_add(0x9e3779b97f4a7c15ull) ^
                      static_cast<std::uint64_t>(::getpid()) << 32 ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebull;
    x ^= x >> 31;
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string s;
    for (int i = 0; i < 6; ++i, x /= 62) s += kChars[x % 62];
    return s;
}

// The longest name of a folder entry.
constexpr std::size_t kNameMax = 255;

// Locks on the folders of a set's files, each taken once, in one order.
class FolderLocks {
public:
    explicit FolderLocks(const std::vector<OutputFile*>& files) {
        struct Held {
            dev_t dev;
            ino_t ino;
            int fd;
        };
        std::vector<Held> held;
        for (const OutputFile* f : files) {
            const std::filesystem::path folder = f->temporary().parent_path();
            const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat st {};
            if (fd < 0) continue;  // no lock to be had: the moves go on without
            if (::fstat(fd, &st) != 0 || std::any_of(held.begin(), held.end(), [&](const Held& h) {
                    return h.dev == st.st_dev && h.ino == st.st_ino;
                })) {
                ::close(fd);
                continue;
            }
            held.push_back({st.st_dev, st.st_ino, fd});
        }
        std::sort(held.begin(), held.end(), [](const Held& a, const Held& b) {
            return a.dev != b.dev ? a.dev < b.dev : a.ino < b.ino;
        });
        for (const Held& h : held) {
            while (::flock(h.fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            fds_.push_back(h.fd);
        }
    }
    ~FolderLocks() {
        for (int fd : fds_) ::close(fd);  // closing gives the lock back
    }
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

private:
    std::vector<int> fds_;
};

}  // namespace

bool outputPlaced() noexcept { return placed.load(); }

void removeTemporariesOnSignal() noexcept {
    ending.store(true);
    // The commits under way in other threads end within moments.
    for (int i = 0; i < 5000 && committing.load() > 0; ++i) {
        const struct timespec ms { 0, 1000000 };
        ::nanosleep(&ms, nullptr);
    }
    for (std::atomic<char*>& t : temporaries)
        if (char* name = t.exchange(nullptr)) ::unlink(name);
}

// ---------------------------------------------------------------- one file

OutputFile::OutputFile(const std::filesystem::path& dir, const std::string& name, int unit)
    : target_(dir / name), name_(name), unit_(unit) {
    namespace fs = std::filesystem;
    makeRoom(kWriteChunk + 1024);
    checkFileName(name, unit);
    std::error_code ec;
    fs::file_status st = fs::status(target_, ec);
    // A name the system cannot look up (too long, through a file) is
    // reported with its reason now, before anything is made.
    if (ec && ec != std::errc::no_such_file_or_directory)
        throw RunError(fileReport("open failure (" + ec.message() + ")", unit, name));
    if (fs::is_directory(st)) throw RunError(fileReport("open failure (is a directory)", unit, name));
    // A pipe or a device is no file to write a horn into: opening a pipe
    // waits for a reader, and the finished file would replace the node.
    if (fs::exists(st) && !fs::is_regular_file(st))
        throw RunError(fileReport("open failure (not a regular file)", unit, name));
    if (fs::exists(st)) {
        // May the existing file be written?  Opened for appending, so that
        // nothing of it is lost by the test.
        std::FILE* probe = std::fopen(target_.c_str(), "ab");
        if (!probe) throw RunError(fileReport("permission to access file denied", unit, name));
        std::fclose(probe);
    }
    // A name that ends in a slash names a folder.
    const std::string base = target_.filename().string();
    if (base.empty()) throw RunError(fileReport(withReason("open failure", EISDIR), unit, name));
    // The temporary file beside it: a new file (O_EXCL creates only a file
    // that does not exist), so that no file of the user's is ever replaced
    // or removed but the one named, and no leftover of an earlier run ever
    // stands in the way.
    const std::string stem = base.substr(0, std::min(base.size(), kNameMax - std::strlen(".part-XXXXXX")));
    for (int attempt = 0;; ++attempt) {
        temp_ = target_.parent_path() / (stem + ".part-" + uniqueSuffix());
        const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            slot_ = enter(temp_);
            file_ = ::fdopen(fd, "wb");
            if (!file_) {
                const int e = errno;
                ::close(fd);
                discard();
                throw RunError(fileReport(withReason("open failure", e), unit, name));
            }
            // The text is written in pieces as large as it comes.
            std::setvbuf(file_, nullptr, _IONBF, 0);
            break;
        }
        if (errno != EEXIST || attempt == 99) {
            const int e = errno;
            temp_.clear();
            throw RunError(fileReport(withReason("open failure", e), unit, name));
        }
    }
}

OutputFile::OutputFile(OutputFile&& other) noexcept
    : target_(std::move(other.target_)),
      temp_(std::move(other.temp_)),
      name_(std::move(other.name_)),
      unit_(other.unit_),
      text_(std::move(other.text_)),
      used_(std::exchange(other.used_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      file_(std::exchange(other.file_, nullptr)),
      done_(other.done_),
      slot_(std::exchange(other.slot_, -1)) {
    other.done_ = true;
}

OutputFile::~OutputFile() {
    if (!done_) discard();
}

void OutputFile::discard() {
    if (file_) std::fclose(std::exchange(file_, nullptr));
    if (!temp_.empty()) ::unlink(temp_.c_str());
    leave(slot_);
    done_ = true;
}

void OutputFile::makeRoom(std::size_t n) {
    if (used_ != 0) writeText();
    // Left uninitialized: only the pages written into are ever touched.
    if (n > capacity_) {
        text_ = std::make_unique_for_overwrite<char[]>(n);
        capacity_ = n;
    }
}

void OutputFile::appendLine(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces) {
        std::memcpy(room(piece.size()), piece.data(), piece.size());
        used_ += piece.size();
    }
    std::memcpy(room(2), "\r\n", 2);
    used_ += 2;
    if (used_ >= kWriteChunk) writeText();
}

void OutputFile::text(std::string_view text) {
    while (!text.empty()) {
        const std::size_t n = std::min(text.size(), kWriteChunk);
        std::memcpy(room(n), text.data(), n);
        used_ += n;
        text.remove_prefix(n);
        if (used_ >= kWriteChunk) writeText();
    }
}

void OutputFile::writeText() {
    if (std::fwrite(text_.get(), 1, used_, file_) != used_)
        throw RunError(fileReport(withReason("write failure", errno), unit_, name_));
    used_ = 0;
}

void OutputFile::finish() {
    writeText();
    if (std::fclose(std::exchange(file_, nullptr)) != 0)
        throw RunError(fileReport(withReason("write failure", errno), unit_, name_));
}

void OutputFile::place() {
    if (::rename(temp_.c_str(), target_.c_str()) != 0)
        throw RunError(fileReport(withReason("write failure", errno), unit_, name_));
    placed.store(true);
    temp_.clear();
    leave(slot_);
    done_ = true;
}

void OutputFile::commit() {
    if (done_) return;
    OutputSet set;
    set.add(*this);
    set.commit();
}

// ---------------------------------------------------------------- a set

void OutputSet::commit() {
    std::vector<OutputFile*> open;
    for (OutputFile* f : files_)
        if (!f->done_) open.push_back(f);
    try {
        for (OutputFile* f : open) f->finish();
        const SignalsHeld held;
        const FolderLocks locks(open);
        for (OutputFile* f : open) f->place();
    } catch (...) {
        // Only a failed rename leaves a file placed: the set's folder
        // refused a move that the temporary beside it was made for.
        for (OutputFile* f : open)
            if (!f->done_) f->discard();
        throw;
    }
}

}  // namespace horn
