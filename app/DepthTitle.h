#pragma once
// The title while depths arrive: "Bathyra 2.01 - Depth = 3.36 m (+0.30)",
// with the shallow mark while the alarm is on. It keeps the latest depth's
// parts, and its text is made only when the title is read or shown: a line
// costs no text, however many arrive between two showings.
#include <optional>
#include <string>
#include <string_view>

#include "app/DepthUnits.h"
#include "framework/Controls.h"

namespace depthtitle {

class DepthTitle final : public vcl::TextMaker {
public:
    static constexpr std::size_t kMaxProgramText = 64;
    // `program` starts every title and outlives this; beyond
    // kMaxProgramText bytes it is cut.
    explicit DepthTitle(std::string_view program) : program_(program.substr(0, kMaxProgramText)) {}

    // The depth sent, the offset in it if any, the unit shown.
    void Set(double metres, std::optional<double> offset, depthunits::DepthUnit unit, bool alarmed) {
        metres_ = metres;
        offset_ = offset;
        unit_ = unit;
        alarmed_ = alarmed;
    }
    void MakeText(std::string& text) const override;

private:
    std::string_view program_;
    double metres_ = 0;
    std::optional<double> offset_;
    depthunits::DepthUnit unit_ = depthunits::DepthUnit::Metres;
    bool alarmed_ = false;
};

}  // namespace depthtitle
