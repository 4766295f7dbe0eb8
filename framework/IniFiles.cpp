#include "framework/IniFiles.h"

#include "framework/Classes.h"
#include "framework/FileReplace.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace vcl {
namespace {

constexpr std::string_view kBlanks = " \t";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view kLineEnd = "\r\n";
constexpr size_t npos = std::string_view::npos;

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(kBlanks);
    if (first == npos) return {};
    return s.substr(first, s.find_last_not_of(kBlanks) - first + 1);
}

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

struct Line {
    std::string_view text;
    std::string_view end;  // "\r\n", "\n", "\r", or empty for an unended last line
};

struct Document {
    std::string_view bom;
    std::vector<Line> lines;
};

Document Split(std::string_view content) {
    Document doc;
    if (content.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
        doc.bom = content.substr(0, kUtf8Bom.size());
        content.remove_prefix(kUtf8Bom.size());
    }
    while (!content.empty()) {
        const auto brk = content.find_first_of("\r\n");
        if (brk == npos) {
            doc.lines.push_back({content, {}});
            break;
        }
        const size_t endLen = content.compare(brk, 2, kLineEnd) == 0 ? 2 : 1;
        doc.lines.push_back({content.substr(0, brk), content.substr(brk, endLen)});
        content.remove_prefix(brk + endLen);
    }
    return doc;
}

std::optional<std::string_view> SectionOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() != '[') return std::nullopt;
    const auto close = line.rfind(']');
    if (close == npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyValue {
    std::string_view key, value;
};

// Comments, blank lines and lines without '=' are not keys.
std::optional<KeyValue> KeyValueOf(std::string_view line) {
    line = Trim(line);
    if (line.empty() || line.front() == ';' || line.front() == '[') return std::nullopt;
    const auto eq = line.find('=');
    if (eq == npos) return std::nullopt;
    return KeyValue{Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))};
}

// Where section and key stand in the first section of that name; a later
// section of the same name is not consulted, as with the profile functions.
struct Location {
    size_t header = npos;
    size_t lastKey = npos;
    size_t key = npos;
};

Location Find(const std::vector<Line>& lines, std::string_view section, std::string_view key) {
    Location loc;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (auto name = SectionOf(lines[i].text)) {
            if (loc.header != npos) break;
            if (SameText(*name, section)) loc.header = i;
            continue;
        }
        if (loc.header == npos) continue;
        if (auto kv = KeyValueOf(lines[i].text)) {
            loc.lastKey = i;
            if (loc.key == npos && SameText(kv->key, key)) loc.key = i;
        }
    }
    return loc;
}

// As the profile functions read a value: a pair of matching single or double
// quotes around it is dropped (Left="200" reads 200).
std::string_view Unquoted(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

enum class ReadStatus { ok, missing, failed };

ReadStatus ReadWholeFile(const std::string& path, std::string& content) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file) return errno == ENOENT ? ReadStatus::missing : ReadStatus::failed;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) content.append(buffer, n);
    return std::ferror(file.get()) ? ReadStatus::failed : ReadStatus::ok;
}

// A line break in a name or value would turn caller text into new lines of
// the file; a key with '=' or a leading '[' or ';' would read back as
// something else.
bool Storable(std::string_view section, std::string_view key, std::string_view value) {
    for (std::string_view s : {section, key, value})
        if (s.find_first_of("\r\n") != npos) return false;
    return key.find('=') == npos && (key.empty() || (key.front() != '[' && key.front() != ';'));
}

// The document with `inserted` placed before line `at`, each ended by CR LF.
std::string Join(const Document& doc, size_t at, const std::vector<std::string>& inserted) {
    std::string out(doc.bom);
    for (size_t i = 0; i <= doc.lines.size(); ++i) {
        if (i == at)
            for (const std::string& text : inserted) out.append(text).append(kLineEnd);
        if (i < doc.lines.size()) out.append(doc.lines[i].text).append(doc.lines[i].end);
    }
    return out;
}

}  // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
    std::string content;
    if (ReadWholeFile(fileName_, content) != ReadStatus::ok) return defaultValue;
    const Document doc = Split(content);
    const Location loc = Find(doc.lines, Trim(section), Trim(key));
    if (loc.key == npos) return defaultValue;
    return std::string(Unquoted(KeyValueOf(doc.lines[loc.key].text)->value));
}

void TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    const std::string_view sectionName = Trim(section);
    const std::string_view keyName = Trim(key);
    const auto fail = [this] { return EIniFileException("Unable to write to " + fileName_); };
    if (!Storable(sectionName, keyName, value)) throw fail();

    // A file that exists but cannot be read is not replaced: its content
    // would be lost.
    std::string content;
    if (ReadWholeFile(fileName_, content) == ReadStatus::failed) throw fail();

    Document doc = Split(content);
    const Location loc = Find(doc.lines, sectionName, keyName);
    std::string replaced;
    std::vector<std::string> inserted;
    size_t at = doc.lines.size();
    if (loc.key != npos) {
        replaced = std::string(KeyValueOf(doc.lines[loc.key].text)->key) + "=" + value;
        doc.lines[loc.key] = {replaced, kLineEnd};
    } else {
        if (loc.header == npos)
            inserted.push_back("[" + std::string(sectionName) + "]");
        else
            at = (loc.lastKey != npos ? loc.lastKey : loc.header) + 1;
        inserted.push_back(std::string(keyName) + "=" + value);
        if (at > 0 && doc.lines[at - 1].end.empty()) doc.lines[at - 1].end = kLineEnd;
    }

    const std::string out = Join(doc, at, inserted);
    // An unchanged file is left alone, so a read-only settings file that
    // already holds the values is no error.
    if (out != content && !ReplaceFileContent(fileName_, out)) throw fail();
}

}  // namespace vcl
