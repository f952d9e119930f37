#pragma once

#include <vector>

#include "skin/control.h"

namespace SkinUI {

// The list face of a container.
class IContainerUI {
 public:
  virtual CControlUI* GetItemAt(int index) const = 0;
  virtual int GetItemIndex(CControlUI* control) const = 0;
  virtual bool SetItemIndex(CControlUI* control, int index) = 0;
  virtual int GetCount() const = 0;
  virtual bool Add(CControlUI* control) = 0;
  virtual bool AddAt(CControlUI* control, int index) = 0;
  virtual bool Remove(CControlUI* control) = 0;
  virtual bool RemoveAt(int index) = 0;
  virtual void RemoveAll() = 0;

 protected:
  ~IContainerUI() = default;
};

// An ordered list of child controls that it owns. Stacked children all get
// the container's rectangle less its inset; floating children are placed
// by their fixed position (negative: from the right or bottom edge).
// Scroll bars are not part of this toolkit.
class CContainerUI : public CControlUI, public IContainerUI {
 public:
  CContainerUI();
  ~CContainerUI() override;

  const char* GetClass() const override { return "ContainerUI"; }
  void* GetInterface(const char* name) override;

  CControlUI* GetItemAt(int index) const override;
  int GetItemIndex(CControlUI* control) const override;
  bool SetItemIndex(CControlUI* control, int index) override;
  int GetCount() const override { return static_cast<int>(items_.size()); }
  bool Add(CControlUI* control) override;
  bool AddAt(CControlUI* control, int index) override;
  bool Remove(CControlUI* control) override;
  bool RemoveAt(int index) override;
  void RemoveAll() override;

  void DoEvent(InputEventUI& event) override;
  void SetVisible(bool visible = true) override;
  void SetInternVisible(bool visible = true) override;
  void SetMouseEnabled(bool enabled = true) override;

  virtual RECT GetInset() const { return inset_; }
  virtual void SetInset(RECT inset);
  virtual int GetChildPadding() const { return child_padding_; }
  virtual void SetChildPadding(int padding);
  virtual bool IsMouseChildEnabled() const { return mouse_child_; }
  virtual void SetMouseChildEnabled(bool enabled = true) { mouse_child_ = enabled; }
  virtual bool IsAutoDestroy() const { return auto_destroy_; }
  virtual void SetAutoDestroy(bool destroy) { auto_destroy_ = destroy; }
  virtual bool IsDelayedDestroy() const { return delayed_destroy_; }
  virtual void SetDelayedDestroy(bool delayed) { delayed_destroy_ = delayed; }

  void SetPos(RECT rect) override;
  void DoPaint(HDC dc, const RECT& paint) override;
  void SetAttribute(const char* name, const char* value) override;
  void SetManager(CSkinHostUI* host, CControlUI* parent, bool init = true) override;
  CControlUI* FindControl(FindControlProc proc, void* data, UINT flags) override;

  // Places floating child `index` in this container's rectangle.
  virtual void SetFloatPos(int index);

 protected:
  // The container's rectangle less the inset.
  RECT ContentRect() const;
  // Lays the children out as a vertical (or horizontal) stack in the
  // current rectangle; floating children by their fixed position.
  void LayoutStacked(bool horizontal);
  void DestroyChild(CControlUI* control);

  std::vector<CControlUI*> items_;
  RECT inset_{};
  int child_padding_ = 0;
  bool auto_destroy_ = true;
  bool delayed_destroy_ = true;
  bool mouse_child_ = true;
};

}  // namespace SkinUI
