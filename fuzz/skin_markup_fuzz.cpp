// The skin toolkit's plain parsers on untrusted skin text: the XML reader,
// then every attribute value through the number, colour, attribute-list and
// image-string readers, and the numbers through the layout arithmetic.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "skin/image_string.h"
#include "skin/markup_values.h"
#include "skin/skin_xml.h"
#include "skin/stack_layout.h"

using namespace SkinUI;

namespace {

// Walks the nodes depth first, so each node's children come before its next sibling. Each node
// yields one StackChild. Every attribute overwrites the child's fields, so the child ends up with
// the numbers of its last attribute, and a node without attributes adds a default StackChild.
void Walk(const CSkinXmlNode& first, std::vector<StackChild>& children) {
  // Iterative: the documents may nest deeply.
  std::vector<CSkinXmlNode> pending{first};
  while (!pending.empty()) {
    CSkinXmlNode node = pending.back();
    pending.pop_back();
    // Invalid nodes are pushed freely below and dropped here, so no push needs a check first.
    if (!node.IsValid()) continue;
    pending.push_back(node.GetSibling());
    // The child is pushed after the sibling so that it is popped first.
    pending.push_back(node.GetChild());
    (void)node.GetName();
    (void)node.GetValue();
    StackChild child;
    const int count = node.GetAttributeCount();
    for (int i = 0; i < count; ++i) {
      const char* name = node.GetAttributeName(i);
      const char* value = node.GetAttributeValue(i);
      // Every attribute found by index must also be found by its name, else the run stops.
      if (!node.HasAttribute(name)) __builtin_trap();  // every shown attribute is found by name
      char buffer[8];
      // Many attribute values are longer than this 8-byte buffer, so the by-name read regularly
      // gets values that do not fit.
      node.GetAttributeValue(name, buffer, sizeof(buffer));
      int n[6];
      ParseNumberList(value, n, 6);
      (void)ParseColor(value, true);
      (void)ParseBool(value);
      ForEachListAttribute(value, [](const char* list_name, const char* list_value) {
        (void)ParseImageString(list_value, list_name, SkinRect{0, 0, 100, 100});
      });
      (void)ParseImageString(value, nullptr, SkinRect{n[0], n[1], n[2], n[3]});
      // The numbers that were just parsed as an image rectangle now drive the layout arithmetic.
      child.padding = SkinRect{n[0], n[1], n[2], n[3]};
      // Negative sizes become 0: n[4] = -5 gives a fixed width of 0.
      child.fixed_width = n[4] > 0 ? n[4] : 0;
      child.fixed_height = n[5] > 0 ? n[5] : 0;
      // The low bits of the first two numbers choose the flags: n[0] = 3 makes the child floating,
      // and n[1] = 2 keeps it visible.
      child.floating = (n[0] & 1) != 0;
      child.visible = (n[1] & 1) == 0;
    }
    // The cap of 64 bounds the layout work. Nodes past it are still parsed.
    if (children.size() < 64) children.push_back(child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CSkinXml xml;
  // The result of Load is not checked, so the walk runs whether or not the text parsed.
  xml.Load(text.c_str());
  std::vector<StackChild> children;
  Walk(xml.GetRoot(), children);
  const SkinRect content{0, 0, 541, 402};
  for (bool horizontal : {false, true}) {
    // The fourth argument takes a value from 0 to 6 from the input length: 100 bytes give 2.
    StackResult result = LayoutStack(horizontal, content, SkinSize{541, 402}, static_cast<int>(size % 7), children,
                                     [&children](size_t index, SkinSize) {
                                       // The measure callback answers by position in children with
                                       // that child's fixed size.
                                       return SkinSize{children[index].fixed_width, children[index].fixed_height};
                                     });
    for (size_t i = 0; i < children.size(); ++i) {
      // The child's padding values are reused as the four offsets of the relative position.
      RelativePos relative{true, SkinSize{100, 100}, children[i].padding.left, children[i].padding.top,
                           children[i].padding.right, children[i].padding.bottom};
      SkinRect placed = PlaceFloating(content, SkinSize{children[i].padding.left, children[i].padding.top},
                                      SkinSize{children[i].fixed_width, children[i].fixed_height}, &relative);
      (void)FloatingPositionFrom(content, placed, SkinSize{-1, 1});
      (void)result.rects[i];
    }
  }
  return 0;
}
