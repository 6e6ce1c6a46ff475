// The widgets of each kind of control, how model changes reach them and how the user's pointer,
// clicks, typing and selections reach the model.
#include "control_slots.h"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>

#include "face_services.h"
#include "guard.h"
#include "window.h"
#include "runtime/address.h"

namespace desktop {

namespace {

// GDK numbers the buttons 1 left, 2 middle and 3 right. Any other button, such as a side button
// numbered 8, gives 0, and RaisePointer then raises nothing for it.
int ButtonCode(guint button) {
  switch (button) {
    case 1:
      return runtime::kLeftButton;
    case 2:
      return runtime::kMiddleButton;
    case 3:
      return runtime::kRightButton;
    default:
      return 0;
  }
}

// Only Shift, Control and Alt (GDK's Mod1) are carried into the runtime's shift mask. Every other
// modifier in the state is dropped.
int ShiftCode(guint state) {
  return ((state & GDK_SHIFT_MASK) != 0 ? runtime::kShiftMask : 0) |
         ((state & GDK_CONTROL_MASK) != 0 ? runtime::kCtrlMask : 0) |
         ((state & GDK_MOD1_MASK) != 0 ? runtime::kAltMask : 0);
}

// Gives the buttons held during a motion as a runtime button mask. In GDK's masks, BUTTON3 is the
// right button and BUTTON2 the middle one, so the two are swapped relative to their numbers.
int HeldButtons(guint state) {
  return ((state & GDK_BUTTON1_MASK) != 0 ? runtime::kLeftButton : 0) |
         ((state & GDK_BUTTON3_MASK) != 0 ? runtime::kRightButton : 0) |
         ((state & GDK_BUTTON2_MASK) != 0 ? runtime::kMiddleButton : 0);
}

// Where a point on the screen lies in a widget.
void ScreenToWidget(GtkWidget* widget, double xRoot, double yRoot, double& x, double& y) {
  // The origin stays 0,0 while the widget has no GdkWindow yet.
  int ox = 0;
  int oy = 0;
  if (GdkWindow* window = gtk_widget_get_window(widget); window != nullptr) {
    gdk_window_get_origin(window, &ox, &oy);
  }
  // A widget without a GdkWindow of its own draws inside its parent's, so its allocation offset is
  // added. Example: parent window at screen 100,200 and allocation at 10,5, so a point at screen
  // 130,215 lies at 20,10.
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    ox += allocation.x;
    oy += allocation.y;
  }
  x = xRoot - ox;
  y = yRoot - oy;
}

// The 0.5 offsets put the 1-pixel line on pixel centres. A width-1 by height-1 rectangle then
// covers exactly the outermost row and column of pixels.
void StrokeBorder(cairo_t* cr, int width, int height, runtime::Color color) {
  SetSourceColor(cr, color);
  cairo_set_line_width(cr, 1.0);
  cairo_rectangle(cr, 0.5, 0.5, width - 1.0, height - 1.0);
  cairo_stroke(cr);
}

// Signal handlers recover their slot from the user data, which Connect always sets to the slot
// itself.
template <class T>
T* Self(gpointer data) {
  return static_cast<T*>(data);
}

// ---------------------------------------------------------------------------------------------

class FrameSlot final : public Slot {
 public:
  // The frame draws itself on a canvas through its SurfaceHost's painter. The canvas is both its
  // outer and inner widget, and ChildCanvas returns it.
  FrameSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* canvas = CanvasNew(Rect().width, Rect().height);
    host_ = std::make_unique<SurfaceHost>(window, canvas, this,
                                          [this](cairo_t* cr, int w, int h) { Paint(cr, w, h); });
    CanvasSetHost(canvas, host_.get());
    SetWidgets(canvas, canvas);
  }
  GtkWidget* ChildCanvas() const override { return Inner(); }

 protected:
  // Every change, whatever `what` is, rereads caption, colours and font and redraws. An unset back
  // colour falls back to kSystemFace.
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    caption_ = control.Caption();
    fore_ = control.ForeColor();
    back_ = control.BackColor().value_or(kSystemFace);
    font_ = control.TextFont();
    gtk_widget_queue_draw(Inner());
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
    // With no caption, textHeight stays 0 and the border starts at the very top.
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
      // This is integer division: a caption 15 pixels high gives top 7, so the border's top line
      // runs through the caption's middle.
      double top = textHeight / 2;
      SetSourceColor(cr, kBorderLine);
      cairo_set_line_width(cr, 1.0);
      // A dark line and then a white one shifted by one pixel give the border its etched look.
      cairo_rectangle(cr, 0.5, top + 0.5, width - 2.0, height - top - 2.0);
      cairo_stroke(cr);
      SetSourceColor(cr, runtime::colors::kWhite);
      cairo_rectangle(cr, 1.5, top + 1.5, width - 2.0, height - top - 2.0);
      cairo_stroke(cr);
    }
    if (layout != nullptr) {
      constexpr int kCaptionLeft = 8;
      SetSourceColor(cr, back_);
      // The caption's background box reaches two pixels beyond the text on each side. It blanks
      // out the border where the caption crosses it.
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

// ---------------------------------------------------------------------------------------------

class LabelSlot final : public Slot {
 public:
  // Labels wrap at word boundaries and keep their text at the top. The row's alignment sets both
  // where the text sits and how wrapped lines are justified.
  LabelSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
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
  }

  // The label has no background of its own. Its canvas calls this through SurfaceHost::PaintUnder
  // to fill the back colour, only when one is set, and to stroke the border beneath it.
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
        // One pixel of padding keeps the text off the border line that PaintUnder strokes.
        std::string padding = Row().border ? "1px" : "0";
        ApplyStyle(Inner(), "label { color: " + CssColor(control.ForeColor()) + "; " + FontCss() +
                                " padding: " + padding + "; margin: 0; }");
        // The background is painted by the parent canvas, so the parent must redraw for a new back
        // colour to show.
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
class ImageSlot final : public Slot {
 public:
  // The image widget takes its own reference to the pixbuf, so the load's reference is dropped
  // here. Without a picture the image widget stays empty.
  ImageSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GdkPixbuf* picture = LoadPicture(window.Face().appPath);
    GtkWidget* image = picture != nullptr ? gtk_image_new_from_pixbuf(picture) : gtk_image_new();
    if (picture != nullptr) g_object_unref(picture);
    SetWidgets(image, image);
  }

 private:
  // A picture exactly the control's size, so that the image widget shows it as it stands.
  GdkPixbuf* LoadPicture(const std::string& folder) const {
    // Returns no picture when none is named or the control has no area.
    if (Row().picture.empty() || Rect().width <= 0 || Rect().height <= 0) return nullptr;
    std::string path = folder + "/" + Row().picture;
    GError* error = nullptr;
    GdkPixbuf* source = gdk_pixbuf_new_from_file(path.c_str(), &error);
    if (source == nullptr) {
      // A failed load is only reported on stderr, and the image is left empty.
      std::fprintf(stderr, "velvetden: picture %s not shown: %s\n", path.c_str(), error->message);
      g_error_free(error);
      return nullptr;
    }
    GdkPixbuf* result = nullptr;
    // Stretching scales to the control's width and height and does not keep the aspect ratio.
    if (Row().stretch) {
      result = gdk_pixbuf_scale_simple(source, Rect().width, Rect().height, GDK_INTERP_BILINEAR);
    } else {
      // Otherwise the picture goes into a control-sized RGBA pixbuf cleared to all zero, which is
      // fully transparent.
      result = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, Rect().width, Rect().height);
      if (result != nullptr) {
        gdk_pixbuf_fill(result, 0);
        // Example: a 300×200 picture in a 100×150 control copies its top-left 100×150. A 50×50
        // picture fills only the top-left 50×50, and the rest stays transparent.
        int w = std::min(Rect().width, gdk_pixbuf_get_width(source));
        int h = std::min(Rect().height, gdk_pixbuf_get_height(source));
        gdk_pixbuf_scale(source, result, 0, 0, w, h, 0, 0, 1.0, 1.0, GDK_INTERP_NEAREST);
      }
    }
    g_object_unref(source);
    return result;
  }
};

// ---------------------------------------------------------------------------------------------

class TextBoxSlot final : public Slot {
 public:
  // The entry sits in a box canvas. Pointer releases and motions go to the runtime, and every text
  // change is reported as a user edit.
  TextBoxSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* entry = gtk_entry_new();
    Boxed(entry);
    ForwardPointer(entry);
    Connect(entry, "changed", G_CALLBACK(OnChanged));
  }

 protected:
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    GtkEntry* entry = GTK_ENTRY(Inner());
    switch (what) {
      case runtime::Property::Enabled:
        // Slot::Update has already set the sensitivity; a disabled box additionally cannot take
        // the focus.
        gtk_widget_set_can_focus(Inner(), control.Enabled());
        break;
      case runtime::Property::Caption:
        // The text is written only when it differs. updating_ makes OnChanged ignore the "changed"
        // signal this write emits, so a change from the model is not reported back as typing.
        if (control.Text() != gtk_entry_get_text(entry)) {
          updating_ = true;
          gtk_entry_set_text(entry, control.Text().c_str());
          updating_ = false;
        }
        break;
      case runtime::Property::ForeColor:
      case runtime::Property::BackColor:
        // Zero minimum height and little padding let the entry fit a low control rectangle.
        ApplyStyle(Inner(), "entry { min-height: 0; padding: 0 2px; color: " +
                                CssColor(control.ForeColor()) + ";" +
                                BackgroundCss(control.BackColor()) + " " + FontCss() + " }");
        break;
      default:
        break;
    }
  }

 private:
  // Nothing is reported while updating_ is set or when the slot's model is not a text box.
  static void OnChanged(GtkEditable* editable, gpointer data) {
    Guarded("typing into a text box", [&] {
      auto* self = Self<TextBoxSlot>(data);
      auto* box = dynamic_cast<runtime::TextBox*>(self->Model());
      if (self->updating_ || box == nullptr) return;
      box->UserEdit(gtk_entry_get_text(GTK_ENTRY(editable)));
    });
  }
};

// ---------------------------------------------------------------------------------------------

class ButtonSlot final : public Slot {
 public:
  // The button sits in a box canvas and forwards pointer events. GTK's "clicked", from mouse or
  // keyboard, raises the runtime Click.
  ButtonSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* button = gtk_button_new();
    // A label of our own, kept for the button's life, so that its style sheet stays with it.
    label_ = gtk_label_new(nullptr);
    gtk_container_add(GTK_CONTAINER(button), label_);
    // Makes the label's underlined key activate the button.
    gtk_label_set_mnemonic_widget(GTK_LABEL(label_), button);
    gtk_widget_show(label_);
    Boxed(button);
    ForwardPointer(button);
    Connect(button, "clicked", G_CALLBACK(OnClicked));
  }

 protected:
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    switch (what) {
      case runtime::Property::Caption:
        // Mnemonic turns the runtime's & markers into GTK's underscores.
        gtk_label_set_text_with_mnemonic(GTK_LABEL(label_), Mnemonic(control.Caption()).c_str());
        break;
      case runtime::Property::ForeColor:
      case runtime::Property::BackColor: {
        // Buttons as low as 17 pixels: no padding, no minimum height.
        std::string color = Row().foreColor ? " color: " + CssColor(control.ForeColor()) + ";" : "";
        ApplyStyle(Inner(), "button { padding: 0 2px; margin: 0; min-height: 0; min-width: 0;" +
                                color + BackgroundCss(control.BackColor()) + " " + FontCss() +
                                " }\nbutton label { padding: 0; margin: 0; min-height: 0; }");
        break;
      }
      default:
        break;
    }
  }

 private:
  static void OnClicked(GtkButton*, gpointer data) {
    Guarded("a button click", [&] { Self<ButtonSlot>(data)->RaiseClick(); });
  }

  GtkWidget* label_ = nullptr;
};

// ---------------------------------------------------------------------------------------------

// A drop-down list (choose only), a drop-down combo (choose or type), or a simple combo: an edit
// field above a list that is always open.
class ComboSlot final : public Slot {
 public:
  // The simple style is built by hand as an entry over a list. The other two styles use
  // GtkComboBoxText, and only the drop-down combo has an entry.
  ComboSlot(DesktopWindow& window, runtime::ComboBox& combo)
      : Slot(window, combo), style_(combo.Spec().comboStyle) {
    if (style_ == runtime::ComboStyle::Simple) {
      BuildSimple(combo);
    } else {
      GtkWidget* box = style_ == runtime::ComboStyle::DropDownList
                           ? gtk_combo_box_text_new()
                           : gtk_combo_box_text_new_with_entry();
      for (const std::string& item : combo.Items()) {
        gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(box), item.c_str());
      }
      Boxed(box);
      Connect(box, "changed", G_CALLBACK(OnComboChanged));
      if (style_ == runtime::ComboStyle::DropDownCombo) {
        // The combo's inner entry is connected on its own, so typing reaches the model as text
        // rather than as a selection.
        entry_ = gtk_bin_get_child(GTK_BIN(box));
        Connect(entry_, "changed", G_CALLBACK(OnEntryChanged));
      }
    }
  }

 protected:
  // updating_ is held for the whole update. The "changed" signals that setting text or selection
  // emits are therefore not reported back as user actions.
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    auto& combo = static_cast<runtime::ComboBox&>(control);
    updating_ = true;
    switch (what) {
      case runtime::Property::Caption:
        // entry_ is null for a drop-down list, which has no text to set.
        if (entry_ != nullptr && combo.Text() != gtk_entry_get_text(GTK_ENTRY(entry_))) {
          gtk_entry_set_text(GTK_ENTRY(entry_), combo.Text().c_str());
        }
        break;
      case runtime::Property::ListIndex:
        Select(combo.ListIndex());
        break;
      case runtime::Property::ForeColor:
      case runtime::Property::BackColor:
        Restyle(control);
        break;
      default:
        break;
    }
    updating_ = false;
  }

 private:
  // Height of the simple combo's edit field, in pixels.
  static constexpr int kEditHeight = 20;

  void BuildSimple(runtime::ComboBox& combo) {
    int width = Rect().width;
    // Example: a control 120 high gets an edit field of 20 and a list of 100. A control 15 high
    // gets an edit of 15 and a list of 0.
    int editHeight = std::min(kEditHeight, Rect().height);
    GtkWidget* panel = CanvasNew(width, Rect().height);
    entry_ = gtk_entry_new();
    store_ = gtk_list_store_new(1, G_TYPE_STRING);
    for (const std::string& item : combo.Items()) {
      GtkTreeIter iter;
      gtk_list_store_append(store_, &iter);
      gtk_list_store_set(store_, &iter, 0, item.c_str(), -1);
    }
    list_ = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store_));
    // From here the tree view holds the store. store_ stays valid while the list exists, but the
    // slot does not own it.
    g_object_unref(store_);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list_), FALSE);
    // Rows as tall as their text, as a list box draws them: the whole list fits the control.
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    g_object_set(text, "ypad", 0, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list_),
                                gtk_tree_view_column_new_with_attributes("", text, "text", 0,
                                                                         nullptr));
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    // Never a horizontal scrollbar; a vertical one appears only when the rows overflow.
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_NONE);
    // Without overlay scrolling the scrollbar takes its own column instead of floating over the
    // rows.
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 0);
    gtk_container_add(GTK_CONTAINER(scroller), list_);
    CanvasPut(panel, entry_, {0, 0, width, editHeight}, false);
    CanvasPut(panel, scroller, {0, editHeight, width, Rect().height - editHeight}, false);
    gtk_widget_show_all(scroller);
    gtk_widget_show(entry_);
    Boxed(panel);
    Connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(list_)), "changed",
            G_CALLBACK(OnListSelection));
    Connect(entry_, "changed", G_CALLBACK(OnEntryChanged));
    // Arrow keys are handled only in the simple style, where the edit field has no drop-down of
    // its own.
    Connect(entry_, "key-press-event", G_CALLBACK(OnEntryKey));
  }

  // The same colour, background and font go to the combo, its button, its entry and the list.
  // Minimum heights and padding are removed so each part fits the control's rectangle.
  void Restyle(runtime::Control& control) {
    std::string look = "color: " + CssColor(control.ForeColor()) + ";" +
                       BackgroundCss(control.BackColor()) + " " + FontCss();
    std::string css = "combobox, combobox * { " + look +
                      " }\n"
                      "combobox button { min-height: 0; padding: 0 2px; }\n"
                      "entry { min-height: 0; padding: 0 2px; " +
                      look + " }\ntreeview, treeview * { " + look +
                      " }\ntreeview { -GtkTreeView-vertical-separator: 0; }"
                      "\nscrollbar slider { min-height: 16px; min-width: 6px; }";
    ApplyStyle(Inner(), css);
  }

  // In the simple style, a negative index clears the selection and any other row is selected and
  // scrolled into view. In the drop-down styles the index goes to the combo box as its active
  // item.
  void Select(int index) {
    if (list_ != nullptr) {
      GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list_));
      if (index < 0) {
        gtk_tree_selection_unselect_all(selection);
        return;
      }
      GtkTreePath* path = gtk_tree_path_new_from_indices(index, -1);
      gtk_tree_selection_select_path(selection, path);
      gtk_tree_view_scroll_to_cell(GTK_TREE_VIEW(list_), path, nullptr, FALSE, 0, 0);
      gtk_tree_path_free(path);
    } else {
      gtk_combo_box_set_active(GTK_COMBO_BOX(Inner()), index);
    }
  }

  // Used only in the simple style, where list_ exists. Returns -1 when no row is selected.
  int SelectedRow() const {
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    GtkTreeSelection* selection = gtk_tree_view_get_selection(GTK_TREE_VIEW(list_));
    if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
    GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
    int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
  }

  // Only a real choice reaches the model. Nothing is raised during updating_, for -1 (a cleared
  // selection), or when the row is already the model's ListIndex.
  void UserSelect(int index) {
    auto* combo = dynamic_cast<runtime::ComboBox*>(Model());
    if (updating_ || combo == nullptr || index < 0 || index == combo->ListIndex()) return;
    combo->UserSelect(index);
  }

  static void OnComboChanged(GtkComboBox* box, gpointer data) {
    Guarded("a combo box selection",
            [&] { Self<ComboSlot>(data)->UserSelect(gtk_combo_box_get_active(box)); });
  }

  // A selection in the simple combo's list reaches the model through UserSelect.
  static void OnListSelection(GtkTreeSelection*, gpointer data) {
    Guarded("a list selection", [&] {
      auto* self = Self<ComboSlot>(data);
      self->UserSelect(self->SelectedRow());
    });
  }

  // Typing changes the text and nothing else.
  static void OnEntryChanged(GtkEditable* editable, gpointer data) {
    Guarded("typing into a combo box", [&] {
      auto* self = Self<ComboSlot>(data);
      auto* combo = dynamic_cast<runtime::ComboBox*>(self->Model());
      if (self->updating_ || combo == nullptr) return;
      combo->UserEdit(gtk_entry_get_text(GTK_ENTRY(editable)));
    });
  }

  // The arrow keys in the edit field walk the list.
  static gboolean OnEntryKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    return Guarded("a key in a combo box", [&]() -> gboolean {
      auto* self = Self<ComboSlot>(data);
      auto* combo = dynamic_cast<runtime::ComboBox*>(self->Model());
      if (combo == nullptr) return FALSE;
      int step = 0;
      if (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down) step = 1;
      if (event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up) step = -1;
      if (step == 0) return FALSE;
      int count = static_cast<int>(combo->Items().size());
      int row = std::clamp(self->SelectedRow() + step, 0, count - 1);
      // Select runs outside updating_, so the list's "changed" signal carries the new row to
      // UserSelect.
      if (count > 0) self->Select(row);
      return TRUE;
    });
  }

  runtime::ComboStyle style_;
  GtkWidget* entry_ = nullptr;  // the edit field (simple and drop-down combo)
  GtkWidget* list_ = nullptr;   // the always-open list (simple combo)
  GtkListStore* store_ = nullptr;
};

// ---------------------------------------------------------------------------------------------

class ProgressSlot final : public Slot {
 public:
  // Trough and bar are two pixels lower than the control and at least one pixel high: a control 17
  // high gets 15 pixels.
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
    // Beyond visibility and enabling, only Value changes the bar.
    if (what != runtime::Property::Value) return;
    auto& bar = static_cast<runtime::ProgressBar&>(control);
    // Example: Min 0, Max 200, Value 50 gives 0.25. A value outside the range shows as an empty or
    // full bar.
    double fraction = (bar.Value() - bar.Min()) / (bar.Max() - bar.Min());
    gtk_progress_bar_set_fraction(GTK_PROGRESS_BAR(Inner()), std::clamp(fraction, 0.0, 1.0));
  }
};

// ---------------------------------------------------------------------------------------------

class WebSlot final : public Slot {
 public:
  // The web view comes from the face's web service and sits in a box canvas. The end of its web
  // process is only logged.
  WebSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* view = window.Face().web.NewView();
    Boxed(view);
    Connect(view, "web-process-terminated", G_CALLBACK(OnTerminated));
  }

  void Navigate(const std::string& address) {
    // Once the widgets are gone, navigation is dropped and LocationURL returns an empty string.
    if (WidgetsGone()) return;
    // ToEngineAddress turns the runtime's address into the URI the engine loads.
    std::string uri = runtime::ToEngineAddress(address);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(Inner()), uri.c_str());
  }

  std::string LocationURL() const {
    if (WidgetsGone()) return "";
    const gchar* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(Inner()));
    return uri != nullptr ? uri : "";
  }

 private:
  // Logs the control's name, whether the process crashed, and the page it was showing.
  static void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer data) {
    Guarded("a web process end", [&] {
      const gchar* uri = webkit_web_view_get_uri(view);
      std::fprintf(stderr, "velvetden: the web process of %s ended (%s) while showing %s\n",
                   Self<WebSlot>(data)->Row().name.c_str(),
                   reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory",
                   uri != nullptr ? uri : "nothing");
    });
  }
};

// ---------------------------------------------------------------------------------------------

class SlotPeer final : public runtime::ControlPeer {
 public:
  // The runtime's handle on a slot: property changes go to Slot::Changed, and destroying the peer
  // detaches the slot.
  explicit SlotPeer(Slot& slot) : slot_(slot) {}
  ~SlotPeer() override { slot_.Detach(); }
  void Changed(runtime::Property what) override { slot_.Changed(what); }

 private:
  Slot& slot_;
};

// Like SlotPeer, and also passes navigation and location queries to the web slot.
class WebPeer final : public runtime::WebViewPeer {
 public:
  explicit WebPeer(WebSlot& slot) : slot_(slot) {}
  ~WebPeer() override { slot_.Detach(); }
  void Changed(runtime::Property what) override { slot_.Changed(what); }
  void Navigate(const std::string& address) override { slot_.Navigate(address); }
  std::string LocationURL() override { return slot_.LocationURL(); }

 private:
  WebSlot& slot_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

Slot::Slot(DesktopWindow& window, runtime::Control& control)
    : window_(window),
      control_(&control),
      key_(&control),
      row_(control.Spec()),
      rect_(Pixels(control.Spec().rect)) {}

// Removes the slot's signal handlers, so no widget callback reaches a freed slot.
Slot::~Slot() {
  Disconnect();
}

// True only for labels and images, the two kinds whose widget is not wrapped in a box canvas.
bool Slot::OnSurface() const {
  return row_.kind == runtime::ControlKind::Label || row_.kind == runtime::ControlKind::Image;
}

// SurfaceHost::Pointer raises Click only on these kinds.
bool Slot::Clickable() const {
  return row_.kind == runtime::ControlKind::Label || row_.kind == runtime::ControlKind::Image ||
         row_.kind == runtime::ControlKind::CommandButton;
}

// Empty once the slot no longer has a control.
std::string Slot::FontCss() const {
  return control_ != nullptr ? CssFont(control_->TextFont()) : "";
}

// Ignored after Disconnect or once the control is gone.
void Slot::Changed(runtime::Property what) {
  if (gone_ || control_ == nullptr) return;
  Update(what, *control_);
}

// Pushes each listed property through Update once, bringing the widgets in line with the model.
// Each kind ignores the properties it has no use for.
void Slot::ApplyAll() {
  for (runtime::Property what :
       {runtime::Property::Caption, runtime::Property::ForeColor, runtime::Property::BackColor,
        runtime::Property::Value, runtime::Property::ListIndex, runtime::Property::Enabled,
        runtime::Property::Visible}) {
    Changed(what);
  }
}

// Handles visibility and enabling for every kind; subclasses call this first and then handle their
// own properties.
void Slot::Update(runtime::Property what, runtime::Control& control) {
  switch (what) {
    case runtime::Property::Visible: {
      // Hiding the outer widget hides its box along with it.
      gtk_widget_set_visible(outer_, control.Visible());
      GtkWidget* parent = gtk_widget_get_parent(outer_);
      if (parent != nullptr && IsCanvas(parent)) {
        // The parent canvas paints beneath its children, so it restacks and redraws when one is
        // shown or hidden.
        CanvasRestack(parent);
        gtk_widget_queue_draw(parent);
      }
      break;
    }
    case runtime::Property::Enabled:
      gtk_widget_set_sensitive(inner_, control.Enabled());
      break;
    default:
      break;
  }
}

// Each handler gets the slot as user data and is recorded, so that Disconnect can remove it.
void Slot::Connect(gpointer instance, const char* signal, GCallback handler) {
  gulong id = g_signal_connect_data(instance, signal, handler, this, nullptr, GConnectFlags{});
  connections_.emplace_back(instance, id);
}

// Runs once: gone_ makes later calls return at once. After it, Changed, RaisePointer and
// RaiseClick do nothing.
void Slot::Disconnect() {
  if (gone_) return;  // the widgets may be freed by now
  for (auto& [instance, id] : connections_) {
    if (g_signal_handler_is_connected(instance, id)) g_signal_handler_disconnect(instance, id);
  }
  connections_.clear();
  // Unhooks the outer canvas's host, so the canvas no longer paints through or routes pointer
  // events to this slot.
  if (outer_ != nullptr && IsCanvas(outer_)) CanvasSetHost(outer_, nullptr);
  gone_ = true;
}

// The control's widget fills a canvas of exactly its rectangle at 0,0. The box's host has no
// painter and this slot as owner.
void Slot::Boxed(GtkWidget* inner) {
  GtkWidget* box = CanvasNew(rect_.width, rect_.height);
  boxHost_ = std::make_unique<SurfaceHost>(window_, box, this, nullptr);
  CanvasSetHost(box, boxHost_.get());
  CanvasPut(box, inner, {0, 0, rect_.width, rect_.height}, false);
  gtk_widget_show(inner);
  SetWidgets(box, inner);
}

// Only button releases and motions are connected, while presses are enabled in the event mask as
// well.
void Slot::ForwardPointer(GtkWidget* widget) {
  gtk_widget_add_events(widget,
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  // The unary + turns the capture-less lambda into a plain function pointer for G_CALLBACK.
  auto handler = +[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
    return Guarded("a pointer event", [&]() -> gboolean {
      // Let the widget go on with the event, unless a handler took the window away.
      return Self<Slot>(data)->RaisePointer(event) ? FALSE : TRUE;
    });
  };
  Connect(widget, "button-release-event", G_CALLBACK(handler));
  Connect(widget, "motion-notify-event", G_CALLBACK(handler));
}

// Returns true when the widget may go on handling the event, and false when the slot or its window
// went away during the handler. Returns true at once for other event types, unknown buttons, or a
// control without that handler.
bool Slot::RaisePointer(const GdkEvent* event) {
  runtime::Control* control = control_;
  if (control == nullptr || gone_) return false;
  runtime::MouseArgs args;
  double xRoot = 0;
  double yRoot = 0;
  guint state = 0;
  if (event->type == GDK_BUTTON_RELEASE) {
    if (!control->MouseUp) return true;
    args.Button = ButtonCode(event->button.button);
    if (args.Button == 0) return true;
    xRoot = event->button.x_root;
    yRoot = event->button.y_root;
    state = event->button.state;
  } else if (event->type == GDK_MOTION_NOTIFY) {
    if (!control->MouseMove) return true;
    xRoot = event->motion.x_root;
    yRoot = event->motion.y_root;
    state = event->motion.state;
    args.Button = HeldButtons(state);
  } else {
    return true;
  }
  args.Shift = ShiftCode(state);
  double x = 0;
  double y = 0;
  // Coordinates are relative to the outer widget and are passed to the runtime converted by Twips.
  ScreenToWidget(outer_, xRoot, yRoot, x, y);
  args.X = Twips(x);
  args.Y = Twips(y);
  // The handler may close the window and free this slot. Afterwards only the local token is read
  // before any member is touched.
  LifeToken life = window_.Life();
  if (event->type == GDK_BUTTON_RELEASE) {
    control->RaiseMouseUp(args);
  } else {
    control->RaiseMouseMove(args);
  }
  if (!*life) return false;  // this slot is gone with its window
  // A null control_ here means the model was detached during the handler.
  return control_ != nullptr;
}

// Follows the same life-token pattern as RaisePointer.
bool Slot::RaiseClick() {
  runtime::Control* control = control_;
  if (control == nullptr || gone_) return false;
  if (!control->Click) return true;
  LifeToken life = window_.Life();
  control->RaiseClick();
  if (!*life) return false;
  return control_ != nullptr;
}

// ---------------------------------------------------------------------------------------------

SurfaceHost::SurfaceHost(DesktopWindow& window, GtkWidget* canvas, Slot* owner, Painter painter)
    : window_(window), canvas_(canvas), owner_(owner), painter_(std::move(painter)) {}

// The canvas's own drawing, such as a frame's; box hosts have no painter and draw nothing.
void SurfaceHost::PaintSurface(cairo_t* cr, int width, int height) {
  if (painter_) painter_(cr, width, height);
}

// Lets the slot of a child widget draw beneath it; a child that belongs to no slot gets nothing.
void SurfaceHost::PaintUnder(GtkWidget* child, cairo_t* cr, int width, int height) {
  if (Slot* slot = window_.SlotOfWidget(child); slot != nullptr) {
    slot->PaintUnder(cr, width, height);
  }
}

// Returns the slot of the surface child under the point, or else the host's owner. It can be null
// when the child belongs to no slot.
Slot* SurfaceHost::Target(double x, double y) const {
  if (GtkWidget* child = CanvasSurfaceChildAt(canvas_, x, y); child != nullptr) {
    return window_.SlotOfWidget(child);
  }
  return owner_;
}

// Remembers the shown cursor, so that Pointer sets it again only when it changes.
void SurfaceHost::ShowCursor(GdkWindow* window, bool crosshair) {
  if (window == nullptr) return;
  GdkCursor* cursor =
      gdk_cursor_new_from_name(gdk_window_get_display(window), crosshair ? "crosshair" : "default");
  gdk_window_set_cursor(window, cursor);
  if (cursor != nullptr) g_object_unref(cursor);
  crosshair_ = crosshair;
}

void SurfaceHost::Realized(GdkWindow* window) {
  // Every canvas sets its own cursor, so that none inherits a crosshair from the one below.
  ShowCursor(window, owner_ != nullptr && owner_->Crosshair());
}

// Press, release and motion on the canvas are routed to the slot under the pointer, and a press of
// the left button remembers its target.
void SurfaceHost::Pointer(const GdkEvent* event, double x, double y) {
  Slot* target = Target(x, y);
  bool crosshair = target != nullptr && target->Crosshair();
  if (crosshair != crosshair_) ShowCursor(gtk_widget_get_window(canvas_), crosshair);
  switch (event->type) {
    case GDK_BUTTON_PRESS:
      if (event->button.button == 1) pressed_ = target;
      break;
    case GDK_BUTTON_RELEASE: {
      // A click is a press and a release of the left button on the same control.
      bool left = event->button.button == 1;
      // Example: press on label A, drag to label B, release. B gets MouseUp but no Click.
      bool click = left && target != nullptr && pressed_ == target && target->Clickable();
      if (left) pressed_ = nullptr;
      if (target == nullptr) break;
      // MouseUp is raised before Click. If its handler removed the canvas, Click is skipped.
      if (!target->RaisePointer(event)) return;  // the handler took this canvas away
      if (click) target->RaiseClick();
      break;
    }
    case GDK_MOTION_NOTIFY:
      if (target != nullptr) target->RaisePointer(event);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Slot> MakeSlot(DesktopWindow& window, runtime::Control& control) {
  // Timers and menus have no widget and give nullptr, so callers must handle a missing slot.
  switch (control.Kind()) {
    case runtime::ControlKind::Frame:
      return std::make_unique<FrameSlot>(window, control);
    case runtime::ControlKind::Label:
      return std::make_unique<LabelSlot>(window, control);
    case runtime::ControlKind::TextBox:
      return std::make_unique<TextBoxSlot>(window, control);
    case runtime::ControlKind::ComboBox:
      // The cast relies on a control of kind ComboBox being a runtime::ComboBox.
      return std::make_unique<ComboSlot>(window, static_cast<runtime::ComboBox&>(control));
    case runtime::ControlKind::CommandButton:
      return std::make_unique<ButtonSlot>(window, control);
    case runtime::ControlKind::Image:
      return std::make_unique<ImageSlot>(window, control);
    case runtime::ControlKind::ProgressBar:
      return std::make_unique<ProgressSlot>(window, control);
    case runtime::ControlKind::WebBrowser:
      return std::make_unique<WebSlot>(window, control);
    case runtime::ControlKind::Timer:
    case runtime::ControlKind::Menu:
      return nullptr;
  }
  return nullptr;
}

// Web slots get a WebPeer so that the runtime can navigate them; every other slot gets a SlotPeer.
std::unique_ptr<runtime::ControlPeer> MakePeer(Slot& slot) {
  if (auto* web = dynamic_cast<WebSlot*>(&slot)) return std::make_unique<WebPeer>(*web);
  return std::make_unique<SlotPeer>(slot);
}

// Converts a runtime caption into GTK mnemonic text. A single & marks the mnemonic, && is a
// literal &, and a literal _ is doubled. Example: "&Save && Quit_" becomes "_Save & Quit__".
std::string Mnemonic(const std::string& caption) {
  std::string result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '_') {
      result += "__";
    } else if (c == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      result += '&';
      ++i;
    } else if (c == '&') {
      result += '_';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace desktop
