#pragma once
// CMemDC: the drawing of a grid's paint onto its target device context's clip box, filled first
// with the target's background colour. A window's paint already draws into the window's own image,
// which reaches the screen whole once the paint is over, so a repaint never flickers without an
// image of its own here: a second image of the clip box (made or cleared, drawn, then copied) only
// doubled the work, and a fresh one cost the first paint of a screen its memory. On a printer page
// it draws straight onto the target as it is.
#include "platform/ui/draw/dc.h"

class CMemDC {
 public:
  explicit CMemDC(draw::DC* target);
  ~CMemDC();
  CMemDC(const CMemDC&) = delete;
  CMemDC& operator=(const CMemDC&) = delete;

  // The context to draw on.
  draw::DC& DC() { return *target_; }
  const draw::Rect& Area() const { return area_; }

 private:
  draw::DC* target_;
  draw::Rect area_;
  int saved_ = 0;  // the target's state saved before the drawing, restored after it
};
