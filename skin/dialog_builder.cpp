/*
 * Builds a control tree from skin XML. Create loads the markup from a resource id, from an inline
 * string starting with '<', or from a file. With a host, it then registers the root's Image, Font
 * and Default entries on it, and copies Window attributes to it when the host has a paint window.
 * Parse walks the children recursively. It makes each control through the tag factory, then
 * through the callback, and adds it to the parent's container. It applies the tag's default
 * attribute list before the node's own attributes. Include nodes run nested builders that share
 * one include counter, bounded by kMaxIncludes, while nesting is bounded by kMaxDepth.
 */
#include "skin/dialog_builder.h"

#include <windows.h>

#include <cstring>

#include "skin/container.h"
#include "skin/control.h"
#include "skin/control_factory.h"
#include "skin/markup_values.h"
#include "skin/skin_host.h"

namespace SkinUI {
namespace {

bool Is(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

}  // namespace

CControlUI* CDialogBuilder::Create(const char* skin, const char* type, IDialogBuilderCallback* callback,
                                   CSkinHostUI* host, CControlUI* parent) {
  if (skin == nullptr) return nullptr;
  // A value that IS_INTRESOURCE accepts is a numeric resource id and needs a resource type.
  // from_resource_ and type_ are kept so that Include sources are then read as resource ids of the
  // same type.
  if (IS_INTRESOURCE(skin)) {
    if (type == nullptr || *type == '\0') return nullptr;
    from_resource_ = true;
    type_ = type;
    HMODULE module = CSkinHostUI::GetResourceInstance();
    HRSRC resource = ::FindResourceA(module, skin, type);
    if (resource == nullptr) return nullptr;
    HGLOBAL loaded = ::LoadResource(module, resource);
    const void* bytes = loaded != nullptr ? ::LockResource(loaded) : nullptr;
    const DWORD size = ::SizeofResource(module, resource);
    if (bytes == nullptr || size == 0) return nullptr;
    if (!xml_.LoadFromMem(static_cast<const uint8_t*>(bytes), size, SkinXmlEncoding::Utf8)) return nullptr;
  } else if (skin[0] == '<') {
    if (!xml_.Load(skin)) return nullptr;
  } else {
    if (!xml_.LoadFromFile(skin, SkinXmlEncoding::Utf8)) return nullptr;
  }
  return Create(callback, host, parent);
}

CControlUI* CDialogBuilder::Create(IDialogBuilderCallback* callback, CSkinHostUI* host, CControlUI* parent) {
  callback_ = callback;
  const CSkinXmlNode root = xml_.GetRoot();
  if (!root.IsValid()) return nullptr;
  // With a null host, no images, fonts or defaults are registered and Window attributes are
  // skipped, but controls are still built.
  if (host != nullptr) {
    RegisterResources(root, host);
    if (Is(root.GetName(), "Window") && host->GetPaintWindow() != nullptr) ApplyWindowAttributes(root, host);
  }
  return Parse(root, parent, host, 0);
}

void CDialogBuilder::RegisterResources(const CSkinXmlNode& root, CSkinHostUI* host) {
  for (CSkinXmlNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
    const char* tag = node.GetName();
    if (Is(tag, "Image")) {
      if (!node.HasAttribute("name")) continue;
      const char* type = node.HasAttribute("restype") ? node.GetAttributeValue("restype") : nullptr;
      // An Image without a name is skipped. restype is passed only when present, otherwise null.
      host->AddImage(node.GetAttributeValue("name"), type, ParseColor(node.GetAttributeValue("mask")),
                     ParseBool(node.GetAttributeValue("gray")));
    } else if (Is(tag, "Font")) {
      if (!node.HasAttribute("name")) continue;
      // Size defaults to 12 when absent. With default="true", the font is also made the host's
      // default, after it has been added.
      const int size = node.HasAttribute("size") ? ParseNumber(node.GetAttributeValue("size")) : 12;
      const char* face = node.GetAttributeValue("name");
      const bool bold = ParseBool(node.GetAttributeValue("bold"));
      const bool underline = ParseBool(node.GetAttributeValue("underline"));
      const bool italic = ParseBool(node.GetAttributeValue("italic"));
      host->AddFont(face, size, bold, underline, italic);
      if (ParseBool(node.GetAttributeValue("default"))) host->SetDefaultFont(face, size, bold, underline, italic);
    } else if (Is(tag, "Default")) {
      if (!node.HasAttribute("name")) continue;
      host->AddDefaultAttributeList(node.GetAttributeValue("name"), node.GetAttributeValue("value"));
    }
  }
}

void CDialogBuilder::ApplyWindowAttributes(const CSkinXmlNode& root, CSkinHostUI* host) {
  const int count = root.GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    const char* name = root.GetAttributeName(i);
    const char* value = root.GetAttributeValue(i);
    int n[6];
    if (Is(name, "size")) {
      ParseNumberList(value, n, 2);
      host->SetInitSize(n[0], n[1]);
    } else if (Is(name, "sizebox")) {
      ParseNumberList(value, n, 4);
      host->SetSizeBox(RECT{n[0], n[1], n[2], n[3]});
    } else if (Is(name, "caption")) {
      ParseNumberList(value, n, 4);
      host->SetCaptionRect(RECT{n[0], n[1], n[2], n[3]});
    } else if (Is(name, "roundcorner")) {
      ParseNumberList(value, n, 2);
      host->SetRoundCorner(n[0], n[1]);
    } else if (Is(name, "mininfo")) {
      ParseNumberList(value, n, 2);
      host->SetMinInfo(n[0], n[1]);
    } else if (Is(name, "maxinfo")) {
      ParseNumberList(value, n, 2);
      host->SetMaxInfo(n[0], n[1]);
    } else if (Is(name, "showdirty")) {
      host->SetShowUpdateRect(ParseBool(value));
    } else if (Is(name, "alpha")) {
      host->SetTransparent(ParseNumber(value));
    } else if (Is(name, "bktrans")) {
      host->SetBackgroundTransparent(ParseBool(value));
    } else if (Is(name, "disabledfontcolor")) {
      host->SetDefaultDisabledColor(ParseColor(value));
    } else if (Is(name, "defaultfontcolor")) {
      host->SetDefaultFontColor(ParseColor(value));
    } else if (Is(name, "linkfontcolor")) {
      host->SetDefaultLinkFontColor(ParseColor(value));
    } else if (Is(name, "linkhoverfontcolor")) {
      host->SetDefaultLinkHoverFontColor(ParseColor(value));
    } else if (Is(name, "selectedcolor")) {
      host->SetDefaultSelectedBkColor(ParseColor(value));
    } else if (Is(name, "shadowpos")) {
      ParseNumberList(value, n, 6);
      host->SetShadowPos(n);
    } else if (Is(name, "enableshadow")) {
      host->SetShadowEnabled(ParseBool(value));
    } else if (Is(name, "shadowimage")) {
      host->SetShadowImage(value);
    }
  }
}

CControlUI* CDialogBuilder::Parse(const CSkinXmlNode& node, CControlUI* parent, CSkinHostUI* host, int depth) {
  // Nodes nested kMaxDepth levels deep or more yield null, so their subtree is dropped.
  if (depth >= kMaxDepth) return nullptr;
  CControlUI* first = nullptr;
  // Without a parent nothing owns the top-level controls after the first:
  // they are destroyed, and the caller gets the first.
  auto keep = [&first, parent](CControlUI* control) {
    if (control == nullptr) return;
    // For example, with a null parent and top-level controls A, B and C, A is returned and B and C
    // are deleted.
    if (first == nullptr) first = control;
    else if (parent == nullptr) delete control;
  };

  for (CSkinXmlNode child = node.GetChild(); child.IsValid(); child = child.GetSibling()) {
    const char* tag = child.GetName();
    // These resource nodes are read only by RegisterResources, and only at the root's level. Here
    // they are skipped at every depth.
    if (Is(tag, "Image") || Is(tag, "Font") || Is(tag, "Default")) continue;
    if (Is(tag, "Include")) {
      if (!child.HasAttributes() || !child.HasAttribute("source")) continue;
      // Count defaults to 1. Each repetition uses one unit of the shared budget, so once it
      // reaches kMaxIncludes every later Include in the whole tree builds nothing.
      const int count = child.HasAttribute("count") ? ParseNumber(child.GetAttributeValue("count")) : 1;
      const std::string source = child.GetAttributeValue("source");
      for (int i = 0; i < count && *include_budget_ < kMaxIncludes; ++i) {
        ++*include_budget_;
        CDialogBuilder inner;
        // The inner builder points at the same counter, so its own nested Includes draw on the
        // same budget.
        inner.include_budget_ = include_budget_;
        CControlUI* built;
        if (from_resource_) {
          const int id = ParseNumber(source.c_str());
          // In resource mode the source must be a positive numeric id; otherwise the repetitions
          // stop.
          if (id <= 0) break;
          built = inner.Create(MAKEINTRESOURCEA(id), type_.c_str(), callback_, host, parent);
        } else {
          built = inner.Create(source.c_str(), nullptr, callback_, host, parent);
        }
        // With a parent, the inner builder has already added its controls to that parent. Without
        // one, the result goes through `keep`, so it may become the returned control or be
        // deleted.
        if (parent == nullptr) keep(built);
      }
      continue;
    }
    // Tree nodes need a tree view, which this toolkit does not have.
    if (Is(tag, "TreeNode")) continue;

    // The factory is asked first, so the callback is consulted only for tags the factory does not
    // know.
    CControlUI* control = CreateControlForTag(tag);
    if (control == nullptr && callback_ != nullptr) control = callback_->CreateControl(tag);
    if (control == nullptr) continue;

    // A container is filled before anything is done to it.
    if (child.HasChildren()) Parse(child, control, host, depth + 1);

    if (parent != nullptr) {
      // A parent that is not a container makes this call delete the control and return null at
      // once. Its later siblings are then never built, and the recursive call's result is
      // discarded.
      auto* container = static_cast<IContainerUI*>(parent->GetInterface("IContainer"));
      if (container == nullptr) {
        delete control;
        return nullptr;
      }
      // A control the container refuses is deleted, and parsing moves on to the next sibling.
      if (!container->Add(control)) {
        delete control;
        continue;
      }
    }
    if (host != nullptr) {
      // The host is attached only for the attribute pass, with no parent and with init false, and
      // is detached again after it. The tag's default list goes first, so the node's own
      // attributes set later replace any value both give.
      control->SetManager(host, nullptr, false);
      if (const char* list = host->GetDefaultAttributeList(tag)) control->ApplyAttributeList(list);
    }
    const int attributes = child.GetAttributeCount();
    for (int i = 0; i < attributes; ++i) control->SetAttribute(child.GetAttributeName(i), child.GetAttributeValue(i));
    if (host != nullptr) control->SetManager(nullptr, nullptr, false);
    // Built into a tree that a window already shows: bound at once.
    if (parent != nullptr && parent->GetManager() != nullptr) parent->GetManager()->InitControls(control, parent);
    keep(control);
  }
  return first;
}

}  // namespace SkinUI
