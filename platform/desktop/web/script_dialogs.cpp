// Script dialogs as GTK dialogs that do not hold up the window: the page waits for its answer,
// the client does not.
#include "web/script_dialogs.h"

#include <cstdio>
#include <utility>

#include "guard.h"
#include "report/report.h"
#include "web/web_policy.h"

namespace desktop {

ScriptDialogs::ScriptDialogs(WebKitWebView* view, std::string name,
                             std::function<bool()> navigationPending, const MonotonicClock& clock)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      name_(std::move(name)),
      navigationPending_(std::move(navigationPending)),
      loop_(clock) {
  handlers_.emplace_back(view_, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  handlers_.emplace_back(view_, "load-changed", G_CALLBACK(OnLoadChanged), this);
}

ScriptDialogs::~ScriptDialogs() {
  Stop();
}

void ScriptDialogs::Stop() {
  if (stopped_) return;
  Dismiss();
  stopped_ = true;
  handlers_.clear();
  g_object_unref(view_);
}

void ScriptDialogs::Dismiss() {
  Close(false);
}

void ScriptDialogs::Close(bool accepted) {
  if (open_ == nullptr) return;
  WebKitScriptDialog* dialog = std::exchange(open_, nullptr);
  GtkWidget* widget = std::exchange(widget_, nullptr);
  GtkWidget* entry = std::exchange(entry_, nullptr);
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(dialog, accepted);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      if (accepted && entry != nullptr) {
        webkit_script_dialog_prompt_set_text(dialog, gtk_entry_get_text(GTK_ENTRY(entry)));
      }
      break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
      break;
  }
  webkit_script_dialog_close(dialog);
  webkit_script_dialog_unref(dialog);
  response_.Disconnect();
  gtk_widget_destroy(widget);
  loop_.Closed();
}

gboolean ScriptDialogs::OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data) {
  return Guarded("a page's dialog", [&]() -> gboolean {
    auto* self = static_cast<ScriptDialogs*>(data);
    if (webkit_script_dialog_get_dialog_type(dialog) ==
        WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
      // A page is never kept by asking whether to leave it.
      webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
      return TRUE;
    }
    // Returning without keeping the dialog answers it: "no", and no text.
    self->Show(dialog);
    return TRUE;
  });
}

void ScriptDialogs::Show(WebKitScriptDialog* dialog) {
  if (stopped_ || open_ != nullptr || loop_.Silenced() || navigationPending_()) return;
  if (!loop_.MayShow()) {
    report::Info("the page of " + name_ + " shows dialogs in a loop; it shows no more");
    return;
  }
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  const bool question = type != WEBKIT_SCRIPT_DIALOG_ALERT;
  // Only the chat site's frames come this far (WebPolicy): titled with the origin that asks.
  const std::optional<DialogText> asked =
      UntagDialog(webkit_script_dialog_get_message(dialog), WebPolicy::DialogToken());
  if (!asked) return;
  // Not modal: the window and its menu stay usable while the page waits.
  GtkWidget* widget = gtk_message_dialog_new(
      WebPolicy::WindowOfView(view_), GTK_DIALOG_DESTROY_WITH_PARENT,
      question ? GTK_MESSAGE_QUESTION : GTK_MESSAGE_INFO,
      question ? GTK_BUTTONS_OK_CANCEL : GTK_BUTTONS_OK, "%s", asked->message.c_str());
  gtk_window_set_title(GTK_WINDOW(widget), asked->origin.c_str());
  gtk_dialog_set_default_response(GTK_DIALOG(widget), GTK_RESPONSE_OK);
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    entry_ = gtk_entry_new();
    const gchar* text = webkit_script_dialog_prompt_get_default_text(dialog);
    gtk_entry_set_text(GTK_ENTRY(entry_), text != nullptr ? text : "");
    gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
    gtk_container_add(
        GTK_CONTAINER(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(widget))), entry_);
    gtk_widget_show(entry_);
  }
  response_ = SignalConnection(widget, "response", G_CALLBACK(OnResponse), this);
  open_ = webkit_script_dialog_ref(dialog);
  widget_ = widget;
  gtk_widget_show(widget);
}

void ScriptDialogs::OnResponse(GtkDialog*, gint response, gpointer data) {
  Guarded("a page's dialog answered",
          [&] { static_cast<ScriptDialogs*>(data)->Close(response == GTK_RESPONSE_OK); });
}

void ScriptDialogs::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  Guarded("a page's dialogs on a new page", [&] {
    auto* self = static_cast<ScriptDialogs*>(data);
    if (event != WEBKIT_LOAD_COMMITTED) return;
    // A new page: the old one's dialog has no one waiting for it, and the new one starts afresh.
    self->Dismiss();
    self->loop_.Reset();
  });
}

}  // namespace desktop
