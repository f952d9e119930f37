#pragma once

#include <cstdint>
#include <string>

#include "skin/skin_xml.h"

namespace SkinUI {

class CControlUI;
class CSkinHostUI;

// Lets a window make controls for tags the toolkit does not know.
class IDialogBuilderCallback {
 public:
  // A new control for `tag`, or null.
  virtual CControlUI* CreateControl(const char* tag) = 0;

 protected:
  ~IDialogBuilderCallback() = default;
};

// Builds a tree of controls from a skin document: registers the fonts,
// images and default attribute lists it declares with the host, applies
// the Window attributes to the host, and makes the controls. A builder
// lives for one build and owns its document.
class CDialogBuilder {
 public:
  // Guards against runaway skins: elements nested deeper than this are
  // not built, and one build runs at most this many Include builds (a
  // document that includes itself stops there).
  static constexpr int kMaxDepth = 200;
  static constexpr int kMaxIncludes = 256;

  CDialogBuilder() = default;
  CDialogBuilder(const CDialogBuilder&) = delete;
  CDialogBuilder& operator=(const CDialogBuilder&) = delete;

  // `skin`: a resource id below 65536 (MAKEINTRESOURCE) of resource type
  // `type`, a document string beginning with '<', or a file name.
  CControlUI* Create(const char* skin, const char* type = nullptr, IDialogBuilderCallback* callback = nullptr,
                     CSkinHostUI* host = nullptr, CControlUI* parent = nullptr);
  // Builds from the document already loaded.
  CControlUI* Create(IDialogBuilderCallback* callback = nullptr, CSkinHostUI* host = nullptr,
                     CControlUI* parent = nullptr);

  CSkinXml* GetMarkup() { return &xml_; }
  const char* GetLastErrorMessage() const { return xml_.GetLastErrorMessage(); }
  const char* GetLastErrorLocation() const { return xml_.GetLastErrorLocation(); }

 private:
  CControlUI* Parse(const CSkinXmlNode& node, CControlUI* parent, CSkinHostUI* host, int depth);
  void RegisterResources(const CSkinXmlNode& root, CSkinHostUI* host);
  void ApplyWindowAttributes(const CSkinXmlNode& root, CSkinHostUI* host);

  CSkinXml xml_;
  IDialogBuilderCallback* callback_ = nullptr;
  std::string type_;  // the resource type, when the document came from a resource
  bool from_resource_ = false;
  int includes_ = 0;
  int* include_budget_ = &includes_;  // shared with the builders of Includes
};

}  // namespace SkinUI
