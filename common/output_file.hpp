// Output files (TOR, mesh, CHAMP, a sweep's tables): lines ending in CR LF,
// written to a temporary file beside the named one and moved into place
// only when complete, so that a run that ends with an error leaves an
// existing file of that name untouched and no partial file behind.  The
// files of one run are committed together (OutputSet): all or none.
#pragma once

#include <concepts>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace horn {

class OutputFile {
public:
    // Opens `name` (relative names in `dir`) for writing as file number
    // `unit`: its temporary file beside it, "<name>.part-XXXXXX" with a
    // suffix no other file has (the name cut so that the temporary's name
    // stays a legal one), is created now and kept open until the commit.
    // A file that cannot be created, or an existing one that may not be
    // written, ends the run with the open-failure report now, with the
    // system's reason.
    OutputFile(const std::filesystem::path& dir, const std::string& name, int unit);
    OutputFile(OutputFile&& other) noexcept;
    OutputFile& operator=(OutputFile&&) = delete;
    OutputFile(const OutputFile&) = delete;
    ~OutputFile();

    // One line of text, made of these pieces, followed by CR LF.
    template <class... Text>
    requires(std::convertible_to<const Text&, std::string_view>&&...) void line(const Text&... pieces) {
        appendLine({std::string_view(pieces)...});
    }

    // One line of `width` characters that `fill(text)` writes in place in
    // the file's text (a row of numbers, every character of it, blanks
    // included), followed by CR LF.  A fill that throws leaves nothing of
    // its line.
    template <class Fill>
    void line(std::size_t width, Fill&& fill) {
        char* const text = room(width + 2);
        fill(text);
        text[width] = '\r';
        text[width + 1] = '\n';
        used_ += width + 2;
        if (used_ >= kWriteChunk) writeText();
    }

    // Text as it is, line ends included (a console transcript).
    void text(std::string_view text);

    // Writes the complete file and moves it into place under its name (a
    // set of one, see OutputSet).
    void commit();

    const std::string& name() const { return name_; }
    // The temporary file, while there is one.
    const std::filesystem::path& temporary() const { return temp_; }

private:
    friend class OutputSet;
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::string name_;
    int unit_;
    // The text not yet written: the first used_ of capacity_ characters.
    std::unique_ptr<char[]> text_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::FILE* file_ = nullptr;  // the temporary file, open until the commit
    bool done_ = false;
    int slot_ = -1;  // its entry among the temporaries removed on a signal

    // The text of a file is kept and written in one go when it is complete;
    // a file larger than this (a long corrugated profile) is written on to
    // the temporary file in pieces of this size, so that a run's memory does
    // not grow with the length of its output.
    static constexpr std::size_t kWriteChunk = 32 * 1024;

    // Room for n more characters of text, at the end of the text.
    char* room(std::size_t n) {
        if (capacity_ - used_ < n) makeRoom(n);
        return text_.get() + used_;
    }
    void makeRoom(std::size_t n);
    void appendLine(std::initializer_list<std::string_view> pieces);
    void writeText();
    // The two halves of a commit: the temporary completed and closed, then
    // renamed to the name.
    void finish();
    void place();
    void discard();
};

// Output files replaced together, all or none: every temporary is
// completed first, and only when all are is each moved into place.  A
// failure removes every temporary of the set and leaves every file as it
// was.  The moves are made under a lock on the files' folders (so that two
// runs writing the same names leave one run's set, never a mix) and with
// the interrupt signals held (a signal ends the run before the first move
// or after the last).
//     OutputSet set;  set.add(tor);  set.add(mesh);  set.commit();
class OutputSet {
public:
    // A file of the set; it must live until the commit.
    void add(OutputFile& file) { files_.push_back(&file); }
    void commit();

private:
    std::vector<OutputFile*> files_;
};

// The report text of a file failure: "<cause>, unit <n>, file <name>".
std::string fileReport(std::string_view cause, int unit, std::string_view name);

// "<cause> (<the system's reason for errno>)": "open failure (Read-only
// file system)".
std::string withReason(std::string_view cause, int error);

// A name that no file can have (one holding a NUL character, which would
// cut the name short and open another file) ends the run with the
// open-failure report; the NUL is shown as \0.
void checkFileName(const std::string& name, int unit);

// Removes every temporary output file of the process that is not yet
// committed or discarded: from a signal handler (only system calls that a
// handler may make).  After it no further commit begins.
void removeTemporariesOnSignal() noexcept;
// Has the process moved any output file into place yet?  (For the
// handler's message: "nothing written".)
bool outputPlaced() noexcept;

}  // namespace horn
