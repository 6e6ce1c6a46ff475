// The chat window on the desktop face: its layout's pixel places, what covers what, and its
// start-up with the real handlers (the views it loads, its frame, its close button).
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "chat_layout.h"
#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "forms/project.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;

// A color counts as green when its green channel exceeds both red and blue by more than 40. For
// example, red 30, green 160 and blue 40 is green, because 160 > 70 and 160 > 80.
bool Green(runtime::Color c) {
  return runtime::Green(c) > runtime::Red(c) + 40 && runtime::Green(c) > runtime::Blue(c) + 40;
}

// An untitled view gives "" rather than null, so the comparisons made inside PumpUntil stay valid.
std::string Title(GtkWidget* view) {
  const gchar* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(view));
  return title != nullptr ? title : "";
}

// Every test shares the one face from TheFace, but each test has its own Runtime.
class BrowserWindowTest : public ::testing::Test {
 protected:
  desktop::DesktopFace& face = TheFace();
  runtime::Runtime runtime{face.Faces(), "VelvetDen"};

  // Snapshots are taken of the window's child, so pixel coordinates count from the client area.
  GtkWidget* Client(const runtime::Form& form) {
    return gtk_bin_get_child(GTK_BIN(face.WindowWidget(form)));
  }
};

TEST_F(BrowserWindowTest, ControlsSitWhereTheLayoutPutsThemAndTheSplashCoversAll) {
  LayoutOnly form(runtime);
  form.Show();
  GtkWidget* top = face.WindowWidget(form);
  // Sizes and allocations are read only after the window is mapped and drawn.
  ASSERT_TRUE(WaitShown(top));
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(top), &width, &height);
  EXPECT_EQ(width, 1073);
  EXPECT_EQ(height, 601);
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(top)));

  struct Place {
    const char* name;
    GdkRectangle rect;  // in its container
  };
  // Each rectangle is relative to its container. Values outside the 1073x601 window are expected
  // as laid out, such as "okay" at y 792 or "chat" at -40,-8.
  for (const Place& p : std::vector<Place>{{"box", {0, 0, 1113, 657}},
                                           {"Command4", {472, 536, 129, 17}},
                                           {"ProgressBar1", {408, 560, 257, 17}},
                                           {"Frame2", {896, 0, 177, 601}},
                                           {"chat", {-40, -8, 1113, 665}},
                                           {"Frame1", {16, 16, 73, 49}},
                                           {"paypal", {-8, -16, 193, 185}},
                                           {"okay", {296, 792, 217, 19}}}) {
    GdkRectangle got = Allocation(face.ControlWidget(*form.Find(p.name)));
    EXPECT_TRUE(got.x == p.rect.x && got.y == p.rect.y && got.width == p.rect.width &&
                got.height == p.rect.height)
        << p.name << " at " << got.x << "," << got.y << " " << got.width << "x" << got.height;
  }

  // The splash panel lies over the side panel, whose border would show at its left edge.
  form.Find("Image2")->Visible(false);
  // The poll waits for the redraw to reach the screen. The check below repeats it, so a timeout
  // fails with the pixel printed.
  PumpUntil([&] { return Near(Snapshot(Client(form)).At(896, 300), runtime::colors::kBlack, 8); },
            milliseconds(2000));
  {
    Snapshot shot(Client(form));
    EXPECT_TRUE(Near(shot.At(896, 300), runtime::colors::kBlack, 8))
        << std::hex << shot.At(896, 300);
  }
  // Hiding "box" uncovers the side panel Frame2, whose left edge lies at x 896.
  form.Find("box")->Visible(false);
  PumpUntil([&] { return Near(Snapshot(Client(form)).At(896, 300), runtime::colors::kGrey, 8); },
            milliseconds(2000));
  Snapshot shot(Client(form));
  EXPECT_TRUE(Near(shot.At(896, 300), runtime::colors::kGrey, 8)) << std::hex << shot.At(896, 300);
}

TEST_F(BrowserWindowTest, StartUpLoadsBothViewsAndTakesAwayTheCloseButton) {
  // A message box here would be the navigation guard refusing the chat view's address.
  std::vector<std::string> boxes;
  // The watch polls every 50 ms. It records each visible message box's text and answers it with
  // OK, so start-up is not held by a modal box.
  guint watch = g_timeout_add(
      50,
      [](gpointer seen) -> gboolean {
        GList* tops = gtk_window_list_toplevels();
        for (GList* l = tops; l != nullptr; l = l->next) {
          if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
            gchar* text = nullptr;
            g_object_get(l->data, "text", &text, nullptr);
            static_cast<std::vector<std::string>*>(seen)->push_back(text != nullptr ? text : "");
            g_free(text);
            gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
          }
        }
        g_list_free(tops);
        return G_SOURCE_CONTINUE;
      },
      &boxes);

  // This runs the real startup form with its handlers, unlike LayoutOnly.
  runtime.Start(velvetden::MakeProject().startup);
  ASSERT_EQ(runtime.Loaded("browser").size(), 1u);
  runtime::Form& browser = *runtime.Loaded("browser").front();
  GtkWidget* top = face.WindowWidget(browser);
  ASSERT_NE(top, nullptr);
  ASSERT_TRUE(WaitShown(top));

  auto& chat = browser.Get<runtime::WebBrowser>("chat");
  auto& donation = browser.Get<runtime::WebBrowser>("paypal");
  EXPECT_TRUE(PumpUntil([&] { return chat.LocationURL() == "about:blank"; }));
  GtkWidget* paypal = face.InnerWidget(donation);
  // The title is polled because the page loads asynchronously.
  EXPECT_TRUE(PumpUntil([&] { return Title(paypal) == "Donate to VelvetDen"; }))
      << "the donation page loads from the program's folder";
  EXPECT_EQ(donation.LocationURL(), "file://" + face.Faces().desktop.AppPath() + "/paypal.html");
  EXPECT_FALSE(gtk_window_get_deletable(GTK_WINDOW(top)));
  EXPECT_EQ(browser.Get<runtime::TextBox>("Text2").Text(), "1280x1024");

  // Uncovered, the donation view shows the badge.
  browser.Get<runtime::Frame>("box").Visible(false);
  // Frame1, which shows the badge, lies at (944,448) 73x49 in the window.
  auto greenIn = [](const Snapshot& shot) {
    int green = 0;
    for (int y = 448; y < 448 + 49; ++y) {
      for (int x = 944; x < 944 + 73; ++x) green += Green(shot.At(x, y)) ? 1 : 0;
    }
    return green;
  };
  // More than half of the frame's 73*49 = 3577 pixels must be green, which means more than 1788.
  PumpUntil([&] { return greenIn(Snapshot(Client(browser))) > 73 * 49 / 2; }, milliseconds(3000));
  Snapshot shot(Client(browser));
  int green = greenIn(shot);
  EXPECT_GT(green, 73 * 49 / 2) << "the donation badge fills the frame";
  // The chat view shows its blank page over the whole window left of the side panel.
  for (auto [x, y] : std::vector<std::pair<int, int>>{{2, 2}, {500, 300}, {880, 590}}) {
    EXPECT_TRUE(Near(shot.At(x, y), runtime::colors::kWhite, 8)) << x << "," << y;
  }

  // The watch is removed before boxes is checked, so the callback no longer writes into the
  // vector.
  g_source_remove(watch);
  // gtest evaluates the streamed message only on failure, so front() is called only when boxes is
  // not empty.
  EXPECT_TRUE(boxes.empty()) << boxes.front();
}

}  // namespace
