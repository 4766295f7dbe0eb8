#include "app/DepthTitle.h"

#include <algorithm>

#include "app/DepthOffset.h"
#include "app/ShallowAlarm.h"

namespace depthtitle {

namespace {
constexpr std::string_view kDepthIs = " - Depth = ";
}  // namespace

void DepthTitle::MakeText(std::string& text) const {
    text.assign(program_).append(kDepthIs);
    char depth[depthunits::kMaxDepthText + depthoffset::kMaxMarkText];
    char* end = depthunits::WriteDepth(depth, metres_, unit_);
    if (offset_) end = depthoffset::WriteMark(end, *offset_, unit_ == depthunits::DepthUnit::Metres);
    text.append(depth, end);
    if (alarmed_) text.append(shallow::kTitleMark);
}

}  // namespace depthtitle
