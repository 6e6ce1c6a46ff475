// The sign-in dialog: names the origin that asks and shows the server's text as the site's
// words, so that nobody takes it for the client's own question.
#include "web/sign_in.h"

#include <utility>

#include "guard.h"
#include "report/report.h"
#include "web/web_policy.h"

namespace desktop {

namespace {

// A refused request goes on without credentials, as a browser's cancelled sign-in does: the
// server's own answer (its 401 page) is shown and nothing is sent. Cancelling the request
// instead would fail the whole load, which for a page is the client's error page and its
// retries, and for a frame a load that never ends for the page.
void Refuse(WebKitAuthenticationRequest* request) {
  webkit_authentication_request_authenticate(request, nullptr);
}

std::string OriginOf(WebKitAuthenticationRequest* request) {
  WebKitSecurityOrigin* origin = webkit_authentication_request_get_security_origin(request);
  std::string result = WebPolicy::OriginText(origin);
  if (origin != nullptr) webkit_security_origin_unref(origin);
  return result;
}

GtkWidget* Field(GtkGrid* grid, int row, const char* label, const char* name) {
  GtkWidget* caption = gtk_label_new_with_mnemonic(label);
  gtk_widget_set_halign(caption, GTK_ALIGN_END);
  GtkWidget* entry = gtk_entry_new();
  gtk_widget_set_name(entry, name);
  gtk_widget_set_hexpand(entry, TRUE);
  gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
  gtk_label_set_mnemonic_widget(GTK_LABEL(caption), entry);
  gtk_grid_attach(grid, caption, 0, row, 1, 1);
  gtk_grid_attach(grid, entry, 1, row, 1, 1);
  return entry;
}

}  // namespace

SignIn::~SignIn() {
  Close(Answer::Refuse);
}

void SignIn::Ask(WebKitWebView* view, WebKitAuthenticationRequest* request) {
  const std::string origin = OriginOf(request);
  const std::string page = WebPolicy::ViewAddress(view);
  if (webkit_authentication_request_is_for_proxy(request) || siteOrigin_.empty() ||
      origin != siteOrigin_) {
    const std::string who = webkit_authentication_request_is_for_proxy(request)
                                ? "a proxy"
                                : (origin.empty() ? std::string("an unknown origin") : origin);
    report::Info(who + " asked " + page + " to sign in; refused");
    Refuse(request);
    return;
  }
  if (open_ != nullptr) {
    report::Info(page + " asked to sign in while a sign-in is open; refused");
    Refuse(request);
    return;
  }
  if (!runs_[view].MayAsk()) {
    report::Info(page + " asked to sign in once too often; refused");
    Refuse(request);
    return;
  }

  GtkWindow* parent = WebPolicy::WindowOfView(view);
  const std::string title = "Sign in to " + origin;
  GtkWidget* dialog = gtk_dialog_new_with_buttons(
      title.c_str(), parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      "_Cancel", GTK_RESPONSE_CANCEL, "_Sign In", GTK_RESPONSE_OK, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  GtkWidget* grid = gtk_grid_new();
  gtk_grid_set_row_spacing(GTK_GRID(grid), 6);
  gtk_grid_set_column_spacing(GTK_GRID(grid), 12);
  gtk_container_set_border_width(GTK_CONTAINER(grid), 12);
  // The server's realm is the site's text, never the client's: quoted, under the origin's name.
  const std::string asks = origin + " asks you to sign in.";
  GtkWidget* intro = gtk_label_new(asks.c_str());
  gtk_widget_set_halign(intro, GTK_ALIGN_START);
  gtk_grid_attach(GTK_GRID(grid), intro, 0, 0, 2, 1);
  const gchar* realm = webkit_authentication_request_get_realm(request);
  if (realm != nullptr && *realm != '\0') {
    const std::string says = "The site says: \u201c" + std::string(realm) + "\u201d";
    GtkWidget* words = gtk_label_new(says.c_str());
    gtk_label_set_line_wrap(GTK_LABEL(words), TRUE);
    gtk_label_set_max_width_chars(GTK_LABEL(words), 50);
    gtk_widget_set_halign(words, GTK_ALIGN_START);
    gtk_grid_attach(GTK_GRID(grid), words, 0, 1, 2, 1);
  }
  user_ = Field(GTK_GRID(grid), 2, "_User name:", "user-name");
  password_ = Field(GTK_GRID(grid), 3, "_Password:", "password");
  gtk_entry_set_visibility(GTK_ENTRY(password_), FALSE);
  gtk_entry_set_input_purpose(GTK_ENTRY(password_), GTK_INPUT_PURPOSE_PASSWORD);
  gtk_container_add(GTK_CONTAINER(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), grid);
  gtk_widget_show_all(grid);

  view_ = view;
  open_ = WEBKIT_AUTHENTICATION_REQUEST(g_object_ref(request));
  // Held, so that it can be destroyed whether or not its window took it along already.
  dialog_ = GTK_WIDGET(g_object_ref(dialog));
  response_ = SignalConnection(dialog, "response", G_CALLBACK(OnResponse), this);
  cancelled_ = SignalConnection(request, "cancelled", G_CALLBACK(OnRequestGone), this);
  authenticated_ = SignalConnection(request, "authenticated", G_CALLBACK(OnSignedIn), this);
  gtk_widget_grab_focus(user_);
  // Not run in a loop of its own: the window keeps drawing while the user types.
  gtk_widget_show(dialog);
}

void SignIn::Close(Answer answer) {
  if (open_ == nullptr) return;
  const bool signIn = answer == Answer::SignIn;
  WebKitAuthenticationRequest* request = std::exchange(open_, nullptr);
  GtkWidget* dialog = std::exchange(dialog_, nullptr);
  response_.Disconnect();
  cancelled_.Disconnect();
  if (signIn) {
    // For the session and no longer: the engine asks again for every request under the same
    // realm when it keeps nothing, which would raise a dialog for each picture of a signed-in
    // page; nothing is written to the disk or the keyring, and it is gone when the program ends.
    WebKitCredential* credential = webkit_credential_new(gtk_entry_get_text(GTK_ENTRY(user_)),
                                                         gtk_entry_get_text(GTK_ENTRY(password_)),
                                                         WEBKIT_CREDENTIAL_PERSISTENCE_FOR_SESSION);
    webkit_authentication_request_authenticate(request, credential);
    webkit_credential_free(credential);
  } else {
    authenticated_.Disconnect();
    if (answer == Answer::Refuse) Refuse(request);
  }
  g_object_unref(request);
  user_ = password_ = nullptr;
  answered_ = signIn ? view_ : nullptr;
  view_ = nullptr;
  gtk_widget_destroy(dialog);
  g_object_unref(dialog);
}

void SignIn::NewPage(WebKitWebView* view) {
  runs_[view].NewPage();
  if (view_ == view) Close(Answer::Refuse);
}

void SignIn::Forget(WebKitWebView* view) {
  if (view_ == view) Close(Answer::Refuse);
  if (answered_ == view) {
    answered_ = nullptr;
    authenticated_.Disconnect();
  }
  runs_.erase(view);
}

void SignIn::OnResponse(GtkDialog*, gint response, gpointer self) {
  Guarded("a sign-in answered", [&] {
    static_cast<SignIn*>(self)->Close(response == GTK_RESPONSE_OK ? Answer::SignIn
                                                                  : Answer::Refuse);
  });
}

void SignIn::OnRequestGone(WebKitAuthenticationRequest*, gpointer self) {
  // The load it was for went: the dialog has no one to answer.
  Guarded("a sign-in withdrawn", [&] { static_cast<SignIn*>(self)->Close(Answer::None); });
}

void SignIn::OnSignedIn(WebKitAuthenticationRequest*, WebKitCredential*, gpointer self) {
  Guarded("a sign-in that succeeded", [&] {
    auto* signIn = static_cast<SignIn*>(self);
    signIn->authenticated_.Disconnect();
    if (WebKitWebView* view = std::exchange(signIn->answered_, nullptr))
      signIn->runs_[view].SignedIn();
  });
}

}  // namespace desktop
