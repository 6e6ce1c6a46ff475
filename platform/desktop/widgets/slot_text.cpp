// Text boxes: the model's text in an entry, and the user's typing back to the model.
#include <memory>
#include <string>
#include <vector>

#include "guard.h"
#include "widgets/slot_kinds.h"

namespace desktop {

namespace {

// An entry boxed in the slot that shows the model's text and passes each change the user makes
// back to the model.
class TextBoxSlot final : public Slot {
 public:
  TextBoxSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* entry = gtk_entry_new();
    Boxed(entry);
    ForwardPointer(entry);
    // Connect passes this slot as the handler's data, which OnChanged turns back into the slot.
    Connect(entry, "changed", G_CALLBACK(OnChanged));
  }
  std::vector<GtkWidget*> FocusTargets() const override { return {Inner()}; }

 protected:
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    GtkEntry* entry = GTK_ENTRY(Inner());
    switch (what) {
      case runtime::Property::Caption:
        // Setting the same text again is skipped, and updating_ is raised around a real set,
        // because the entry reports its own set as a change and OnChanged would otherwise send the
        // model's text back as a user edit.
        if (control.Text() != gtk_entry_get_text(entry)) {
          updating_ = true;
          gtk_entry_set_text(entry, control.Text().c_str());
          updating_ = false;
        }
        break;
      case runtime::Property::ForeColor:
      case runtime::Property::BackColor:
        // One sheet holds both colours and the font, so a change of either colour rebuilds all of
        // it.
        ApplyStyle(Inner(), "entry { min-height: 0; padding: 0 2px; color: " +
                                CssColor(control.ForeColor()) + ";" +
                                BackgroundCss(control.BackColor()) + " " + FontCss() + " }");
        break;
      default:
        break;
    }
  }

 private:
  static void OnChanged(GtkEditable* editable, gpointer data) {
    Guarded("typing into a text box", [&] {
      auto* self = Self<TextBoxSlot>(data);
      // A model that is not a TextBox gets no edits.
      auto* box = dynamic_cast<runtime::TextBox*>(self->Model());
      if (self->updating_ || box == nullptr) return;
      box->UserEdit(gtk_entry_get_text(GTK_ENTRY(editable)));
    });
  }
};

}  // namespace

std::unique_ptr<Slot> MakeTextBoxSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<TextBoxSlot>(window, control);
}

}  // namespace desktop
