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

// Outside addresses, handed to the desktop's default web browser. Defaults lie under the
// reserved ".example" domain; a community sets its own.
namespace contacts {
inline constexpr const char* kSenior1 = "mailto:marlow@velvetden.example";
inline constexpr const char* kSenior2 = "mailto:bramblepop@velvetden.example";
inline constexpr const char* kAdmin1 = "mailto:wick@velvetden.example";
inline constexpr const char* kAdmin2 = "mailto:xj@velvetden.example";
inline constexpr const char* kAdmin3 = "mailto:ona@velvetden.example";
inline constexpr const char* kAdmin4 = "mailto:quill@velvetden.example";
}  // namespace contacts

// The fan-site chooser's entries, in list order, and the page each one opens.
struct FanSite {
  const char* entry;
  const char* page;
};
inline constexpr FanSite kFanSites[] = {
    {"Pellow KX7", "https://pellow.example/kx7/"},
    {"Drumlin KX7", "https://drumlin.example/kx7/"},
    {"Vantage KX7", "https://vantage.example/kx7/"},
    {"Marten Watch KX7", "https://martenwatch.example/kx7/"},
    {"Tiller KX7", "https://tiller.example/kx7/"},
    {"Qorvex KX7", "https://qorvex.example/kx7/"},
    {"Osprey KX7", "https://osprey.example/kx7/"},
};

inline constexpr const char* kRadioPage = "https://radio.velvetden.example/live/";

}  // namespace velvetden
