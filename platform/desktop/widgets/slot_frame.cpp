// Frames: a canvas of their own, which holds the controls inside the frame and on which the face
// paints the frame's background, border and caption.
#include <memory>
#include <string>

#include "widgets/slot_kinds.h"

namespace desktop {

namespace {

class FrameSlot final : public Slot {
 public:
  FrameSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* canvas = CanvasNew(Rect().width, Rect().height);
    host_ = std::make_unique<SurfaceHost>(window, canvas, this,
                                          [this](cairo_t* cr, int w, int h) { Paint(cr, w, h); });
    CanvasSetHost(canvas, host_.get());
    SetWidgets(canvas, canvas);
  }
  GtkWidget* ChildCanvas() const override { return Inner(); }

 protected:
  // A frame is a panel, named by its caption unless the layout names it.
  void DescribeInner() override {
    atk_object_set_role(gtk_widget_get_accessible(Inner()), ATK_ROLE_PANEL);
    Name(Inner(), AccessibleName());
  }

  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    caption_ = control.Caption();
    fore_ = control.ForeColor();
    back_ = control.BackColor().value_or(kSystemFace);
    font_ = control.TextFont();
    gtk_widget_queue_draw(Inner());
    if (what == runtime::Property::Caption) Name(Inner(), AccessibleName());
  }

 private:
  // A frame is its background, a single border if it has one, and its caption in bold, which
  // interrupts the border's top line.
  void Paint(cairo_t* cr, int width, int height) {
    SetSourceColor(cr, back_);
    cairo_paint(cr);
    int textWidth = 0;
    int textHeight = 0;
    PangoLayout* layout = nullptr;
    if (!caption_.empty()) {
      layout = pango_cairo_create_layout(cr);
      PangoFontDescription* desc = NewPangoFont(font_, true);
      pango_layout_set_font_description(layout, desc);
      pango_font_description_free(desc);
      if (font_.underline) {
        PangoAttrList* attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        pango_layout_set_attributes(layout, attrs);
        pango_attr_list_unref(attrs);
      }
      pango_layout_set_text(layout, caption_.c_str(), -1);
      pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    }
    if (Row().border) {
      double top = textHeight / 2;
      SetSourceColor(cr, kBorderLine);
      cairo_set_line_width(cr, 1.0);
      cairo_rectangle(cr, 0.5, top + 0.5, width - 2.0, height - top - 2.0);
      cairo_stroke(cr);
      SetSourceColor(cr, runtime::colors::kWhite);
      cairo_rectangle(cr, 1.5, top + 1.5, width - 2.0, height - top - 2.0);
      cairo_stroke(cr);
    }
    if (layout != nullptr) {
      constexpr int kCaptionLeft = 8;
      SetSourceColor(cr, back_);
      cairo_rectangle(cr, kCaptionLeft - 2, 0, textWidth + 4, textHeight);
      cairo_fill(cr);
      SetSourceColor(cr, fore_);
      cairo_move_to(cr, kCaptionLeft, 0);
      pango_cairo_show_layout(cr, layout);
      g_object_unref(layout);
    }
  }

  std::unique_ptr<SurfaceHost> host_;
  std::string caption_;
  runtime::Color fore_ = runtime::colors::kBlack;
  runtime::Color back_ = kSystemFace;
  runtime::Font font_;
};

}  // namespace

std::unique_ptr<Slot> MakeFrameSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<FrameSlot>(window, control);
}

}  // namespace desktop
