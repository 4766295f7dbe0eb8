/*
 * Joins the parts that Set stored last into one title, each writer starting where the one before
 * it ended.
 */
#include "app/DepthTitle.h"

#include <algorithm>

#include "app/DepthOffset.h"
#include "app/ShallowAlarm.h"

namespace depthtitle {

namespace {
constexpr std::string_view kDepthIs = " - Depth = ";
}  // namespace

// The buffer is the sum of every part's longest text, so a part added here needs its length added
// there.
void DepthTitle::MakeText(std::string& text) const {
    // Written on the stack and copied once: the text keeps its capacity.
    char title[kMaxProgramText + kDepthIs.size() + depthunits::kMaxDepthText + depthoffset::kMaxMarkText +
               shallow::kTitleMark.size()];
    char* end = std::copy(program_.begin(), program_.end(), title);
    end = std::copy(kDepthIs.begin(), kDepthIs.end(), end);
    end = depthunits::WriteDepth(end, metres_, unit_);
    // The offset stays in metres whatever the depth's unit: "12.5 ft (+0.30 m)".
    if (offset_) end = depthoffset::WriteMark(end, *offset_, unit_ == depthunits::DepthUnit::Metres);
    if (alarmed_) end = std::copy(shallow::kTitleMark.begin(), shallow::kTitleMark.end(), end);
    text.assign(title, std::size_t(end - title));
}

}  // namespace depthtitle
