#include "app/LineWatch.h"

#include "app/DepthDecoder.h"

namespace linewatch {

std::optional<std::uint32_t> LineWatch::Start(bool autoRate, std::optional<std::uint64_t> depthAt) {
    counts_ = {};
    atSilenceStart_ = {};
    // The depth the title may still hold came before this run: the run's
    // silence starts now, at zero counts, not at the next tick.
    silenceAfterDepth_ = depthAt;
    refused_ = false;
    if (autoRate) return hunt_.Begin(clock_());
    hunt_.End();
    return std::nullopt;
}

// Judged once the line is whole: one tight pass over it costs less than a
// judgement carried along byte by byte.
void LineWatch::Line(std::string_view line) {
    // A tag block in front is the gateway's or the recording's, not the sentence's.
    line = depth::SentenceOf(line);
    const linestats::Shape shape = linestats::Inspect(line);
    const bool bad = shape.checksum == linestats::Checksum::Bad;
    ++counts_.lines;
    counts_.sentences += shape.wellFormed;
    counts_.badChecksums += bad;
    counts_.depthSentences += depth::ClassifySentence(line) != depth::SentenceKind::None;
    refused_ = hunt_.Hunting() || (verifyChecksums_ && bad);
    if (hunt_.Active()) hunt_.Line(shape.Acceptable(verifyChecksums_));
}

void LineWatch::Break(std::size_t cutOff) {
    counts_.cutOff += cutOff;
    if (hunt_.Active()) hunt_.Break(clock_());
}

std::optional<std::uint32_t> LineWatch::Poll(bool connected) {
    if (!connected) hunt_.End();
    return hunt_.Poll(clock_());
}

void LineWatch::NoteSilenceStart(std::optional<std::uint64_t> depthAt) {
    if (depthAt == silenceAfterDepth_) return;
    silenceAfterDepth_ = depthAt;
    atSilenceStart_ = counts_;
}

std::string LineWatch::StatusText(std::string_view label, std::string_view shownCause) const {
    std::string text = linestats::StatusText(counts_, label);
    if (!shownCause.empty()) text.append("; ").append(shownCause);
    return text;
}

}  // namespace linewatch
