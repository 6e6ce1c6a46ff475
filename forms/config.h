// The program's fixed configuration: the chat site, the application title and the outside
// addresses the side panel hands to the web browser.
#pragma once

#include <string>

namespace velvetden {

// Scheme and host of the chat site, without a trailing slash; set when the program is built.
const std::string& SiteBase();

// The application title: the caption of every message box and the text of the application
// window that a second copy of the program searches for.
inline constexpr const char* kAppTitle = "VelvetDen";

// The chat window's title text.
inline constexpr const char* kTitleText = "[Corvane] VelvetDen Client Version 2.00";

// Addresses of the site that the chat view is sent to or compared with, each used exactly as
// written, letter case and trailing slash included.
namespace site {
inline constexpr const char* kBlank = "about:blank";
std::string Home();          // SiteBase + "/"
std::string RoomsPage();     // SiteBase + "/rooms.html"
std::string GameroomLink();  // SiteBase + "/gameroom", as the room picker opens it
std::string Gameroom();      // SiteBase + "/gameroom/"
std::string Westside();      // SiteBase + "/westside/"
}  // namespace site

}  // namespace velvetden
