#pragma once
// The transducer offset: what turns a sounder's depth below its transducer
// into the depth the chart wants, below the waterline. A transducer 0.3 m
// down reads 0.3 m short on every sounding; in the shallow water of lakes
// and rivers that moves every contour.
//
// Thread contract: main thread only (Start, ProcessLine).
#include <optional>
#include <string>
#include <string_view>

#include "app/DepthDecoder.h"
#include "app/textutil.h"

namespace depthoffset {

// Deeper than any vessel's transducer or keel; a larger text is a typing slip.
inline constexpr double kMaxOffsetMetres = 30.0;

// The Config page's text: signed metres, a point or a comma as decimal
// separator, blanks around it allowed. Blank is 0: no offset.
struct Setting {
    double metres = 0;
    std::string problem;  // empty when the text is good; else the user's message
};
Setting OffsetFromText(std::string_view text);

class DepthOffset {
public:
    // `metres`: added to every depth. `useDpt`: a DPT sentence's own offset
    // field, when it holds a number, is used in its place, so that a sounder
    // that knows its offset is not corrected twice.
    void Set(double metres, bool useDpt) {
        metres_ = metres;
        useDpt_ = useDpt;
    }
    double Metres() const { return metres_; }
    bool UseDpt() const { return useDpt_; }

    // The offset that applies to a depth of `kind` read from `sentence`:
    // nothing for the no-depth value, nor when none is set. Inline: it runs
    // for every depth, and mostly returns at once.
    std::optional<double> For(depth::SentenceKind kind, std::string_view sentence, double sounderMetres) const {
        if (sounderMetres == depth::kNoDepth) return std::nullopt;
        if (useDpt_ && kind == depth::SentenceKind::DPT) {
            const std::optional<double> own = depth::DecodeDptOffset(sentence);
            if (own && *own >= -kMaxOffsetMetres && *own <= kMaxOffsetMetres) return own;
        }
        if (metres_ == 0) return std::nullopt;
        return metres_;
    }

private:
    double metres_ = 0;
    bool useDpt_ = false;
};

// The title's mark of an offset in force, after the depth: " (+0.30)" in
// metres, " (+0.30 m)" when the depth is shown in another unit.
// Room for it: WriteFixed's longest number, the brackets and the unit.
inline constexpr std::size_t kMaxMarkText = textutil::kMaxFixedText + 6;
char* WriteMark(char* out, double offset, bool metresShown);

}  // namespace depthoffset
