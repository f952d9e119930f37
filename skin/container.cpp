/*
 * Keeps an ordered list of child controls, owns them by default, and passes layout, painting,
 * visibility, host binding and hit testing down to them. When the container is bound, an added
 * child goes through the host's InitControls, so it is bound and initialised at once. Removal
 * erases the pointer first, then deletes the child or hands it to the host's delayed cleanup,
 * depending on two flags. SetPos gives each visible stacked child the content rectangle and places
 * floating children from their fixed position; LayoutStacked sizes children along one axis through
 * LayoutStack instead. Painting and hit tests limit stacked children to the content rectangle and
 * floating ones to the container's rectangle.
 */
#include "skin/container.h"

#include <algorithm>
#include <cstring>

#include "skin/gdi_handles.h"
#include "skin/markup_values.h"
#include "skin/render.h"
#include "skin/skin_host.h"

namespace SkinUI {

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
  // The children go at once: the host's delayed cleanup is for children
  // removed while the window runs.
  delayed_destroy_ = false;
  RemoveAll();
}

// The static_cast matters because IContainerUI is a second base class, so its pointer can differ
// in address from this.
void* CContainerUI::GetInterface(const char* name) {
  if (std::strcmp(name, "Container") == 0) return static_cast<CContainerUI*>(this);
  if (std::strcmp(name, "IContainer") == 0) return static_cast<IContainerUI*>(this);
  return CControlUI::GetInterface(name);
}

// Negative or out-of-range indexes yield nullptr, which RemoveAt and SetFloatPos use as their
// failure test.
CControlUI* CContainerUI::GetItemAt(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

// Matches by pointer identity; returns -1 when the control is not a child.
int CContainerUI::GetItemIndex(CControlUI* control) const {
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i] == control) return static_cast<int>(i);
  }
  return -1;
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
  int old = GetItemIndex(control);
  // The target must be an existing position (0 to count-1), checked before the erase so the list
  // has the same length afterwards; moving item 0 of [A,B,C] to 2 gives [B,C,A].
  if (old < 0 || index < 0 || index >= GetCount()) return false;
  items_.erase(items_.begin() + old);
  items_.insert(items_.begin() + index, control);
  NeedUpdate();
  return true;
}

bool CContainerUI::Add(CControlUI* control) {
  return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
  // An index equal to the count appends.
  if (control == nullptr || index < 0 || index > GetCount()) return false;
  // With a host the child and its subtree are bound through the host, and the tests show the child
  // is then found by name at once; without one only the parent link is set and Init does not run.
  if (host_ != nullptr) host_->InitControls(control, this);
  else control->SetManager(nullptr, this, false);
  // In a hidden container the new child is marked internally hidden, so its IsVisible reports
  // false while its own flag is unchanged.
  if (IsVisible()) NeedUpdate();
  else control->SetInternVisible(false);
  items_.insert(items_.begin() + index, control);
  return true;
}

void CContainerUI::DestroyChild(CControlUI* control) {
  // With auto_destroy_ off the container never frees its children and the caller keeps ownership;
  // delayed cleanup also needs a host, otherwise the child is deleted at once.
  if (!auto_destroy_) return;
  if (delayed_destroy_ && host_ != nullptr) host_->AddDelayedCleanup(control);
  else delete control;
}

bool CContainerUI::Remove(CControlUI* control) {
  int index = GetItemIndex(control);
  if (index < 0) return false;
  return RemoveAt(index);
}

bool CContainerUI::RemoveAt(int index) {
  CControlUI* control = GetItemAt(index);
  if (control == nullptr) return false;
  // The layout request is made while the child is still listed; the pointer leaves the list before
  // DestroyChild, so the list never holds a freed child.
  NeedUpdate();
  items_.erase(items_.begin() + index);
  DestroyChild(control);
  return true;
}

void CContainerUI::RemoveAll() {
  std::vector<CControlUI*> items;
  // Swapping first leaves items_ already empty while the children are being destroyed.
  items.swap(items_);
  for (CControlUI* control : items) DestroyChild(control);
  NeedUpdate();
}

void CContainerUI::DoEvent(InputEventUI& event) {
  CControlUI::DoEvent(event);
}

void CContainerUI::SetVisible(bool visible) {
  if (visible_ == visible) return;
  CControlUI::SetVisible(visible);
  // Children get the container's combined visibility, not its flag; their own visible_ stays as it
  // was, which is why the tests see a leaf visible again once its container is shown.
  for (CControlUI* child : items_) child->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
  CControlUI::SetInternVisible(visible);
  for (CControlUI* child : items_) child->SetInternVisible(IsVisible());
}

void CContainerUI::SetMouseEnabled(bool enabled) {
  CControlUI::SetMouseEnabled(enabled);
}

void CContainerUI::SetInset(RECT inset) {
  inset_ = inset;
  NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
  child_padding_ = padding;
  NeedUpdate();
}

// A 0,0,100,60 rectangle with an inset of 10 on each side gives 10,10,90,50; an inset larger than
// the size gives an inverted rectangle.
RECT CContainerUI::ContentRect() const {
  return RECT{item_.left + inset_.left, item_.top + inset_.top, item_.right - inset_.right,
              item_.bottom - inset_.bottom};
}

void CContainerUI::SetPos(RECT rect) {
  CControlUI::SetPos(rect);
  // Every visible stacked child receives the same content rectangle, so they overlap; hidden
  // children keep their old position.
  if (items_.empty()) return;
  const RECT content = ContentRect();
  for (size_t i = 0; i < items_.size(); ++i) {
    CControlUI* child = items_[i];
    if (!child->IsVisible()) continue;
    if (child->IsFloat()) SetFloatPos(static_cast<int>(i));
    else child->SetPos(content);
  }
}

void CContainerUI::LayoutStacked(bool horizontal) {
  if (items_.empty()) return;
  const RECT content = ContentRect();
  // Each child's sizing rules are copied into a StackChild record so LayoutStack can work without
  // touching the controls, except through the estimate callback below.
  std::vector<StackChild> children(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    CControlUI* child = items_[i];
    StackChild& c = children[i];
    c.visible = child->IsVisible();
    c.floating = child->IsFloat();
    c.padding = Render::FromRect(child->GetPadding());
    c.fixed_width = child->GetFixedWidth();
    c.fixed_height = child->GetFixedHeight();
    c.min_width = child->GetMinWidth();
    c.max_width = child->GetMaxWidth();
    c.min_height = child->GetMinHeight();
    c.max_height = child->GetMaxHeight();
  }
  // Sizes are clamped at zero so an inset wider or taller than the container cannot offer negative
  // space.
  const SkinSize available{std::max(0, static_cast<int>(content.right - content.left)),
                           std::max(0, static_cast<int>(content.bottom - content.top))};
  const StackResult result = LayoutStack(
      horizontal, Render::FromRect(content), available, child_padding_, children,
      [this](size_t index, SkinSize size) {
        const SIZE estimated = items_[index]->EstimateSize(SIZE{size.cx, size.cy});
        return SkinSize{static_cast<int>(estimated.cx), static_cast<int>(estimated.cy)};
      });
  // Set in list order, floating children among them.
  for (size_t i = 0; i < items_.size(); ++i) {
    if (!children[i].visible) continue;
    // A child that LayoutStack did not place keeps its previous rectangle.
    if (children[i].floating) SetFloatPos(static_cast<int>(i));
    else if (result.placed[i]) items_[i]->SetPos(Render::ToRect(result.rects[i]));
  }
}

// Floating children are placed against the whole item_ rectangle, not the content rectangle, so
// they may cover the inset.
void CContainerUI::SetFloatPos(int index) {
  CControlUI* child = GetItemAt(index);
  if (child == nullptr || !child->IsVisible() || !child->IsFloat()) return;
  const SIZE xy = child->GetFixedXY();
  RelativePos relative = child->GetRelativePos();
  const SkinRect placed = PlaceFloating(Render::FromRect(item_), SkinSize{static_cast<int>(xy.cx), static_cast<int>(xy.cy)},
                                        SkinSize{child->GetFixedWidth(), child->GetFixedHeight()},
                                        relative.relative ? &relative : nullptr);
  // relative is a local copy that PlaceFloating may update through the pointer, so the parent size
  // it recorded is written back to the child.
  if (relative.relative) {
    child->SetRelativeParentSize(SIZE{relative.parent_size.cx, relative.parent_size.cy});
  }
  child->SetPos(Render::ToRect(placed));
}

void CContainerUI::DoPaint(HDC dc, const RECT& paint) {
  RECT own;
  if (!::IntersectRect(&own, &paint, &item_)) return;
  // The container itself and its floating children are clipped to its
  // rectangle, its stacked children to its inset area.
  const ScopedClip item_clip(dc, item_);
  CControlUI::DoPaint(dc, paint);
  if (items_.empty()) return;
  const RECT content = ContentRect();
  RECT children_paint;
  // children_paint is the dirty area cut to the content rectangle; stacked children are given this
  // and are skipped when it is empty.
  const bool meets_content = ::IntersectRect(&children_paint, &paint, &content) != FALSE;
  for (CControlUI* child : items_) {
    if (!child->IsVisible()) continue;
    RECT meet;
    if (!::IntersectRect(&meet, &paint, &child->GetPos())) continue;
    if (child->IsFloat()) {
      // A floating child lying wholly outside the container is not painted.
      if (!::IntersectRect(&meet, &item_, &child->GetPos())) continue;
      child->DoPaint(dc, paint);
    } else if (meets_content) {
      if (!::IntersectRect(&meet, &content, &child->GetPos())) continue;
      // The content clip lasts only for this child; the tests expect the clip from before painting
      // to be in force again afterwards.
      const ScopedClip content_clip(dc, content);
      child->DoPaint(dc, children_paint);
    }
  }
}

void CContainerUI::SetAttribute(const char* name, const char* value) {
  if (std::strcmp(name, "inset") == 0) {
    int n[4];
    // Four numbers in left, top, right, bottom order.
    ParseNumberList(value, n, 4);
    SetInset(RECT{n[0], n[1], n[2], n[3]});
  } else if (std::strcmp(name, "childpadding") == 0) {
    SetChildPadding(ParseNumber(value));
  } else if (std::strcmp(name, "mousechild") == 0) {
    SetMouseChildEnabled(ParseBool(value));
  } else {
    // vscrollbar, hscrollbar and their styles name a scroll bar, which
    // this toolkit leaves out; they are ignored.
    CControlUI::SetAttribute(name, value);
  }
}

void CContainerUI::SetManager(CSkinHostUI* host, CControlUI* parent, bool init) {
  // Children are bound before the container itself, so when the base class runs this container's
  // Init its whole subtree already has the host.
  for (CControlUI* child : items_) child->SetManager(host, this, init);
  CControlUI::SetManager(host, parent, init);
}

CControlUI* CContainerUI::FindControl(FindControlProc proc, void* data, UINT flags) {
  if ((flags & kFindVisible) != 0 && !IsVisible()) return nullptr;
  if ((flags & kFindEnabled) != 0 && !IsEnabled()) return nullptr;
  if ((flags & kFindHitTest) != 0) {
    // For hit tests data points to a POINT, and a point outside the container ends the search.
    if (!::PtInRect(&item_, *static_cast<const POINT*>(data))) return nullptr;
    // With mouse_child_ off, children are never searched and the container answers for itself, as
    // the mousechild test expects.
    if (!mouse_child_) {
      return CControlUI::FindControl(proc, data, flags);
    }
  }
  if ((flags & kFindMeFirst) != 0) {
    CControlUI* found = CControlUI::FindControl(proc, data, flags);
    if (found != nullptr) return found;
  }
  const RECT content = ContentRect();
  auto try_child = [&](CControlUI* child) -> CControlUI* {
    CControlUI* found = child->FindControl(proc, data, flags);
    if (found == nullptr) return nullptr;
    // A stacked child that accepts a point outside the content rectangle is rejected, so a child
    // reaching into the inset through negative padding gets no clicks there; floating children are
    // exempt.
    if ((flags & kFindHitTest) != 0 && !child->IsFloat() &&
        !::PtInRect(&content, *static_cast<const POINT*>(data))) {
      return nullptr;
    }
    return found;
  };
  if ((flags & kFindTopFirst) != 0) {
    // Walks from the last child back, since later children paint over earlier ones.
    for (auto it = items_.rbegin(); it != items_.rend(); ++it) {
      if (CControlUI* found = try_child(*it)) return found;
    }
  } else {
    for (CControlUI* child : items_) {
      if (CControlUI* found = try_child(child)) return found;
    }
  }
  // Without kFindMeFirst the container is tried after all children, so it catches points no child
  // claims.
  if ((flags & kFindMeFirst) == 0) return CControlUI::FindControl(proc, data, flags);
  return nullptr;
}

}  // namespace SkinUI
