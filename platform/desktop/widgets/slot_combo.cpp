// Combo boxes: the model's list, text and selection in a combo box or an edit field above a list,
// and the user's typing and choices back to the model.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "guard.h"
#include "widgets/slot_kinds.h"

namespace desktop {

namespace {

// The button inside a combo box, which holds the focus for it.
GtkWidget* ButtonIn(GtkWidget* widget) {
  if (GTK_IS_TOGGLE_BUTTON(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkWidget* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto** button = static_cast<GtkWidget**>(data);
        if (*button == nullptr) *button = ButtonIn(child);
      },
      &found);
  return found;
}

// A drop-down list (choose only), a drop-down combo (choose or type), or a simple combo: an edit
// field above a list that is always open.
class ComboSlot final : public Slot {
 public:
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
      button_ = ButtonIn(box);
      Connect(box, "changed", G_CALLBACK(OnComboChanged));
      if (style_ == runtime::ComboStyle::DropDownCombo) {
        entry_ = gtk_bin_get_child(GTK_BIN(box));
        Connect(entry_, "changed", G_CALLBACK(OnEntryChanged));
      }
    }
  }

  // The edit field of a simple combo has the combo's name, its list says that it is the list.
  void DescribeInner() override {
    Slot::DescribeInner();
    if (list_ == nullptr) return;
    Name(entry_, Row().accessibleName);
    Name(list_, Row().accessibleName + " list");
  }

  // The edit field, then the always-open list; the edit field of a drop-down combo; the button of
  // a drop-down list.
  std::vector<GtkWidget*> FocusTargets() const override {
    if (list_ != nullptr) return {entry_, list_};
    if (entry_ != nullptr) return {entry_};
    if (button_ != nullptr) return {button_};
    return {};
  }

 protected:
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    auto& combo = static_cast<runtime::ComboBox&>(control);
    updating_ = true;
    switch (what) {
      case runtime::Property::Caption:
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
  static constexpr int kEditHeight = 20;

  void BuildSimple(runtime::ComboBox& combo) {
    int width = Rect().width;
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
    g_object_unref(store_);
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(list_), FALSE);
    // The selection is the model's choice and nothing else: the user's clicks and keys choose
    // through the model, which then selects; GTK's own moves of the cursor select nothing.
    gtk_tree_selection_set_select_function(gtk_tree_view_get_selection(GTK_TREE_VIEW(list_)),
                                           OnSelecting, this, nullptr);
    gtk_tree_view_set_enable_search(GTK_TREE_VIEW(list_), FALSE);
    // Rows as tall as their text, as a list box draws them: the whole list fits the control.
    GtkCellRenderer* text = gtk_cell_renderer_text_new();
    g_object_set(text, "ypad", 0, nullptr);
    gtk_tree_view_append_column(GTK_TREE_VIEW(list_), gtk_tree_view_column_new_with_attributes(
                                                          "", text, "text", 0, nullptr));
    GtkWidget* scroller = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER,
                                   GTK_POLICY_AUTOMATIC);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scroller), GTK_SHADOW_NONE);
    gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scroller), FALSE);
    gtk_scrolled_window_set_min_content_height(GTK_SCROLLED_WINDOW(scroller), 0);
    gtk_container_add(GTK_CONTAINER(scroller), list_);
    CanvasPut(panel, entry_, {0, 0, width, editHeight}, false);
    CanvasPut(panel, scroller, {0, editHeight, width, Rect().height - editHeight}, false);
    gtk_widget_show_all(scroller);
    gtk_widget_show(entry_);
    Boxed(panel);
    Connect(list_, "button-press-event", G_CALLBACK(OnListPress));
    Connect(list_, "key-press-event", G_CALLBACK(OnListKey));
    Connect(entry_, "changed", G_CALLBACK(OnEntryChanged));
    Connect(entry_, "key-press-event", G_CALLBACK(OnEntryKey));
  }

  void Restyle(runtime::Control& control) {
    // The focus shows as a dotted line in the control's own colour, on its own background.
    std::string look =
        "color: " + CssColor(control.ForeColor()) + ";" + BackgroundCss(control.BackColor()) + " " +
        FontCss() + " outline-color: " + CssColor(control.ForeColor()) + "; outline-style: dotted;";
    std::string css = "combobox, combobox * { " + look +
                      " }\n"
                      "combobox button { min-height: 0; padding: 0 2px; }\n"
                      "entry { min-height: 0; padding: 0 2px; " +
                      look + " }\ntreeview, treeview * { " + look +
                      " }\ntreeview { -GtkTreeView-vertical-separator: 0; }"
                      // The chosen entry shows in the desktop's highlight colours.
                      "\ntreeview:selected { color: " +
                      CssColor(kHighlightText) + "; background-color: " + CssColor(kHighlight) +
                      "; }"
                      "\nscrollbar slider { min-height: 16px; min-width: 6px; }";
    ApplyStyle(Inner(), css);
  }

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

  void UserSelect(int index) {
    auto* combo = dynamic_cast<runtime::ComboBox*>(Model());
    if (updating_ || combo == nullptr || index < 0 || index == combo->ListIndex()) return;
    combo->UserSelect(index);
  }

  // The user chose an entry of the always-open list: the entry that is selected already too.
  void Choose(int index) {
    auto* combo = dynamic_cast<runtime::ComboBox*>(Model());
    if (combo == nullptr || index < 0 || index >= static_cast<int>(combo->Items().size())) return;
    combo->UserSelect(index);
  }

  int CursorRow() const {
    GtkTreePath* path = nullptr;
    gtk_tree_view_get_cursor(GTK_TREE_VIEW(list_), &path, nullptr);
    if (path == nullptr) return -1;
    int row = gtk_tree_path_get_indices(path)[0];
    gtk_tree_path_free(path);
    return row;
  }

  static gboolean OnSelecting(GtkTreeSelection*, GtkTreeModel*, GtkTreePath*, gboolean,
                              gpointer data) {
    return Self<ComboSlot>(data)->updating_ ? TRUE : FALSE;
  }

  // A press of the left button on an entry chooses it; the cursor goes there.
  static gboolean OnListPress(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    return Guarded("a click in a list", [&]() -> gboolean {
      auto* self = Self<ComboSlot>(data);
      auto* tree = GTK_TREE_VIEW(widget);
      if (event->type != GDK_BUTTON_PRESS || event->button != 1 ||
          event->window != gtk_tree_view_get_bin_window(tree)) {
        return FALSE;
      }
      GtkTreePath* path = nullptr;
      if (!gtk_tree_view_get_path_at_pos(tree, static_cast<int>(event->x),
                                         static_cast<int>(event->y), &path, nullptr, nullptr,
                                         nullptr)) {
        return FALSE;
      }
      int row = gtk_tree_path_get_indices(path)[0];
      gtk_tree_view_set_cursor(tree, path, nullptr, FALSE);
      gtk_tree_path_free(path);
      if (gtk_widget_get_can_focus(widget)) gtk_widget_grab_focus(widget);
      self->Choose(row);
      return TRUE;
    });
  }

  // In the list, the arrow keys choose as they do in the edit field; Enter and Space choose the
  // entry at the cursor, where the other keys that move it leave it.
  static gboolean OnListKey(GtkWidget*, GdkEventKey* event, gpointer data) {
    return Guarded("a key in a list", [&]() -> gboolean {
      auto* self = Self<ComboSlot>(data);
      if (self->Step(event)) return TRUE;
      if (!IsActivateKey(event->keyval)) return FALSE;
      self->Choose(self->CursorRow());
      return TRUE;
    });
  }

  static void OnComboChanged(GtkComboBox* box, gpointer data) {
    Guarded("a combo box selection",
            [&] { Self<ComboSlot>(data)->UserSelect(gtk_combo_box_get_active(box)); });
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
    return Guarded("a key in a combo box",
                   [&]() -> gboolean { return Self<ComboSlot>(data)->Step(event); });
  }

  // An arrow key chooses the entry next to the chosen one (the first when none is), and the
  // list's cursor follows; false for any other key.
  bool Step(const GdkEventKey* event) {
    auto* combo = dynamic_cast<runtime::ComboBox*>(Model());
    if (combo == nullptr) return false;
    int step = 0;
    if (event->keyval == GDK_KEY_Down || event->keyval == GDK_KEY_KP_Down) step = 1;
    if (event->keyval == GDK_KEY_Up || event->keyval == GDK_KEY_KP_Up) step = -1;
    if (step == 0) return false;
    int count = static_cast<int>(combo->Items().size());
    if (count == 0) return true;
    int row = std::clamp(SelectedRow() + step, 0, count - 1);
    if (row != SelectedRow()) {
      GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
      gtk_tree_view_set_cursor(GTK_TREE_VIEW(list_), path, nullptr, FALSE);
      gtk_tree_path_free(path);
      Choose(row);
    }
    return true;
  }

  runtime::ComboStyle style_;
  GtkWidget* button_ = nullptr;  // the button that opens the list (drop-down list)
  GtkWidget* entry_ = nullptr;   // the edit field (simple and drop-down combo)
  GtkWidget* list_ = nullptr;    // the always-open list (simple combo)
  GtkListStore* store_ = nullptr;
};

}  // namespace

std::unique_ptr<Slot> MakeComboSlot(DesktopWindow& window, runtime::ComboBox& combo) {
  return std::make_unique<ComboSlot>(window, combo);
}

}  // namespace desktop
