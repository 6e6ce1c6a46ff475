// The program's pictures as the windows show them: the sizes the layouts expect, captions that
// read clearly where they lie over a picture, and an icon that is its drawing at every size.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "forms/project.h"
#include "headless/headless_face.h"
#include "headless/user.h"
#include "runtime/runtime.h"

namespace {

constexpr int kTwipsPerPixel = 15;

// A picture file, decoded; empty when it cannot be read.
class Picture {
 public:
  explicit Picture(const std::string& path, int size = 0) {
    GError* error = nullptr;
    pixbuf_ = size > 0 ? gdk_pixbuf_new_from_file_at_size(path.c_str(), size, size, &error)
                       : gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (pixbuf_ == nullptr) {
      problem_ = error->message;
      g_error_free(error);
    }
  }
  ~Picture() {
    if (pixbuf_ != nullptr) g_object_unref(pixbuf_);
  }
  Picture(const Picture&) = delete;
  Picture& operator=(const Picture&) = delete;

  bool Read() const { return pixbuf_ != nullptr; }
  const std::string& Problem() const { return problem_; }
  int Width() const { return gdk_pixbuf_get_width(pixbuf_); }
  int Height() const { return gdk_pixbuf_get_height(pixbuf_); }
  bool HasAlpha() const { return gdk_pixbuf_get_has_alpha(pixbuf_); }
  // Red, green, blue and alpha (255 for a picture without alpha).
  std::array<int, 4> At(int x, int y) const {
    const guchar* row = gdk_pixbuf_read_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_);
    const guchar* p = row + x * gdk_pixbuf_get_n_channels(pixbuf_);
    return {p[0], p[1], p[2], HasAlpha() ? p[3] : 255};
  }

 private:
  GdkPixbuf* pixbuf_ = nullptr;
  std::string problem_;
};

std::string Format(const std::string& path) {
  GdkPixbufFormat* format = gdk_pixbuf_get_file_info(path.c_str(), nullptr, nullptr);
  if (format == nullptr) return "";
  gchar* name = gdk_pixbuf_format_get_name(format);
  std::string result = name;
  g_free(name);
  return result;
}

// The relative luminance of an sRGB colour and the contrast ratio of two, as the web's
// accessibility guidelines define them: 4.5 and more reads well for text of any size.
double Luminance(int red, int green, int blue) {
  auto linear = [](int channel) {
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

double Contrast(double a, double b) {
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

// --- sizes

TEST(Pictures, HaveTheSizesAndFormatsTheLayoutsExpect) {
  struct Expected {
    const char* name;
    const char* format;
    int width, height;
    bool alpha;
  };
  const Expected pictures[] = {
      {"splash.jpg", "jpeg", 1024, 768, false},
      {"about.jpg", "jpeg", 800, 573, false},
      {"velvetden.png", "png", 64, 64, true},
  };
  for (const Expected& e : pictures) {
    SCOPED_TRACE(e.name);
    const std::string path = std::string(PROGRAM_FILES) + "/" + e.name;
    EXPECT_EQ(Format(path), e.format);
    Picture picture(path);
    ASSERT_TRUE(picture.Read()) << picture.Problem();
    EXPECT_EQ(picture.Width(), e.width);
    EXPECT_EQ(picture.Height(), e.height);
    EXPECT_EQ(picture.HasAlpha(), e.alpha);
  }
}

// --- captions over pictures

// The forms as the program shows them: the main window at start-up and the about box that its
// About button opens.
struct ShownForms {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), velvetden::MakeProject().title};
  headless::User user{runtime, face};
  std::vector<runtime::Form*> forms;

  ShownForms() {
    runtime.Start(velvetden::MakeProject().startup);
    runtime::Form& main = user.Window("browser");
    user.Click(main, "Command4");
    forms = {&main, &user.Window("about")};
  }
};

// A label with no background of its own that lies over a picture of its container, above it
// in stacking order (the first listed is on top), and the area of the picture it covers.
struct Caption {
  std::string form, label, picture;
  runtime::Color color;
  int left, top, right, bottom;  // in the picture's pixels
};

std::vector<Caption> CaptionsOverPictures(const runtime::Form& form) {
  std::vector<Caption> captions;
  const auto& controls = form.Layout().controls;
  for (std::size_t i = 0; i < controls.size(); ++i) {
    const auto& image = controls[i];
    if (image.kind != runtime::ControlKind::Image || image.picture.empty()) continue;
    Picture picture(std::string(PROGRAM_FILES) + "/" + image.picture);
    if (!picture.Read()) {
      ADD_FAILURE() << image.picture << ": " << picture.Problem();
      continue;
    }
    // Twips of the control per pixel of the picture: stretched to the control, or at its
    // natural size.
    const double perPixelX =
        image.stretch ? double(image.rect.width) / picture.Width() : kTwipsPerPixel;
    const double perPixelY =
        image.stretch ? double(image.rect.height) / picture.Height() : kTwipsPerPixel;
    for (std::size_t j = 0; j < i; ++j) {
      const auto& label = controls[j];
      if (label.kind != runtime::ControlKind::Label || label.container != image.container ||
          label.backColor.has_value()) {
        continue;
      }
      auto toX = [&](int twips) {
        return std::clamp(int(std::floor((twips - image.rect.left) / perPixelX)), 0,
                          picture.Width());
      };
      auto toY = [&](int twips) {
        return std::clamp(int(std::floor((twips - image.rect.top) / perPixelY)), 0,
                          picture.Height());
      };
      Caption caption{form.Layout().className,
                      label.name,
                      image.picture,
                      label.foreColor.value_or(runtime::colors::kBlack),
                      toX(label.rect.left),
                      toY(label.rect.top),
                      toX(label.rect.left + label.rect.width),
                      toY(label.rect.top + label.rect.height)};
      if (caption.right > caption.left && caption.bottom > caption.top) {
        captions.push_back(caption);
      }
    }
  }
  return captions;
}

TEST(Pictures, CaptionsOverAPictureLieOnAPlainPartThatContrastsWithTheirColour) {
  ShownForms shown;
  std::set<std::string> examined;
  for (runtime::Form* form : shown.forms) {
    for (const Caption& c : CaptionsOverPictures(*form)) {
      SCOPED_TRACE(c.form + "." + c.label + " over " + c.picture + " at " + std::to_string(c.left) +
                   "," + std::to_string(c.top) + " to " + std::to_string(c.right) + "," +
                   std::to_string(c.bottom));
      examined.insert(c.form + "." + c.label);
      Picture picture(std::string(PROGRAM_FILES) + "/" + c.picture);
      ASSERT_TRUE(picture.Read());
      const double text =
          Luminance(runtime::Red(c.color), runtime::Green(c.color), runtime::Blue(c.color));
      // Every pixel under the caption, with a few stray ones of the picture's grain let off.
      std::vector<double> contrasts;
      for (int y = c.top; y < c.bottom; ++y) {
        for (int x = c.left; x < c.right; ++x) {
          auto [r, g, b, a] = picture.At(x, y);
          contrasts.push_back(Contrast(text, Luminance(r, g, b)));
        }
      }
      std::sort(contrasts.begin(), contrasts.end());
      const double worst = contrasts[contrasts.size() / 200];
      EXPECT_GE(worst, 4.5) << "the picture behind the caption is too close to its colour";
    }
  }
  // The captions known to lie over pictures were among them.
  for (const char* caption :
       {"about.Label1", "about.Label2", "about.Label3", "browser.Label12", "browser.Label13"}) {
    EXPECT_TRUE(examined.count(caption)) << caption;
  }
}

// --- the icon

TEST(Icon, EverySizeIsTheDrawingRenderedAtThatSize) {
  const std::string drawing = std::string(RESOURCES) + "/velvetden.svg";
  EXPECT_EQ(Format(drawing), "svg");
  for (int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string path =
        std::string(RESOURCES) + "/icons/velvetden-" + std::to_string(size) + ".png";
    EXPECT_EQ(Format(path), "png");
    Picture icon(path);
    Picture rendered(drawing, size);
    ASSERT_TRUE(icon.Read()) << icon.Problem();
    ASSERT_TRUE(rendered.Read()) << rendered.Problem();
    ASSERT_EQ(icon.Width(), size);
    ASSERT_EQ(icon.Height(), size);
    ASSERT_EQ(rendered.Width(), size);
    ASSERT_TRUE(icon.HasAlpha());
    // The corners are see-through: a round icon on any panel.
    for (auto [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}}) {
      EXPECT_EQ(icon.At(x, y)[3], 0) << x << "," << y;
    }
    long difference = 0;
    int largest = 0;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        auto a = icon.At(x, y);
        auto b = rendered.At(x, y);
        for (int i = 0; i < 4; ++i) {
          // Colour hidden by full transparency does not count.
          if (i < 3 && a[3] == 0 && b[3] == 0) continue;
          difference += std::abs(a[i] - b[i]);
          largest = std::max(largest, std::abs(a[i] - b[i]));
        }
      }
    }
    EXPECT_LE(double(difference) / (size * size * 4), 1.0)
        << "resources/make-pictures.sh renders the icons afresh from the drawing";
    EXPECT_LE(largest, 16);
  }
  // The window icon beside the program is one of them.
  Picture windowIcon(std::string(PROGRAM_FILES) + "/velvetden.png");
  Picture icon64(std::string(RESOURCES) + "/icons/velvetden-64.png");
  ASSERT_TRUE(windowIcon.Read() && icon64.Read());
  EXPECT_EQ(windowIcon.At(32, 32), icon64.At(32, 32));
}

}  // namespace
