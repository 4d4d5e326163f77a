#pragma once

#include <string_view>

namespace brackwater {

// What the program says when asked with '?' or given no option at all.
extern const std::string_view kUsageText;

}  // namespace brackwater
