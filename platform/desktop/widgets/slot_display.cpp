// Labels, pictures and progress bars: controls that only show the model's values and connect no
// signal of their own. Labels and pictures lie on their container's surface, whose host routes
// their pointer events.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "face_context.h"
#include "widgets/slot_kinds.h"
#include "widgets/window.h"

namespace desktop {

namespace {

void StrokeBorder(cairo_t* cr, int width, int height, runtime::Color color) {
  SetSourceColor(cr, color);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 0.5, 0.5, width - 1.0, height - 1.0);
  cairo_stroke(cr);
}

// ---------------------------------------------------------------------------------------------

// Labels and pictures: on their container's surface, and a link when the control answers a click.
class SurfaceSlot : public Slot {
 public:
  using Slot::Slot;
  bool OnSurface() const override { return true; }
  bool Clickable() const override { return true; }
  // A link, when the control answers a click.
  std::vector<GtkWidget*> FocusTargets() const override { return {Inner()}; }

 protected:
  // A label's own text names it, unless the layout gives a name; one that answers a click is a
  // link.
  void DescribeInner() override {
    Name(Inner(), Row().accessibleName);
    if (Model()->Click) atk_object_set_role(gtk_widget_get_accessible(Inner()), ATK_ROLE_LINK);
  }
};

class LabelSlot final : public SurfaceSlot {
 public:
  LabelSlot(DesktopWindow& window, runtime::Control& control) : SurfaceSlot(window, control) {
    GtkWidget* label = gtk_label_new(nullptr);
    gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
    gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD);
    float xalign = 0.0f;
    GtkJustification justify = GTK_JUSTIFY_LEFT;
    if (Row().align == runtime::Align::Center) {
      xalign = 0.5f;
      justify = GTK_JUSTIFY_CENTER;
    } else if (Row().align == runtime::Align::Right) {
      xalign = 1.0f;
      justify = GTK_JUSTIFY_RIGHT;
    }
    gtk_label_set_xalign(GTK_LABEL(label), xalign);
    gtk_label_set_yalign(GTK_LABEL(label), 0.0f);
    gtk_label_set_justify(GTK_LABEL(label), justify);
    SetWidgets(label, label);
    ActAsLink();
  }

  void PaintUnder(cairo_t* cr, int width, int height) override {
    if (back_) {
      SetSourceColor(cr, *back_);
      cairo_rectangle(cr, 0, 0, width, height);
      cairo_fill(cr);
    }
    if (Row().border) StrokeBorder(cr, width, height, kBorderLine);
  }

 protected:
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    switch (what) {
      case runtime::Property::Caption:
        gtk_label_set_text(GTK_LABEL(Inner()), control.Caption().c_str());
        break;
      case runtime::Property::ForeColor:
      case runtime::Property::BackColor: {
        back_ = control.BackColor();
        std::string padding = Row().border ? "1px" : "0";
        ApplyStyle(Inner(), "label { color: " + CssColor(control.ForeColor()) + "; " + FontCss() +
                                " padding: " + padding + "; margin: 0; }");
        if (GtkWidget* parent = gtk_widget_get_parent(Outer()); parent != nullptr) {
          gtk_widget_queue_draw(parent);
        }
        break;
      }
      default:
        break;
    }
  }

 private:
  std::optional<runtime::Color> back_;
};

// ---------------------------------------------------------------------------------------------

// A picture file beside the executable, at its natural size from the top left corner (cut off at
// the control's edges), or scaled to the control.
class ImageSlot final : public SurfaceSlot {
 public:
  ImageSlot(DesktopWindow& window, runtime::Control& control) : SurfaceSlot(window, control) {
    GdkPixbuf* picture = nullptr;
    if (!Row().picture.empty() && Rect().width > 0 && Rect().height > 0) {
      // A picture exactly the control's size, so that the image widget shows it as it stands.
      picture = window.Face().Pictures().Get(window.Face().AppPath() + "/" + Row().picture,
                                             Rect().width, Rect().height, Row().stretch);
    }
    GtkWidget* image = picture != nullptr ? gtk_image_new_from_pixbuf(picture) : gtk_image_new();
    SetWidgets(image, image);
    ActAsLink();
  }
};

// ---------------------------------------------------------------------------------------------

class ProgressSlot final : public Slot {
 public:
  ProgressSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    Boxed(gtk_progress_bar_new());
    int bar = std::max(Rect().height - 2, 1);
    ApplyStyle(Inner(),
               "progressbar { min-height: 0; min-width: 0; }\n"
               "progressbar trough { min-height: " +
                   std::to_string(bar) + "px; min-width: 0; }\n" +
                   "progressbar progress { min-height: " + std::to_string(bar) +
                   "px; min-width: 0; }");
  }

 protected:
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    if (what != runtime::Property::Value) return;
    auto& bar = static_cast<runtime::ProgressBar&>(control);
    double fraction = (bar.Value() - bar.Min()) / (bar.Max() - bar.Min());
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(Inner()), std::clamp(fraction, 0.0, 1.0));
  }
};

}  // namespace

std::unique_ptr<Slot> MakeLabelSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<LabelSlot>(window, control);
}

std::unique_ptr<Slot> MakeImageSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<ImageSlot>(window, control);
}

std::unique_ptr<Slot> MakeProgressSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<ProgressSlot>(window, control);
}

}  // namespace desktop
