// Command buttons: a caption with its access key, and the user's clicks to the model.
#include <memory>
#include <string>
#include <vector>

#include "guard.h"
#include "widgets/slot_kinds.h"

namespace desktop {

namespace {

class ButtonSlot final : public Slot {
 public:
  ButtonSlot(DesktopWindow& window, runtime::Control& control) : Slot(window, control) {
    GtkWidget* button = gtk_button_new();
    // A label of our own, kept for the button's life, so that its style sheet stays with it.
    label_ = gtk_label_new(nullptr);
    gtk_container_add(GTK_CONTAINER(button), label_);
    gtk_label_set_mnemonic_widget(GTK_LABEL(label_), button);
    gtk_widget_show(label_);
    Boxed(button);
    ForwardPointer(button);
    Connect(button, "clicked", G_CALLBACK(OnClicked));
  }
  bool Clickable() const override { return true; }
  std::vector<GtkWidget*> FocusTargets() const override { return {Inner()}; }

 protected:
  void Update(runtime::Property what, runtime::Control& control) override {
    Slot::Update(what, control);
    switch (what) {
      case runtime::Property::Caption:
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
  void DescribeInner() override {}  // the button's own label names it

 private:
  static void OnClicked(GtkButton*, gpointer data) {
    Guarded("a button click", [&] { Self<ButtonSlot>(data)->RaiseClick(); });
  }

  GtkWidget* label_ = nullptr;
};

}  // namespace

std::unique_ptr<Slot> MakeButtonSlot(DesktopWindow& window, runtime::Control& control) {
  return std::make_unique<ButtonSlot>(window, control);
}

}  // namespace desktop
