#include "prompted_input.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <sstream>

#include "numform.hpp"
#include "stream_io.hpp"
#include "units.hpp"
#include "whole_run.hpp"

namespace horn {
namespace {

// Reads one answer of an int, two reals and an int from `text`, starting
// from the values 7, 8, 9, 10; gives the values and the first line left.
struct Read {
    int i1 = 7;
    float r1 = 8, r2 = 9;
    int i2 = 10;
    std::string next;
};

Read readAnswer(const std::string& text) {
    std::istringstream s(text);
    LineSource src = streamSource(s, kReplayUnit, "horn.rpl");
    Read r;
    readFreeForm(src, {r.i1, r.r1, r.r2, r.i2});
    src.nextLine(r.next);
    return r;
}

TEST(FreeForm, AnswerSyntax) {
    struct Case {
        const char* text;
        int i1;
        float r1, r2;
        int i2;
        const char* next;
    } cases[] = {
        {"1, 2.5, 3, 4\nnext", 1, 2.5f, 3, 4, "next"},
        {"1 2.5 3 4", 1, 2.5f, 3, 4, ""},
        {"  1 ,  2.5 ,3,4   ", 1, 2.5f, 3, 4, ""},
        {"1\t2.5\t3\t4", 1, 2.5f, 3, 4, ""},
        {"1, 2.5\n3 4\nnext", 1, 2.5f, 3, 4, "next"},      // spread over lines
        {"1,\n2.5,\n3,\n4\nnext", 1, 2.5f, 3, 4, "next"},  // comma at a line end: one separator
        {"\n   \n1 2 3 4\nnext", 1, 2, 3, 4, "next"},      // blank lines passed over
        {"1 2 3 4 5 6 junk\nnext", 1, 2, 3, 4, "next"},    // rest of the line discarded
        {"1 2 /\nnext", 1, 2, 9, 10, "next"},              // slash: the rest keep their values
        {"1,,,4", 1, 8, 9, 4, ""},                         // empty values
        {",2,3,4", 7, 2, 3, 4, ""},
        {"1 , , 3 4", 1, 8, 3, 4, ""},
        {"1, 2*5.5, 4", 1, 5.5f, 5.5f, 4, ""},  // r*v
        {"1, 2*, 4", 1, 8, 9, 4, ""},           // r*
        {"4*3", 3, 3, 3, 3, ""},
        {"-1 +2.5E1 .5 +6", -1, 25, 0.5f, 6, ""},
        {"1 5. 1d2 2", 1, 5, 100, 2, ""},
        {"1 1e-2 1D+1 2", 1, 0.01f, 10, 2, ""},
        {"1 2 3 4\r\nnext\r", 1, 2, 3, 4, "next"},  // CR LF line ends
    };
    for (const Case& c : cases) {
        Read r = readAnswer(c.text);
        EXPECT_EQ(r.i1, c.i1) << c.text;
        EXPECT_EQ(r.r1, c.r1) << c.text;
        EXPECT_EQ(r.r2, c.r2) << c.text;
        EXPECT_EQ(r.i2, c.i2) << c.text;
        EXPECT_EQ(r.next, c.next) << c.text;
    }
}

TEST(FreeForm, RealsAreTheNearestSinglePrecisionValue) {
    std::mt19937 gen(7);
    for (int n = 0; n < 20000; ++n) {
        std::string digits = std::to_string(gen() % 100000000);
        if (gen() % 3) digits.insert(gen() % (digits.size() + 1), 1, '.');
        std::string text = gen() % 2 ? "-" : "";
        text += digits;
        if (gen() % 2) {
            text += 'E';
            text += std::to_string(static_cast<int>(gen() % 25) - 12);
        }
        std::istringstream s(text + "\n");
        LineSource src = streamSource(s, kReplayUnit, "horn.rpl");
        float v = 0;
        readFreeForm(src, {v});
        std::string c = text;
        for (char& ch : c)
            if (ch == 'D') ch = 'E';
        ASSERT_EQ(v, std::strtof(c.c_str(), nullptr)) << text;
    }
}

TEST(FreeForm, Reports) {
    struct Case {
        const char* text;
        const char* report;
    } cases[] = {
        // The report starts as it always did, then names the line and the
        // value (quoted safely, cut when long).
        {"1.5 2 3 4",
         "input conversion error, unit 50, file horn.rpl, line 1: \"1.5\" is not a whole number"},
        {"1 abc 3 4", "input conversion error, unit 50, file horn.rpl, line 1: \"abc\" is not a number"},
        {"1 2x 3 4", "input conversion error, unit 50, file horn.rpl, line 1: \"2x\" is not a number"},
        {"1 1e 3 4", "input conversion error, unit 50, file horn.rpl, line 1: \"1e\" is not a number"},
        {"1 . 3 4", "input conversion error, unit 50, file horn.rpl, line 1: \".\" is not a number"},
        {"1 1e39 3 4", "input conversion error, unit 50, file horn.rpl, line 1: \"1e39\" is not a number"},
        {"0*1 2 3 4",
         "input conversion error, unit 50, file horn.rpl, line 1: \"0*1\" is not a repeat count"},
        {"99999999999 2 3 4",
         "input conversion error, unit 50, file horn.rpl, line 1: \"99999999999\" is not a whole number"},
        {"1 2\n\n3 x\x1b[2J\"\\\xff",
         "input conversion error, unit 50, file horn.rpl, line 3: "
         "\"x\\x1b[2J\\x22\\x5c\\xff\" is not a number"},
        {"1 2 3 123456789012345678901234567890123456789012345",
         "input conversion error, unit 50, file horn.rpl, line 1: "
         "\"1234567890123456789012345678901234567890...\" is not a number"},
        {"1 2 3", "end-of-file during read, unit 50, file horn.rpl"},
        {"", "end-of-file during read, unit 50, file horn.rpl"},
    };
    for (const Case& c : cases) {
        try {
            readAnswer(c.text);
            ADD_FAILURE() << "no report for " << c.text;
        } catch (const RunError& e) {
            EXPECT_STREQ(e.what(), c.report) << c.text;
        }
    }
}

int yesNo(const std::string& line) {
    std::istringstream in(line + "\n");
    std::ostringstream out, err;
    StreamIo io(in, out, err, {}, ".");
    PromptedInput p(io.io());
    int answer = 99;
    int result = p.NYES(answer);
    EXPECT_EQ(answer, result);
    return result;
}

TEST(YesNo, FirstDecidingLetter) {
    struct Case {
        const char* line;
        int result;
    } cases[] = {
        {"yes", 1},
        {"Yes", 1},
        {"si", 1},
        {"ja", 1},
        {"da", 1},
        {" y", 1},
        {"xyz", 1},
        {"maybe", 1},
        {"no", -1},
        {"nein", -1},
        {"   N", -1},
        {"ok", 0},
        {"1", 0},
        {"", 0},
        {"12345678901234567890y", 0},  // beyond position 20
        {"1234567890123456789y", 1},
    };
    for (const Case& c : cases) EXPECT_EQ(yesNo(c.line), c.result) << '"' << c.line << '"';
}

struct Dialogue {
    std::istringstream in;
    std::ostringstream out, err;
    StreamIo streams;
    Io& io;
    Dialogue(const std::string& console, std::vector<std::string> args, const std::filesystem::path& dir)
        : in(console), streams(in, out, err, std::move(args), dir), io(streams.io()) {}
};

TEST(PromptedInput, ReplayEchoesEveryAnswer) {
    auto dir = testing::scratchDir("replay-echo");
    testing::writeFile(dir / "a.rpl", "3, 0.5\r\nhorn.tor\n10\n");
    Dialogue d("y\na.rpl\n", {}, dir);
    PromptedInput p(d.io);
    p.beginInput();
    int unit = 0;
    double x = 0;
    p.ask({"q1", " Q1 "}, unit, x);
    std::string name = p.askName({"q2", " Q2 "});
    EXPECT_EQ(name, formA("horn.tor", 40));
    p.ask({"q3", " Q3 "}, x);
    EXPECT_EQ(d.out.str(),
              " File input?  Enter input file  Q1             3        0.500000\n"
              " Q2 horn.tor                                \n"
              " Q3           10.0000\n");
    ASSERT_EQ(p.asked().size(), 3u);
    EXPECT_EQ(p.asked()[1].key, "q2");
    EXPECT_EQ(p.asked()[2].prompt, " Q3 ");
}

// A replaced answer is read in place of the replay file's own (an answer
// spread over two lines is passed over whole), echoed like it, and used
// once; the answers after it keep their places.  On the console nothing is
// typed for it.
TEST(PromptedInput, ReplacedAnswersStandInForTheirQuestion) {
    auto dir = testing::scratchDir("replace");
    testing::writeFile(dir / "a.rpl", "3\n0.5\nold.tor\n7\n");
    Dialogue d("y\na.rpl\n", {}, dir);
    PromptedInput p(d.io);
    p.beginInput();
    p.replaceAnswer("pair", "4, 2.5");
    p.replaceAnswer("name", "new.tor");
    p.replaceAnswer("never", "1");
    int i = 0;
    double x = 0;
    p.ask({"pair", " P "}, i, x);
    EXPECT_EQ(i, 4);
    EXPECT_EQ(x, 2.5);
    EXPECT_EQ(p.askName({"name", " N "}), formA("new.tor", 40));
    p.ask({"last", " L "}, i);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d.out.str(),
              " File input?  Enter input file  P             4         2.50000\n"
              " N new.tor                                 \n"
              " L             7\n");

    Dialogue c("n\n5\n", {}, ".");
    PromptedInput q(c.io);
    q.beginInput();
    q.replaceAnswer("k", "2 /");
    i = 9;
    q.ask({"k", " K "}, i);
    EXPECT_EQ(i, 2);
    q.ask({"k", " K "}, i);  // used up: the console's answer
    EXPECT_EQ(i, 5);
    EXPECT_EQ(c.out.str(), " File input?  K             2\n K ");

    q.replaceAnswer("k", "x");
    try {
        q.ask({"k", " K "}, i);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(
            e.what(),
            "input conversion error, unit 5, file (answer given for k), line 1: \"x\" is not a number");
    }
}

// An answer with more values than its question takes (a decimal comma):
// the first ones are used, and the run's warning names the answer and the
// question (its lines joined).  The values a question takes, a slash or
// values left empty give none.
TEST(PromptedInput, ExtraValuesAreWarnedAbout) {
    struct Case {
        const char* answer;
        int values;    // the question's: 1 (a real) or 2 (a real, a whole number)
        double first;  // the value read into the first variable
        const char* warning;
    } cases[] = {
        {"4,2", 1, 4, "warning: answer \"4,2\" to the question has 2 values; the first is used"},
        {"  4 2 7  ", 1, 4, "warning: answer \"4 2 7\" to the question has 3 values; the first is used"},
        {"4,2,1", 2, 4, "warning: answer \"4,2,1\" to the question has 3 values; the first 2 are used"},
        {"4 5", 2, 4, ""},
        {"4,", 1, 4, ""},
        {"4 / 5", 1, 4, ""},
        {"4,2 / 5", 2, 4, ""},
        {",,7", 2, 0, "warning: answer \",,7\" to the question has 3 values; the first 2 are used"},
        {"4\n\n  5 6 ", 2, 4, "warning: answer \"4 5 6\" to the question has 3 values; the first 2 are used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        Dialogue d(std::string("n\n") + c.answer + "\n", {}, ".");
        PromptedInput p(d.io);
        p.beginInput();
        double x = 0;
        int n = 0;
        const Question q{"q", " Q ", "the question"};
        if (c.values == 1)
            p.ask(q, x);
        else
            p.ask(q, x, n);
        EXPECT_EQ(x, c.first);
        EXPECT_EQ(d.io.warnings,
                  c.warning[0] ? std::vector<std::string>{c.warning} : std::vector<std::string>{});
    }
}

TEST(PromptedInput, ConsoleRunDoesNotEcho) {
    Dialogue d("n\n4\n", {}, ".");
    PromptedInput p(d.io);
    p.beginInput();
    int v = 0;
    p.ask({"q", " Q "}, v);
    EXPECT_EQ(v, 4);
    EXPECT_EQ(d.out.str(), " File input?  Q ");
    try {
        p.ask({"q", " Q "}, v);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "end-of-file during read, unit 5, file stdin");
    }
}

// At a terminal an answer that cannot be read is asked again; typed into a
// pipe it ends the run with the conversion report, as before.
TEST(PromptedInput, TerminalAsksAgainWhatCannotBeRead) {
    const char* typed = "n\nyd\n2.5\nMm\n2 x\n2 1.5\n";  // the unit by its name, in any case
    Dialogue tty(typed, {}, ".");
    tty.io.terminal = true;
    PromptedInput p(tty.io);
    p.beginInput();
    EXPECT_EQ(askLengthUnit(p), 3);
    int kind = 7;
    double x = 9;
    p.ask(Question{"q", " Q "}, kind, x);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(x, 1.5);
    const std::string unitPrompt = " Enter length units: 1 in., 2 ft., 3 mm, 4 cm, 5 m ";
    // (The terminal shows each typed answer and its line end.)
    EXPECT_EQ(tty.out.str(), " File input? " + unitPrompt +
                                 " not a number: enter 1 to 5, or in, ft, mm, cm or m\n" + unitPrompt +
                                 " not a whole number: enter 1 to 5, or in, ft, mm, cm or m\n" + unitPrompt +
                                 " Q  not a number\n Q ");

    Dialogue pipe(typed, {}, ".");
    PromptedInput q(pipe.io);
    q.beginInput();
    try {
        askLengthUnit(q);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(
            e.what(),
            "input conversion error, unit 5, file stdin, line 2: \"yd\" is not a number, in the answer to "
            "the length unit");
    }
}

TEST(PromptedInput, MissingReplayFileCreatesNothing) {
    auto dir = testing::scratchDir("replay-missing");
    Dialogue d("y\nnone.rpl\n", {}, dir);
    PromptedInput p(d.io);
    try {
        p.beginInput();
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "file not found, unit 50, file none.rpl");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "none.rpl"));
}

TEST(PromptedInput, NamesAreFortyCharacters) {
    auto dir = testing::scratchDir("names");
    testing::writeFile(dir / "a.rpl", std::string(45, 'x') + "\n");
    Dialogue d("y\na.rpl\n", {}, dir);
    PromptedInput p(d.io);
    p.beginInput();
    EXPECT_EQ(p.fileName(p.askName({"name", ""}), kTorUnit), std::string(40, 'x'));
}

TEST(PromptedInput, BlankNamesCompletedFromArgumentsThenConsole) {
    Dialogue d("n\n  typed.tor  \n", {"  first.tor ", "second.tor"}, ".");
    PromptedInput p(d.io);
    p.beginInput();
    const std::string blank(40, ' ');
    EXPECT_EQ(p.fileName(blank, kTorUnit), "first.tor");
    EXPECT_EQ(p.fileName("given.tor", kTorUnit), "given.tor");
    EXPECT_EQ(p.fileName(blank, kTorUnit), "second.tor");
    EXPECT_EQ(p.fileName(blank, kTorUnit), "typed.tor");
    EXPECT_EQ(d.out.str(), " File input? File name missing or blank - please enter file name\nUNIT 25? ");
}

TEST(OutputFile, CompleteFileReplacesTheOldOneOnlyWhenCommitted) {
    auto dir = testing::scratchDir("output-file");
    testing::writeFile(dir / "h.tor", "old\n");
    {
        OutputFile f(dir, "h.tor", kTorUnit);
        f.line("new");
    }  // an error ended the run: nothing replaced, nothing left over
    EXPECT_EQ(testing::readFile(dir / "h.tor"), "old\n");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // A file of the user's that happens to have the temporary file's name
    // is neither replaced nor removed.
    testing::writeFile(dir / "h.tor.part", "the user's\n");
    testing::writeFile(dir / "h.tor.part-AAAAAA", "the user's\n");
    OutputFile f(dir, "h.tor", kTorUnit);
    f.line("new");
    f.line("");
    f.commit();
    EXPECT_EQ(testing::readFile(dir / "h.tor"), "new\r\n\r\n");
    EXPECT_EQ(testing::readFile(dir / "h.tor.part"), "the user's\n");
    EXPECT_EQ(testing::readFile(dir / "h.tor.part-AAAAAA"), "the user's\n");
    std::filesystem::remove(dir / "h.tor.part");
    std::filesystem::remove(dir / "h.tor.part-AAAAAA");
    try {
        OutputFile g(dir, "no/such/folder.tor", kTorUnit);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "open failure (No such file or directory), unit 25, file no/such/folder.tor");
    }
}

// A pipe of that name is refused at once: opened to test it, it would wait
// for a reader for ever, and the finished file would replace it.
TEST(OutputFile, PipeIsRefusedWithoutWaiting) {
    auto dir = testing::scratchDir("output-file-pipe");
    ASSERT_EQ(::mkfifo((dir / "h.tor").c_str(), 0600), 0);
    try {
        OutputFile f(dir, "h.tor", kTorUnit);
        FAIL();
    } catch (const RunError& e) {
        EXPECT_STREQ(e.what(), "open failure (not a regular file), unit 25, file h.tor");
    }
    EXPECT_TRUE(std::filesystem::is_fifo(dir / "h.tor"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

// A file longer than the text kept in memory (a long corrugated profile)
// is written on in pieces while it is open: moved on the way (as the run's
// files are, from their name question to the model's end), it is still
// complete when committed, and a run ending after some pieces were written
// leaves neither the file nor the pieces.
TEST(OutputFile, LongFilesWrittenInPiecesAreCompleteOrAbsent) {
    auto dir = testing::scratchDir("output-file-long");
    const std::string row = "     -5.54928E+02    1.62281E+02    0.00000E+00";
    std::string expected;
    for (int i = 0; i < 3000; ++i) expected += row + "\r\n";
    {
        std::optional<OutputFile> held;
        OutputFile f(dir, "long.tor", kTorUnit);
        for (int i = 0; i < 1000; ++i) f.line(row);
        held.emplace(std::move(f));
        for (int i = 1000; i < 3000; ++i) held->line(row);
        held->commit();
    }
    EXPECT_EQ(testing::readFile(dir / "long.tor"), expected);
    {
        OutputFile f(dir, "ended.tor", kTorUnit);
        for (int i = 0; i < 3000; ++i) f.line(row);
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "ended.tor"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace horn
