#include "tests/native/support/depth_reference.h"

#include <regex>

#include "app/textutil.h"
#include "tests/native/support/text_reference.h"

namespace testsupport {

using depth::SentenceKind;
using namespace textutil;

std::string_view ReferenceSentence(std::string_view line) {
    static const std::regex tagBlocks(R"(^(\\[^\\]*\\)*)");
    std::match_results<std::string_view::const_iterator> found;
    std::regex_search(line.begin(), line.end(), found, tagBlocks);
    return line.substr(std::size_t(found.length(0)));
}

SentenceKind ReferenceKind(std::string_view line) {
    const std::string upper = ToUpper(ReferenceSentence(line));
    if (upper.find("DBT") == 3) return SentenceKind::DBT;
    if (upper.find("DPT") == 3) return SentenceKind::DPT;
    return SentenceKind::None;
}

double ReferenceDepth(std::string_view line, SentenceKind kind) {
    line = ReferenceSentence(line);
    if (kind == SentenceKind::DPT) return GetFieldValue(line, 2, depth::kNoDepth);
    double metres = GetFieldValue(line, 4, depth::kNoDepth);
    std::string unit(GetField(line, 5, "M"));
    if (metres == depth::kNoDepth) {
        metres = GetFieldValue(line, 2, depth::kNoDepth);
        unit = GetField(line, 3, "F");
    }
    if (metres != depth::kNoDepth && ToUpper(unit) == "F") metres /= depth::kFeetPerMetre;
    return metres;
}

std::string ReferenceCaption(double metres) { return "Bathyra 2.01 - Depth = " + FormatFixed(20, 2, metres) + " m"; }

}  // namespace testsupport
