#include "tests/native/support/sentence_corpus.h"

#include <fstream>
#include <initializer_list>
#include <random>
#include <stdexcept>

namespace testsupport {

namespace {

// mt19937_64 is the same sequence everywhere; the distributions of <random>
// are not, so the draws are reduced by hand. Everything is appended to one
// line, which keeps 200,000 lines quick under the sanitizers.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : engine_(seed) {}
    unsigned Below(unsigned n) { return unsigned(engine_() % n); }
    bool OneIn(unsigned n) { return Below(n) == 0; }
    const char* Pick(std::initializer_list<const char*> items) { return items.begin()[Below(unsigned(items.size()))]; }
    void Digits(std::string& out, unsigned count) {
        for (unsigned k = 0; k < count; ++k) out += char('0' + Below(10));
    }

private:
    std::mt19937_64 engine_;
};

void UsualNumber(Draw& d, std::string& out) {
    d.Digits(out, 1 + d.Below(3));
    if (!d.OneIn(4)) {
        out += '.';
        d.Digits(out, 1 + d.Below(3));
    }
}

void Number(Draw& d, std::string& out) {
    switch (d.Below(14)) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
        UsualNumber(d, out);
        return;
    case 5:  // signs, leading zeros, many decimals
        out += d.Pick({"", "-", "+"});
        out.append(d.Below(6), '0');
        d.Digits(out, d.Below(5));
        out += '.';
        d.Digits(out, d.Below(18));
        return;
    case 6:  // long digit strings, across 19 digits and 2^53
        d.Digits(out, 14 + d.Below(14));
        if (d.OneIn(2)) {
            out += '.';
            d.Digits(out, d.Below(30));
        }
        return;
    case 7:  // exponents
        out += d.Pick({"", "-", "."});
        d.Digits(out, 1 + d.Below(3));
        out += d.Pick({"", ".", ".5"});
        out += d.Pick({"E", "e", "E+", "e-", "E-", "e0"});
        d.Digits(out, d.Below(4));
        return;
    case 8:
        out += d.Pick({"-",
                       "+",
                       ".",
                       "-.",
                       "+.",
                       "--5",
                       "+-5",
                       "-0",
                       "-0.000",
                       "+0",
                       "1.2.3",
                       "5.",
                       ".5",
                       "-.5",
                       "1e",
                       "E5",
                       "-777",
                       "-777.000",
                       "-777.0001",
                       "1E999",
                       "-1E999",
                       "1E-999",
                       "inf",
                       "nan",
                       "0x1A",
                       "9007199254740992",
                       "9007199254740993",
                       "-9007199254740993.5",
                       "0.9007199254740993",
                       "9999999999999999999",
                       "10000000000000000000",
                       "18446744073709551616",
                       "0.0000000000000000000001",
                       "1234567890123456789.5"});
        return;
    case 9:  // ties in hundredths and their neighbours
        out += d.Pick({"", "-"});
        d.Digits(out, 1 + d.Below(5));
        out += '.';
        d.Digits(out, 2);
        out +=
            d.Pick({"5", "50", "49999999", "50000001", "4999999999999999", "5000000000000001", "499999999999999999"});
        return;
    case 10:  // blanks and foreign bytes around and inside
        out += d.Pick({" ", "  ", "m", "\t", "\xFF", "x", "A"});
        UsualNumber(d, out);
        out += d.Pick({" ", "", "m", "*1A", "x2", " 3", "\xB0", "E"});
        return;
    case 11: {  // bytes of any kind, number bytes among them
        constexpr char kBytes[] = "0123456789.+-eE axX*\t\xB0/$";
        for (unsigned k = d.Below(9); k > 0; --k) out += kBytes[d.Below(sizeof kBytes - 1)];
        return;
    }
    case 12:  // a decimal comma, which splits the field
        d.Digits(out, 1 + d.Below(2));
        out += ',';
        d.Digits(out, 1 + d.Below(3));
        return;
    default:
        return;
    }
}

void Address(Draw& d, std::string& out) {
    if (d.OneIn(12)) {
        out += d.Pick({"", "$", "xx$SD", "DBT", "DPT", "dbt", "   ", "$SDx"});
        out += d.Pick({"DBT", "DPT", "dPt"});
        return;
    }
    out += d.Pick({"$SD", "$II", "$IN", "$sd", "$gP", "!AI", "$VW"});
    out += d.Pick({"DBT", "DBT", "DPT", "DPT", "dbt", "dpt", "DbT", "dPt", "DBS", "DBK", "MTW"});
    if (d.OneIn(15)) out += 'X';
}

const char* Unit(Draw& d) { return d.Pick({"M", "m", "f", "F", "f", "F", " F ", "FT", "", "  ", "ft", "F*1A", "\tF"}); }

enum class Layout { Dbt, Dpt };

// Field n (from 2) of a sentence of the layout: DBT feet, f, metres, M,
// fathoms, F; DPT depth, offset, range.
void Field(Draw& d, Layout layout, int n, std::string& out) {
    if (layout == Layout::Dpt) {
        if (n < 4)
            Number(d, out);
        else
            out += d.Pick({"", "100", "-1.0"});
        return;
    }
    switch (n) {
    case 3:
    case 5:
        out += Unit(d);
        return;
    case 4:
        if (!d.OneIn(3)) Number(d, out);
        return;
    case 7:
        out += 'F';
        return;
    default:
        Number(d, out);
        return;
    }
}

}  // namespace

std::vector<std::string> GeneratedSentences(std::size_t count, std::uint64_t seed) {
    Draw d(seed);
    std::vector<std::string> lines(count);
    for (std::string& line : lines) {
        Address(d, line);
        const Layout layout = d.OneIn(2) ? Layout::Dbt : Layout::Dpt;
        const int last = layout == Layout::Dbt ? 7 : 4;
        const int kept = d.OneIn(5) ? 1 + int(d.Below(unsigned(last))) : last;  // missing fields
        for (int n = 2; n <= kept; ++n) {
            line += ',';
            Field(d, layout, n, line);
        }
        if (d.OneIn(2)) line += d.Pick({"*0A", "*7F", "*1e", "*Z"});
    }
    return lines;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace testsupport
