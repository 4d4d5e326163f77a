#pragma once

#include <string_view>

namespace brackwater {

// What the program says when asked with '?' or given no option at all.
// Ends with the keywords added since the first release.
extern const std::string_view kUsageText;
extern const std::string_view kNewerKeywordsText;

// "brackwater 1.1.0": the name and the version, for --version.
extern const std::string_view kVersionLine;

}  // namespace brackwater
