// The credit text: 20 characters, shown in the usage heading and on the title bar.
#pragma once

namespace rozu {

inline constexpr char CREDIT_TEXT[] = "ROZU for Linux  2026";
static_assert(sizeof CREDIT_TEXT == 21, "the credit text is 20 characters");

}  // namespace rozu
