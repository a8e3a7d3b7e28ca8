/*
 * Parses a text into a tree of Element nodes and throws std::runtime_error with a byte offset at
 * the first breach of the rules it checks. readXml hands the text to XmlReader, whose document()
 * checks the characters of the whole text, skips the declaration and comments, and reads the root
 * through element(), which calls itself for each child. The reading methods share one position,
 * p_, each going on where the last one stopped. CDATA sections and document type declarations are
 * refused, because a name must follow '<'.
 */
#include "xml_reader.hpp"

#include <cctype>
#include <stdexcept>

namespace horn::testing {

std::string Element::attr(const std::string& n) const {
    auto it = attrs.find(n);
    return it == attrs.end() ? std::string() : it->second;
}

// Visits the node before its children, so out is filled in document order. The pointers belong to
// the tree and are valid only while it lives.
void Element::collect(const std::function<bool(const Element&)>& pick,
                      std::vector<const Element*>& out) const {
    if (pick(*this)) out.push_back(this);
    for (const auto& c : children) c->collect(pick, out);
}

namespace {

[[noreturn]] void failAt(std::size_t offset, const std::string& why) {
    throw std::runtime_error("offset " + std::to_string(offset) + ": " + why);
}

// Every character a well-formed UTF-8 sequence (the byte ranges of the
// Unicode standard's table of well-formed sequences) and an XML character:
// no control character but tab, LF and CR, neither U+FFFE nor U+FFFF.
void checkCharacters(const std::string& s) {
    struct Form {
        unsigned char lead0, lead1;      // the first byte's range
        unsigned char second0, second1;  // the second byte's range
        int continuations;               // bytes 80..BF after the second
    };
    // Lead bytes 0x80 to 0xc1 and from 0xf5 up match no row and are refused. For the bytes e2 82
    // ac the third row applies: 82 lies in 80..bf, one continuation byte ac follows, and p moves
    // on by 2 + 1 = 3.
    static const Form forms[] = {
        {0xc2, 0xdf, 0x80, 0xbf, 0}, {0xe0, 0xe0, 0xa0, 0xbf, 1}, {0xe1, 0xec, 0x80, 0xbf, 1},
        {0xed, 0xed, 0x80, 0x9f, 1}, {0xee, 0xef, 0x80, 0xbf, 1}, {0xf0, 0xf0, 0x90, 0xbf, 2},
        {0xf1, 0xf3, 0x80, 0xbf, 2}, {0xf4, 0xf4, 0x80, 0x8f, 2},
    };
    // Past the end it gives 0, which lies below each second-byte and continuation range, so a
    // sequence cut off by the end of the text is refused without reading outside it.
    auto byte = [&](std::size_t p) { return p < s.size() ? static_cast<unsigned char>(s[p]) : 0; };
    for (std::size_t p = 0; p < s.size();) {
        const unsigned char b = byte(p);
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') failAt(p, "control character in XML text");
            ++p;
            continue;
        }
        const Form* form = nullptr;
        for (const Form& f : forms)
            if (b >= f.lead0 && b <= f.lead1) form = &f;
        if (!form || byte(p + 1) < form->second0 || byte(p + 1) > form->second1) failAt(p, "not UTF-8");
        for (int k = 0; k < form->continuations; ++k)
            if (byte(p + 2 + k) < 0x80 || byte(p + 2 + k) > 0xbf) failAt(p, "not UTF-8");
        if (b == 0xef && byte(p + 1) == 0xbf && byte(p + 2) >= 0xbe)
            failAt(p, "U+FFFE or U+FFFF in XML text");
        p += 2 + static_cast<std::size_t>(form->continuations);
    }
}

class XmlReader {
public:
    explicit XmlReader(const std::string& text) : s_(text) {}

    std::unique_ptr<Element> document() {
        checkCharacters(s_);
        if (s_.compare(0, 5, "<?xml") == 0) {
            const std::size_t end = s_.find("?>");
            if (end == std::string::npos) fail("unterminated declaration");
            p_ = end + 2;
        }
        skipMisc();
        if (p_ >= s_.size() || s_[p_] != '<') fail("no root element");
        auto root = element();
        skipMisc();
        if (p_ != s_.size()) fail("content after the root element");
        return root;
    }

private:
    [[noreturn]] void fail(const std::string& why) const { failAt(p_, why); }
    static bool nameStart(char c) {
        return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
    }
    static bool nameChar(char c) {
        return nameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
    }
    void skipBlanks() {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
    }
    void skipMisc() {
        for (;;) {
            skipBlanks();
            // p_ does not go past the size, beyond which compare would throw out_of_range; exactly
            // at the end it finds no match.
            if (s_.compare(p_, 4, "<!--") != 0) return;
            const std::size_t end = s_.find("-->", p_ + 4);
            if (end == std::string::npos) fail("unterminated comment");
            p_ = end + 3;
        }
    }
    std::string name() {
        if (p_ >= s_.size() || !nameStart(s_[p_])) fail("expected a name");
        const std::size_t start = p_;
        while (p_ < s_.size() && nameChar(s_[p_])) ++p_;
        return s_.substr(start, p_ - start);
    }
    // Character data up to `stop`, with its references resolved.
    std::string chars(char stop) {
        // Stops at the end of the text as well as at stop, so callers must check which it was. The
        // test for '<' matters for attribute values, where stop is the quote; in element content
        // stop is '<' itself.
        std::string out;
        while (p_ < s_.size() && s_[p_] != stop) {
            const char c = s_[p_];
            if (c == '<') fail("'<' in character data");
            if (c == '&') {
                const std::size_t end = s_.find(';', p_);
                if (end == std::string::npos) fail("unterminated reference");
                const std::string ref = s_.substr(p_ + 1, end - p_ - 1);
                static const std::map<std::string, char> named = {
                    {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}};
                // A named reference gives its character; one that starts with '#' gives '?'
                // whatever its number, so a test cannot compare its value.
                if (named.count(ref))
                    out += named.at(ref);
                else if (ref.size() > 1 && ref[0] == '#')
                    out += '?';
                else
                    fail("unknown entity &" + ref + ";");
                p_ = end + 1;
            } else {
                out += c;
                ++p_;
            }
        }
        return out;
    }
    // Starts with p_ on '<' and returns with p_ just behind the tag that ends the element, so that
    // the parent can go on from there.
    std::unique_ptr<Element> element() {
        ++p_;  // '<'
        auto e = std::make_unique<Element>();
        e->name = name();
        for (;;) {
            const std::size_t before = p_;
            skipBlanks();
            if (p_ >= s_.size()) fail("unterminated tag <" + e->name);
            if (s_.compare(p_, 2, "/>") == 0) {
                p_ += 2;
                return e;
            }
            if (s_[p_] == '>') {
                ++p_;
                break;
            }
            // Two attributes written without a blank between them end here: nothing was skipped,
            // so p_ still equals before.
            if (p_ == before) fail("no blank before an attribute of <" + e->name);
            const std::string n = name();
            skipBlanks();
            if (p_ >= s_.size() || s_[p_] != '=') fail("attribute " + n + " without '='");
            ++p_;
            skipBlanks();
            if (p_ >= s_.size() || (s_[p_] != '"' && s_[p_] != '\'')) fail("attribute " + n + " not quoted");
            const char q = s_[p_++];
            std::string v = chars(q);
            if (p_ >= s_.size()) fail("unterminated attribute " + n);
            ++p_;
            if (!e->attrs.emplace(n, v).second) fail("attribute " + n + " twice in <" + e->name);
        }
        for (;;) {
            // The pieces of text around children are joined: text x, a child, then text y gives
            // xy, and the child's place in it is not kept.
            e->text += chars('<');
            if (p_ >= s_.size()) fail("element <" + e->name + "> not closed");
            if (s_.compare(p_, 4, "<!--") == 0) {
                skipMisc();
                continue;
            }
            if (s_.compare(p_, 2, "</") == 0) {
                p_ += 2;
                const std::string closing = name();
                skipBlanks();
                if (closing != e->name) fail("<" + e->name + "> closed by </" + closing + ">");
                if (p_ >= s_.size() || s_[p_] != '>') fail("unterminated closing tag");
                ++p_;
                return e;
            }
            e->children.push_back(element());
        }
    }

    // Held by reference, so the text must outlive the reader; readXml builds the reader and
    // finishes with it in one expression.
    const std::string& s_;
    std::size_t p_ = 0;
};

}  // namespace

std::unique_ptr<Element> readXml(const std::string& text) { return XmlReader(text).document(); }

}  // namespace horn::testing
