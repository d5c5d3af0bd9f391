#pragma once
// The product's public home page, opened by the sidebar's "主页" entry and
// the changelog's "打开官网".

#include <string>

namespace qelvo::views::changelog {

inline constexpr const char* defaultHomePageUrl = "https://qelvo.tools/";

// QELVO_HOME_URL when it holds an http or https address, else the default:
// the window opens only web addresses in the system's browser.
std::string homePageUrl();

}  // namespace qelvo::views::changelog
