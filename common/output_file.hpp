// Output files (TOR, mesh, CHAMP): lines ending in CR LF, collected and
// moved into place only when the file is complete, so that a run that ends
// with an error leaves an existing file of that name untouched and no
// partial file behind.
#pragma once

#include <concepts>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

namespace horn {

class OutputFile {
public:
    // Opens `name` (relative names in `dir`) for writing as file number
    // `unit`: its temporary file beside it is created now and kept open
    // until the commit.  A file that cannot be created, or an existing one
    // that may not be written, ends the run with the open-failure report
    // now.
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

    // Writes the rest of the text and closes the temporary file, a failure
    // reported now; a commit then only moves it into place.  The files of a
    // set are all finished before the first is committed.
    void finish();

    // Writes the complete file and moves it into place under its name.
    void commit();

    const std::string& name() const { return name_; }

private:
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
};

// The report text of a file failure: "<cause>, unit <n>, file <name>".
std::string fileReport(std::string_view cause, int unit, std::string_view name);

// A name that no file can have (one holding a NUL character, which would
// cut the name short and open another file) ends the run with the
// open-failure report; the NUL is shown as \0.
void checkFileName(const std::string& name, int unit);

}  // namespace horn
