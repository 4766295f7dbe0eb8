// The settings file: writing one key into any file keeps every other
// section, key and byte as it was, and the value reads back; a write that
// cannot be stored leaves the file as it was.
//
// Input: section, key and value (each ended by a backslash and one more
// byte), then the file's content.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/Classes.h"
#include "framework/IniFiles.h"
#include "tests/fuzz/fuzz_support.h"

using fuzzsupport::Fail;

namespace {

std::string Path() { return (fuzzsupport::ScratchFolder() / "Bathyra.ini").string(); }

std::optional<std::string> Content() {
    std::ifstream in(Path(), std::ios::binary);
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
}

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kBom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

struct Line {
    std::string text, end;
    bool operator==(const Line&) const = default;
};

// Lines with their ends (CR LF, CR or LF), after a leading byte-order mark.
std::vector<Line> Lines(std::string_view content) {
    std::vector<Line> lines;
    if (content.substr(0, kBom.size()) == kBom) content.remove_prefix(kBom.size());
    while (!content.empty()) {
        const auto brk = content.find_first_of("\r\n");
        if (brk == std::string_view::npos) {
            lines.push_back({std::string(content), ""});
            break;
        }
        const std::size_t endLength = content.substr(brk, 2) == "\r\n" ? 2 : 1;
        lines.push_back({std::string(content.substr(0, brk)), std::string(content.substr(brk, endLength))});
        content.remove_prefix(brk + endLength);
    }
    return lines;
}

// Names that may be sections or keys of the file: whatever stands between
// brackets or before an equals sign. Reading a name that is none gives the
// default before and after alike.
std::vector<std::string> NamesIn(const std::vector<Line>& lines, bool sections) {
    std::vector<std::string> names;
    for (const Line& line : lines) {
        const std::string_view text = Trim(line.text);
        if (sections && !text.empty() && text.front() == '[') {
            const auto close = text.rfind(']');
            if (close != std::string_view::npos) names.emplace_back(Trim(text.substr(1, close - 1)));
        } else if (!sections && text.find('=') != std::string_view::npos) {
            names.emplace_back(Trim(text.substr(0, text.find('='))));
        }
        if (names.size() >= 8) break;
    }
    return names;
}

// Every name pair but the one written reads the same as before.
void CheckOtherKeys(const std::vector<Line>& lines, const std::string& section, const std::string& key,
                    const std::string& beforeContent) {
    vcl::TIniFile ini(Path());
    const std::string marker = "\x01missing";
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const std::string& s : NamesIn(lines, true))
        for (const std::string& k : NamesIn(lines, false))
            if (!(SameText(Trim(s), Trim(section)) && SameText(Trim(k), Trim(key)))) pairs.emplace_back(s, k);
    std::vector<std::string> after;
    for (const auto& [s, k] : pairs) after.push_back(ini.ReadString(s, k, marker));
    std::ofstream(Path(), std::ios::binary | std::ios::trunc) << beforeContent;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        if (ini.ReadString(pairs[i].first, pairs[i].second, marker) != after[i]) Fail("another key changed");
}

// The file after the write: the lines before it, with one line replaced by
// the key's new line, or the key's line (after its section's header when
// the section is new) inserted, the line before an insertion given the
// CR LF it may have lacked.
void CheckBytes(const std::string& before, const std::string& after, const std::string& section, const std::string& key,
                const std::string& value) {
    if (after == before) return;  // the key held the value already
    if ((before.substr(0, kBom.size()) == kBom) != (after.substr(0, kBom.size()) == kBom)) Fail("byte-order mark");
    const std::vector<Line> old = Lines(before), now = Lines(after);
    const std::string keyLine = std::string(Trim(key)) + "=" + value;
    std::size_t first = 0;
    while (first < old.size() && first < now.size() && old[first] == now[first]) ++first;
    std::size_t tail = 0;
    while (tail < old.size() - first && tail < now.size() - first &&
           old[old.size() - 1 - tail] == now[now.size() - 1 - tail])
        ++tail;
    const std::vector<Line> removed(old.begin() + first, old.end() - tail);
    const std::vector<Line> added(now.begin() + first, now.end() - tail);
    if (removed.size() == 1 && added.size() == 1) {
        // A key's line replaced in place: the text before '=' kept, the end now CR LF.
        const std::string& was = removed[0].text;
        const auto eq = was.find('=');
        if (eq == std::string::npos || !SameText(Trim(std::string_view(was).substr(0, eq)), Trim(key)) ||
            added[0] != Line{std::string(Trim(std::string_view(was).substr(0, eq))) + "=" + value, "\r\n"})
            Fail("a line other than the key's was replaced");
        return;
    }
    // The line before the insertion may have gained its end.
    std::size_t ended = 0;
    if (removed.size() == 1 && removed[0].end.empty() && !added.empty() && added[0] == Line{removed[0].text, "\r\n"})
        ended = 1;
    else if (!removed.empty())
        Fail("lines were removed");
    const std::vector<Line> rest(added.begin() + static_cast<std::ptrdiff_t>(ended), added.end());
    const std::vector<Line> keyOnly{{keyLine, "\r\n"}};
    const std::vector<Line> withHeader{{"[" + std::string(Trim(section)) + "]", "\r\n"}, {keyLine, "\r\n"}};
    if (rest != keyOnly && rest != withHeader) Fail("something other than the key's line was added");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    const std::string section = input.ConsumeRandomLengthString(64);
    const std::string key = input.ConsumeRandomLengthString(64);
    const std::string value = input.ConsumeRandomLengthString(128);
    const std::string before = input.ConsumeRemainingBytesAsString();
    std::filesystem::remove(Path());
    // An empty remainder stands for no file at all.
    if (!before.empty()) std::ofstream(Path(), std::ios::binary) << before;

    vcl::TIniFile ini(Path());
    try {
        ini.WriteString(section, key, value);
    } catch (const vcl::EIniFileException&) {
        const bool storable = std::string_view(section + key + value).find_first_of("\r\n") == std::string_view::npos &&
                              Trim(key).find('=') == std::string_view::npos &&
                              (Trim(key).empty() || (Trim(key).front() != '[' && Trim(key).front() != ';'));
        if (storable) Fail("a storable key was refused");
        if (Content().value_or("") != before) Fail("a refused write changed the file");
        return 0;
    }
    const std::string after = Content().value_or("");
    // Read as the profile functions read: blanks trimmed, then one pair of
    // matching quotes dropped.
    std::string_view expected = Trim(value);
    if (expected.size() >= 2 && (expected.front() == '"' || expected.front() == '\'') &&
        expected.back() == expected.front())
        expected = expected.substr(1, expected.size() - 2);
    if (ini.ReadString(section, key, "\x01missing") != expected) Fail("the value does not read back");
    CheckBytes(before, after, section, key, value);
    CheckOtherKeys(Lines(before), section, key, before);
    return 0;
}
