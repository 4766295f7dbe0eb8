#include "app/LineStats.h"

#include <array>

namespace linestats {

namespace {

// A line is counted without its CR LF.
constexpr std::size_t kMaxSentence = kMaxLine - 2;

// What a byte may be inside a sentence after its address.
enum Kind : std::uint8_t { kField, kStar, kBad };

constexpr std::array<std::uint8_t, 256> MakeKinds() {
    std::array<std::uint8_t, 256> kinds{};
    for (int c = 0; c < 256; ++c) kinds[std::size_t(c)] = (c >= 0x20 && c <= 0x7E) ? kField : kBad;
    // Reserved: a start character, the tag block's delimiter and "~".
    for (const char c : {'$', '!', '\\', '~'}) kinds[std::uint8_t(c)] = kBad;
    kinds['*'] = kStar;
    return kinds;
}
constexpr std::array<std::uint8_t, 256> kKinds = MakeKinds();

constexpr bool IsAddressChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

Shape Inspect(std::string_view line) {
    const char* p = line.data();
    const char* const end = p + line.size();
    if (p != end && *p == '\\') {  // NMEA 4 tag block: "\...*hh\" before the sentence
        ++p;
        while (p != end && *p != '\\') ++p;
        if (p == end) return {};
        ++p;
    }
    const std::size_t length = std::size_t(end - p);
    if (length < 6 || length > kMaxSentence || (*p != '$' && *p != '!')) return {};
    const char* const start = ++p;
    // Address: talker and type in five characters; proprietary ones ("P" and
    // a maker's code) may run longer.
    std::uint8_t sum = 0;
    while (p != end && IsAddressChar(*p)) sum ^= std::uint8_t(*p++);
    const std::size_t address = std::size_t(p - start);
    if (address != 5 && !(start[0] == 'P' && address >= 4 && address <= 9)) return {};
    if (p != end && *p != ',' && *p != '*') return {};
    for (; p != end; ++p) {
        const std::uint8_t c = std::uint8_t(*p);
        const std::uint8_t kind = kKinds[c];
        if (kind == kField) {
            sum ^= c;
        } else if (kind == kStar) {
            if (end - p != 3) return {};
            const int high = HexValue(p[1]), low = HexValue(p[2]);
            if (high < 0 || low < 0) return {};
            return {true, (high << 4 | low) == sum ? Checksum::Good : Checksum::Bad};
        } else {
            return {};
        }
    }
    return {true, Checksum::Absent};
}

namespace {
// Bytes other than line ends and cut-off lines; a line cut off after the
// silence began takes back bytes counted before, hence signed.
std::int64_t Evidence(const Counts& c) { return std::int64_t(c.bytes - c.lineEnds - c.cutOff); }
}  // namespace

Cause LikelyCause(const Counts& before, const Counts& now) {
    if (Evidence(now) <= Evidence(before)) return Cause::NothingArrives;
    if (now.sentences == before.sentences) return Cause::Unreadable;
    if (now.depthSentences == before.depthSentences) return Cause::NoDepthSentence;
    // Depth sentences came and none was sent: only a checksum check holds
    // them back, and only a wrong checksum that it met.
    if (now.depthsSent == before.depthsSent && now.badChecksums != before.badChecksums) return Cause::ChecksumsWrong;
    return Cause::None;
}

bool HoldsForeignByte(std::string_view text) {
    for (const char c : text) {
        const std::uint8_t byte = std::uint8_t(c);
        if ((byte < 0x20 || byte > 0x7E) && byte != 13 && byte != 10) return true;
    }
    return false;
}

bool PlainlyUnreadable(const Counts& before, const Counts& now, std::string_view underWay) {
    if (LikelyCause(before, now) != Cause::Unreadable) return false;
    return now.lines > before.lines || Evidence(now) - Evidence(before) > std::int64_t(kMaxSentence) ||
           HoldsForeignByte(underWay);
}

std::string_view CauseText(Cause cause) {
    switch (cause) {
    case Cause::NothingArrives:
        return "nothing arrives: cable, port or sounder off?";
    case Cause::Unreadable:
        return "unreadable: wrong baud rate?";
    case Cause::NoDepthSentence:
        return "no DBT or DPT sentence: sounder output?";
    case Cause::ChecksumsWrong:
        return "checksums wrong: sounder fault, or Verify Checksums";
    case Cause::None:
        break;
    }
    return {};
}

std::string WithCause(std::string title, Cause cause) {
    const std::string_view text = CauseText(cause);
    if (text.empty() || title.empty() || title.back() != ')') return title;
    title.insert(title.size() - 1, std::string("; ").append(text));
    return title;
}

std::string ShortCount(std::uint64_t n) {
    if (n < 10000) return std::to_string(n);
    // Three figures and a prefix: a run left on for days keeps the line as
    // short as its first hour's.
    static constexpr const char* kPrefixes[] = {"k", "M", "G", "T", "P", "E"};
    std::size_t prefix = 0;
    std::uint64_t unit = 1000;
    while (n / unit >= 1000 && prefix + 1 < std::size(kPrefixes)) {
        unit *= 1000;
        ++prefix;
    }
    const std::uint64_t whole = n / unit;
    std::string text = std::to_string(whole);
    if (whole < 100) {
        // One more figure, or two below ten, cut rather than rounded so that
        // it never shows more than arrived.
        const std::uint64_t fraction = whole < 10 ? (n % unit) / (unit / 100) : (n % unit) / (unit / 10);
        text += '.';
        if (whole < 10 && fraction < 10) text += '0';
        text += std::to_string(fraction);
    }
    return text + kPrefixes[prefix];
}

std::string StatusText(const Counts& c, std::uint32_t rate, bool hunting, bool found) {
    std::string text;
    if (hunting)
        text = "Auto, trying " + std::to_string(rate);
    else if (found)
        text = "Auto " + std::to_string(rate);
    else
        text = std::to_string(rate);
    text += ": " + ShortCount(c.bytes) + " B, " + ShortCount(c.lines) + " ln, " + ShortCount(c.sentences) + " NMEA, " +
            ShortCount(c.badChecksums) + " bad, " + ShortCount(c.depthSentences) + " DBT/DPT, " +
            ShortCount(c.depthsSent) + " sent";
    return text;
}

}  // namespace linestats
