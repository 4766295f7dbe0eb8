#pragma once
// A memo's lines as the tests compare them.
#include <string>
#include <string_view>
#include <vector>

#include "framework/Controls.h"

namespace testsupport {

inline std::vector<std::string> MemoLines(const vcl::TMemo& memo) {
    std::vector<std::string> lines;
    for (int i = 0; i < memo.LineCount(); ++i) lines.emplace_back(memo.Line(i));
    return lines;
}

// Empty when the memo is.
inline std::string_view LastLine(const vcl::TMemo& memo) {
    return memo.LineCount() == 0 ? std::string_view() : memo.Line(memo.LineCount() - 1);
}

}  // namespace testsupport
