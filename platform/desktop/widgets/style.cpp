// Colour, font and style-sheet conversions for the desktop face.
#include "widgets/style.h"

#include <cstdio>
#include <vector>

#include "report/report.h"

namespace desktop {

namespace {

// A font name from the layouts and the installed families to try for it, best first.
struct Substitute {
  const char* face;
  std::vector<const char*> families;
};

// The layouts name two system faces. Liberation Sans comes closest to the narrow metrics of the
// first, DejaVu Sans Condensed to the second; DejaVu is the fallback that every desktop has.
const std::vector<Substitute>& Substitutes() {
  static const std::vector<Substitute> table = {
      {"MS Sans Serif", {"Liberation Sans", "DejaVu Sans Condensed", "DejaVu Sans", "sans-serif"}},
      {"Tahoma", {"DejaVu Sans Condensed", "Liberation Sans", "DejaVu Sans", "sans-serif"}},
  };
  return table;
}

// The face is matched without regard to case, so "tahoma" finds the Tahoma row; a face with no row
// is tried by its own name first, then the common fallbacks.
std::vector<std::string> Families(const std::string& face) {
  for (const Substitute& s : Substitutes()) {
    if (g_ascii_strcasecmp(s.face, face.c_str()) == 0) {
      return {s.families.begin(), s.families.end()};
    }
  }
  return {face, "Liberation Sans", "DejaVu Sans", "sans-serif"};
}

// Adds the provider to the widget and, through gtk_container_forall, to every child including
// internal ones, at application priority so that its rules win over the theme's.
void AttachTree(GtkWidget* widget, GtkStyleProvider* provider) {
  gtk_style_context_add_provider(gtk_widget_get_style_context(widget), provider,
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  if (GTK_IS_CONTAINER(widget)) {
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          AttachTree(child, static_cast<GtkStyleProvider*>(data));
        },
        provider);
  }
}

}  // namespace

std::string CssColor(runtime::Color color) {
  return "rgb(" + std::to_string(runtime::Red(color)) + "," +
         std::to_string(runtime::Green(color)) + "," + std::to_string(runtime::Blue(color)) + ")";
}

// Cairo takes each channel from 0 to 1, so each byte is divided by 255.
void SetSourceColor(cairo_t* cr, runtime::Color color) {
  cairo_set_source_rgb(cr, runtime::Red(color) / 255.0, runtime::Green(color) / 255.0,
                       runtime::Blue(color) / 255.0);
}

std::string CssFamilies(const std::string& face) {
  std::string list;
  for (const std::string& family : Families(face)) {
    if (!list.empty()) list += ", ";
    // sans-serif is CSS's generic keyword and stays bare; named families are quoted because their
    // names hold spaces.
    list += family == "sans-serif" ? family : "\"" + family + "\"";
  }
  return list;
}

std::string PangoFamilies(const std::string& face) {
  std::string list;
  for (const std::string& family : Families(face)) {
    if (!list.empty()) list += ",";
    // Pango's generic sans family is called Sans.
    list += family == "sans-serif" ? "Sans" : family;
  }
  return list;
}

double FontPixels(const runtime::Font& font) {
  // At 96 dots per inch against 72 points an inch, 12 points gives 16 pixels and 8 points about
  // 10.67.
  return font.points * 96.0 / 72.0;
}

std::string CssFont(const runtime::Font& font) {
  char size[32];
  std::snprintf(size, sizeof size, "%.2fpx", FontPixels(font));
  std::string css = "font-family: " + CssFamilies(font.face) + "; font-size: " + size + ";";
  // Each property is written even at its plain value, so no bold or italic from the theme shows
  // through.
  css += font.bold ? " font-weight: bold;" : " font-weight: normal;";
  css += font.italic ? " font-style: italic;" : " font-style: normal;";
  css += font.underline ? " text-decoration-line: underline;" : " text-decoration-line: none;";
  return css;
}

std::string BackgroundCss(std::optional<runtime::Color> color) {
  if (!color) return "";
  // The image is cleared too, since a theme's background image would cover the colour.
  return " background-color: " + CssColor(*color) + "; background-image: none;";
}

PangoFontDescription* NewPangoFont(const runtime::Font& font, bool forceBold) {
  PangoFontDescription* desc = pango_font_description_new();
  pango_font_description_set_family(desc, PangoFamilies(font.face).c_str());
  // An absolute size, so the screen's own resolution setting does not scale the pixels again.
  pango_font_description_set_absolute_size(desc, FontPixels(font) * PANGO_SCALE);
  pango_font_description_set_weight(
      desc, font.bold || forceBold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(desc, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return desc;
}

WidgetStyle::~WidgetStyle() {
  if (provider_ != nullptr) g_object_unref(provider_);
}

void WidgetStyle::Apply(GtkWidget* widget, const std::string& css) {
  // Only the first call makes and attaches the provider, to the widgets in the tree at that
  // moment; later calls reload the same provider, replacing its earlier rules. A rejected sheet is
  // reported and its error freed.
  bool attach = provider_ == nullptr;
  if (attach) provider_ = gtk_css_provider_new();
  GError* error = nullptr;
  if (!gtk_css_provider_load_from_data(provider_, css.c_str(), -1, &error)) {
    report::Warn(std::string("style sheet rejected: ") + error->message);
    g_error_free(error);
  }
  if (attach) AttachTree(widget, GTK_STYLE_PROVIDER(provider_));
}

}  // namespace desktop
