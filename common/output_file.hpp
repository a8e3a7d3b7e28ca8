// Output files (TOR, mesh, CHAMP): lines ending in CR LF, collected and
// moved into place only when the file is complete, so that a run that ends
// with an error leaves an existing file of that name untouched and no
// partial file behind.
#pragma once

#include <concepts>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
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
        requires(std::convertible_to<const Text&, std::string_view> && ...)
    void line(const Text&... pieces) {
        appendLine({std::string_view(pieces)...});
    }

    // One line whose text `fill(text)` appends to the file's text in place
    // (a row of numbers, written without a copy), followed by CR LF.  A
    // fill that throws leaves nothing of its line.
    template <class Fill>
    void lineFilled(Fill&& fill) {
        const std::size_t start = text_.size();
        try {
            fill(text_);
        } catch (...) {
            text_.resize(start);
            throw;
        }
        endLine();
    }

    // Writes the complete file and moves it into place under its name.
    void commit();

    const std::string& name() const { return name_; }

private:
    std::filesystem::path target_;
    std::filesystem::path temp_;
    std::string name_;
    int unit_;
    std::string text_;
    std::FILE* file_ = nullptr;  // the temporary file, open until the commit
    bool done_ = false;

    void appendLine(std::initializer_list<std::string_view> pieces);
    void endLine();
    void writeText();
};

// The report text of a file failure: "<cause>, unit <n>, file <name>".
std::string fileReport(std::string_view cause, int unit, std::string_view name);

// A name that no file can have (one holding a NUL character, which would
// cut the name short and open another file) ends the run with the
// open-failure report; the NUL is shown as \0.
void checkFileName(const std::string& name, int unit);

}  // namespace horn
