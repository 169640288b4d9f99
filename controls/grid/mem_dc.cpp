#include "controls/grid/mem_dc.h"

CMemDC::CMemDC(draw::DC* target) : target_(target) {
  if (target->Info().printer) return;
  area_ = target->GetClipBox();
  if (area_.IsEmpty()) return;
  // The drawing starts from the clip box filled with the target's background colour, as a fresh
  // image of it did, and with a fresh state: what it selects or sets is undone at the end.
  const draw::Color back = target->GetBkColor();
  saved_ = target->SaveDC();
  target->FillSolidRect(area_, back);
  target->SetBkColor(back);
}

CMemDC::~CMemDC() {
  if (saved_ > 0) target_->RestoreDC(saved_);
}
