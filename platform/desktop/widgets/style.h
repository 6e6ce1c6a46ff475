// Colours, fonts and per-widget style sheets: the layout's values in GTK's and Pango's terms.
#pragma once

#include <gtk/gtk.h>

#include <optional>
#include <string>

#include "runtime/types.h"

namespace desktop {

// The system's face colour, for frames and buttons that have no colour of their own.
inline constexpr runtime::Color kSystemFace = 0xF0F0F0;
// The line of a single border.
inline constexpr runtime::Color kBorderLine = 0x808080;
// The desktop's colours of a selected entry in a list: white on navy.
inline constexpr runtime::Color kHighlight = 0x800000;
inline constexpr runtime::Color kHighlightText = 0xFFFFFF;

// "rgb(r,g,b)" for a 0x00BBGGRR colour.
std::string CssColor(runtime::Color color);
void SetSourceColor(cairo_t* cr, runtime::Color color);

// The installed families that stand in for a layout's font name, best first, as a CSS list.
std::string CssFamilies(const std::string& face);
// The same list as Pango reads it: comma-separated, unquoted.
std::string PangoFamilies(const std::string& face);
// A font's size in pixels at 96 dots per inch.
double FontPixels(const runtime::Font& font);
// CSS declarations for a font: family, size, weight, style and underline.
std::string CssFont(const runtime::Font& font);
// CSS declarations for a widget's back colour; nothing when it has none of its own.
std::string BackgroundCss(std::optional<runtime::Color> color);
// A Pango description of the font; the caller frees it.
PangoFontDescription* NewPangoFont(const runtime::Font& font, bool forceBold = false);

// One widget's own style sheet, given to the widget and every widget inside it (a button's label,
// a combo box's button), so that a rule may reach the inner parts by their CSS node names.
class WidgetStyle {
 public:
  WidgetStyle() = default;
  ~WidgetStyle();
  WidgetStyle(const WidgetStyle&) = delete;
  WidgetStyle& operator=(const WidgetStyle&) = delete;

  // Replaces the style sheet's rules; the first call attaches it to the widget tree.
  void Apply(GtkWidget* widget, const std::string& css);

 private:
  GtkCssProvider* provider_ = nullptr;
};

}  // namespace desktop
