/*
 * Feeds the TOR reader short texts and compares the parsed result, or the reported fault, with
 * values written beside them. The first test walks a whole parsed document, the second feeds it
 * broken texts and looks at the line and message of the exception, and the third leaves the
 * structure aside and tries the word functions. That third test also sends its words through the
 * program's own answer reader, so the two number grammars cannot drift apart unnoticed. The tests
 * share only the constant set-up text and keep no state between them.
 */
#include "tor_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "prompted_input.hpp"
#include "stream_io.hpp"

namespace horn::tor {
namespace {

// A set-up with every kind of value, lines ending in CR LF.
std::string crlf(const std::string& text) {
    // The input must use bare LF: a CR already in it would be doubled, since a CR goes in before
    // each LF whatever precedes it.
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string kSetUp =
    "horn   piecewise_linear_bor\n"
    "(\n"
    "  nodes            : table\n"
    "    (\n"
    "     -2.50000E+00    5.00000E-01\n"
    "      0.00000E+00    1.00000E+00\n"
    "    ),\n"
    "  coor_sys         : ref(coor_sys_horn),\n"
    "  length_unit      : m \n"
    ")\n"
    "\n"
    "rect_horn  tabulated_mesh\n"
    "(\n"
    "  file_name       : my  horn.msh,\n"
    "  unit            :  mm\n"
    ")\n"
    "coor_sys_horn  coor_sys\n"
    "(\n"
    "  origin           : struct(x: 0.0 m, y: 0.0 m, z: 0.0 m)\n"
    ")\n"
    "\n"
    "mom_horn  mom\n"
    "(\n"
    "  waveguide_ports  : sequence\n"
    "   ( struct(waveguide_port: ref(port), x: 0. m, z: -7.50000E-01 m ,\n"
    "  normal: Z-axis)\n"
    "  ),\n"
    "  colour_plot_file : \" \"\n"
    ")\n"
    "\n";

TEST(TorReader, ReadsEveryKindOfValue) {
    // Both line endings must give the same words, texts and line numbers, so a CR that leaked into
    // a value such as "m" would fail the first pass.
    for (const std::string& text : {crlf(kSetUp), kSetUp}) {
        const Document doc = readTor(text);
        ASSERT_EQ(doc.objects.size(), 4u);
        const Object& horn = doc.objects[0];
        EXPECT_EQ(horn.name, "horn");
        EXPECT_EQ(horn.type, "piecewise_linear_bor");
        EXPECT_TRUE(horn.emptyLineAfter);
        const Value* nodes = member(horn, "nodes");
        ASSERT_TRUE(nodes);
        ASSERT_EQ(nodes->kind, Value::Kind::Table);
        ASSERT_EQ(nodes->rows.size(), 2u);
        EXPECT_EQ(nodes->rows[0], (std::vector<std::string>{"-2.50000E+00", "5.00000E-01"}));
        EXPECT_EQ(nodes->rowLines[1], 6);
        EXPECT_EQ(member(horn, "coor_sys")->kind, Value::Kind::Ref);
        EXPECT_EQ(member(horn, "coor_sys")->words[0], "coor_sys_horn");
        EXPECT_EQ(member(horn, "length_unit")->text, "m");

        const Object& mesh = doc.objects[1];
        EXPECT_FALSE(mesh.emptyLineAfter);
        // The text keeps the two blanks inside the name, which joining the split words with one
        // blank would lose.
        EXPECT_EQ(member(mesh, "file_name")->text, "my  horn.msh");
        EXPECT_EQ(member(mesh, "unit")->text, "mm");

        const Value* origin = member(*doc.find("coor_sys_horn"), "origin");
        ASSERT_EQ(origin->kind, Value::Kind::Struct);
        EXPECT_EQ(field(*origin, "z")->words, (std::vector<std::string>{"0.0", "m"}));

        const Object* mom = doc.find("mom_horn");
        ASSERT_TRUE(mom);
        const Value* ports = member(*mom, "waveguide_ports");
        ASSERT_EQ(ports->kind, Value::Kind::Sequence);
        ASSERT_EQ(ports->items.size(), 1u);
        const Value& port = ports->items[0];
        EXPECT_EQ(field(port, "waveguide_port")->words[0], "port");
        EXPECT_EQ(field(port, "z")->text, "-7.50000E-01 m");
        EXPECT_EQ(field(port, "normal")->text, "Z-axis");
        EXPECT_EQ(field(port, "normal")->line, 26);
        EXPECT_EQ(member(*mom, "colour_plot_file")->text, "\" \"");
        // "port" occurs here only as the target of a ref, so the lookup must go by object names
        // and not by references.
        EXPECT_EQ(doc.find("port"), nullptr);
    }
}

TEST(TorReader, ReportsTheLineThatBreaksTheStructure) {
    const std::string good = "a  t\n(\n  m : 1\n)\n\n";
    // Forty openers with no closing bracket: the depth limit has to stop the reader before it
    // reaches the missing innermost value, which would give another message.
    std::string deep;
    for (int i = 0; i < 40; ++i) deep += "struct(x: ";
    struct Case {
        std::string text;
        int line;
        std::string what;
    } cases[] = {
        {"a  t\n  m : 1\n)\n", 2, "\"(\""},
        {"a  t  u\n(\n)\n", 1, "name and type"},
        {" a  t\n(\n)\n", 1, "name and type"},
        {good + "\n" + good, 6, "name and type"},  // two empty lines
        {"a  t\n(\n  m : struct(x: 1, y: 2\n)\n", 4, "\",\" or \")\""},
        {"a  t\n(\n  m : struct(x: 1))\n)\n", 3, "not a line of its own"},
        {"a  t\n(\n  m : 1 )\n", 3, "not a line of its own"},
        {"a  t\n(\n  m : 1,\n)\n", 4, "a member name"},  // comma before ")"
        {"a  t\n(\n  m 1\n)\n", 3, "\":\" after m"},
        {"a  t\n(\n  m : ,\n  n : 1\n)\n", 3, "a value"},
        {"a  t\n(\n  m : \"x\n)\n", 3, "unterminated"},
        {"a  t\n(\n  m : ref(x y)\n)\n", 3, "\")\" after the name"},
        {"a  t\n(\n  m : table\n  (\n  1 , 2\n  )\n)\n", 5, "table entry"},
        {"a  t\n(\n  m : 1\n", 3, "the end of the file"},
        {"a  t\n(\n  m : " + deep + "\n)\n", 3, "nested too deeply"},
    };
    for (const Case& c : cases) {
        try {
            readTor(c.text);
            ADD_FAILURE() << "read without a fault:\n" << c.text;
        } catch (const SyntaxError& e) {
            EXPECT_EQ(e.line(), c.line) << e.what() << "\n" << c.text;
            EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
        }
    }
    // The unbroken text must read as one object, which shows that the cases fail for their own
    // faults; an empty text is a document without objects, not an error.
    EXPECT_EQ(readTor(good).objects.size(), 1u);
    EXPECT_TRUE(readTor("").objects.empty());
}

TEST(TorReader, NumbersAreWholeFiniteWords) {
    // The value counts only where isNumber is true; the zeros beside refused words are never
    // compared.
    struct Case {
        const char* word;
        bool isNumber;
        double value;
    } cases[] = {
        {"-7.50000E-01", true, -0.75},
        {"0.", true, 0},
        {".5", true, 0.5},
        {"721", true, 721},
        {"+1.5D+02", true, 150},
        {"1e5", true, 1e5},
        {"1.0E", false, 0},
        {"E5", false, 0},
        {"1.5x", false, 0},
        {"-", false, 0},
        {"*****", false, 0},
        {"nan", false, 0},
        {"inf", false, 0},
        {"1E+999", false, 0},
        {"1.2.3", false, 0},
    };
    for (const Case& c : cases) {
        const std::optional<double> v = number(c.word);
        EXPECT_EQ(v.has_value(), c.isNumber) << c.word;
        if (v && c.isNumber) {
            EXPECT_DOUBLE_EQ(*v, c.value) << c.word;
        }
        // The answer reader takes the same words, to single precision.
        std::istringstream text(std::string(c.word) + "\n");
        LineSource source = streamSource(text, kReplayUnit, "a.rpl");
        double answer = 0;
        bool read = true;
        try {
            readFreeForm(source, {answer});
        } catch (const RunError&) {
            read = false;
        }
        EXPECT_EQ(read, c.isNumber) << c.word;
        if (read && c.isNumber) {
            // The expected value is rounded to float first, because the answer holds a
            // single-precision result; a word like 0.1 would otherwise differ from its double.
            EXPECT_EQ(answer, static_cast<float>(c.value)) << c.word;
        }
    }
    EXPECT_EQ(splitWords(" a\tb  c \t"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(looksNumeric("-.5"));
    // Only the beginning is judged, so this file name looks numeric although it is no number.
    EXPECT_TRUE(looksNumeric("2horn.msh"));
    EXPECT_FALSE(looksNumeric("Z-axis"));
    EXPECT_FALSE(looksNumeric("-x"));
}

}  // namespace
}  // namespace horn::tor
