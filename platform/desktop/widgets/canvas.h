// The container of every window's client area and every frame: children at fixed pixel places,
// clipped to the canvas, which never asks for more room than its own size.
#pragma once

#include <gtk/gtk.h>

#include "widgets/metrics.h"

namespace desktop {

// What a canvas asks of the window or frame that it belongs to.
class CanvasHost {
 public:
  virtual ~CanvasHost() = default;
  // Paints the canvas's own surface: background, caption, border.
  virtual void PaintSurface(cairo_t* cr, int width, int height) = 0;
  // Paints what lies under a surface child (its back colour and border); cr is at the child's
  // origin.
  virtual void PaintUnder(GtkWidget* child, cairo_t* cr, int width, int height) = 0;
  // A pointer event on the canvas's own surface (not on a child with a surface of its own);
  // x and y in the canvas.
  virtual void Pointer(const GdkEvent* event, double x, double y) = 0;
  // The canvas got its window.
  virtual void Realized(GdkWindow* window) = 0;
  // The keyboard focus is to move on in a direction (Tab, Shift+Tab, an arrow key) and GTK asks
  // the canvas to move it: the window's tab order decides, not the canvas's children. Whether the
  // focus moved.
  virtual bool Focus(GtkDirectionType direction) = 0;
};

// A new canvas of a fixed size in pixels, with a window of its own that clips its children.
GtkWidget* CanvasNew(int width, int height);
bool IsCanvas(GtkWidget* widget);
// The host may be nullptr: the canvas then paints nothing and ignores the pointer.
void CanvasSetHost(GtkWidget* canvas, CanvasHost* host);
// Adds a child below the children added before it. A surface child (label, picture) is drawn on
// the canvas's own surface, under every child that is not; its pointer events reach the host.
void CanvasPut(GtkWidget* canvas, GtkWidget* child, const PixelRect& rect, bool onSurface);
// The topmost visible surface child at a point of the canvas, or nullptr.
GtkWidget* CanvasSurfaceChildAt(GtkWidget* canvas, double x, double y);
// Puts the windows of the children back into their stacking order; mapping a child raises it.
void CanvasRestack(GtkWidget* canvas);

}  // namespace desktop
