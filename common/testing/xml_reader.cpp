#include "xml_reader.hpp"

#include <cctype>
#include <stdexcept>

namespace horn::testing {

std::string Element::attr(const std::string& n) const {
    auto it = attrs.find(n);
    return it == attrs.end() ? std::string() : it->second;
}

void Element::collect(const std::function<bool(const Element&)>& pick,
                      std::vector<const Element*>& out) const {
    if (pick(*this)) out.push_back(this);
    for (const auto& c : children) c->collect(pick, out);
}

namespace {

[[noreturn]] void failAt(std::size_t offset, const std::string& why) {
    throw std::runtime_error("offset " + std::to_string(offset) + ": " + why);
}

// Every character valid UTF-8 (shortest form, no surrogate) and an XML
// character: tab, LF, CR, U+0020 to U+D7FF, U+E000 to U+FFFD, U+10000 up.
void checkCharacters(const std::string& s) {
    for (std::size_t p = 0; p < s.size();) {
        const unsigned char b = static_cast<unsigned char>(s[p]);
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r') failAt(p, "control character in XML text");
            ++p;
            continue;
        }
        const int length = b >= 0xf0 ? 4 : b >= 0xe0 ? 3 : b >= 0xc0 ? 2 : 0;
        if (length == 0 || b > 0xf4 || p + length > s.size()) failAt(p, "not UTF-8");
        unsigned long cp = b & (0x7f >> length);
        for (int k = 1; k < length; ++k) {
            const unsigned char c = static_cast<unsigned char>(s[p + k]);
            if ((c & 0xc0) != 0x80) failAt(p, "not UTF-8");
            cp = cp << 6 | (c & 0x3f);
        }
        const unsigned long least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (cp < least || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) failAt(p, "not UTF-8");
        if (cp == 0xfffe || cp == 0xffff) failAt(p, "a character XML does not allow");
        p += length;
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

    const std::string& s_;
    std::size_t p_ = 0;
};

}  // namespace

std::unique_ptr<Element> readXml(const std::string& text) { return XmlReader(text).document(); }

}  // namespace horn::testing
