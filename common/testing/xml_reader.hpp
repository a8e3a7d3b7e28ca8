// A strict reader of XML 1.0 as far as an SVG picture uses it, for the
// tests and the fuzz targets of the programs that draw pictures: the
// declaration, elements, attributes in quotes, text, comments, the five
// named entities and character references, in valid UTF-8 holding only
// the characters XML allows (no control character but tab, CR and LF).
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace horn::testing {

// An element of a well-formed XML text.
struct Element {
    std::string name;
    std::map<std::string, std::string> attrs;
    std::vector<std::unique_ptr<Element>> children;
    std::string text;

    std::string attr(const std::string& n) const;
    // Every element below this one (and itself) that satisfies `pick`.
    void collect(const std::function<bool(const Element&)>& pick, std::vector<const Element*>& out) const;
};

// The root element of `text`; any fault throws std::runtime_error with the
// offset and the reason.
std::unique_ptr<Element> readXml(const std::string& text);

}  // namespace horn::testing
