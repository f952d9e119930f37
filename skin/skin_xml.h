#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace SkinUI {

enum class SkinXmlEncoding { Utf8 = 0, Utf16 = 1, Ansi = 2 };

class CSkinXml;

// One element of a parsed document: the pair (document, element index).
// A node stays valid as long as its document is neither reloaded nor
// destroyed.
class CSkinXmlNode {
 public:
  // An element shows at most this many attributes; later ones are not seen.
  static constexpr int kMaxAttributes = 64;

  CSkinXmlNode() = default;
  CSkinXmlNode(const CSkinXml* document, int element) : document_(document), element_(element) {}

  bool IsValid() const { return document_ != nullptr && element_ > 0; }
  CSkinXmlNode GetParent() const;
  CSkinXmlNode GetChild() const;
  CSkinXmlNode GetSibling() const;
  // The first child element of that name, or an invalid node.
  CSkinXmlNode GetChild(const char* name) const;
  bool HasChildren() const;
  const char* GetName() const;
  // The element's text before its first child, entities replaced.
  const char* GetValue() const;

  bool HasAttributes() const { return GetAttributeCount() > 0; }
  int GetAttributeCount() const;
  const char* GetAttributeName(int index) const;
  const char* GetAttributeValue(int index) const;
  // The empty string when the element has no such attribute.
  const char* GetAttributeValue(const char* name) const;
  // Copies at most `size` characters (the last one is always the NUL) and
  // says whether the attribute exists.
  bool GetAttributeValue(const char* name, char* buffer, size_t size) const;
  bool HasAttribute(const char* name) const;

 private:
  const CSkinXml* document_ = nullptr;
  int element_ = 0;
};

// A small XML reader for skin documents. The document is parsed in place in
// one writable buffer of narrow text in the ANSI code page; names and values
// are read straight out of that buffer. It knows elements, attributes in
// double quotes, the five named entities, declarations and comments, and
// nothing else. A failed load leaves the document empty and its error
// message and location readable.
class CSkinXml {
 public:
  // Files above this size are refused.
  static constexpr size_t kMaxFileSize = 4 * 1024 * 1024;

  CSkinXml() = default;
  explicit CSkinXml(const char* text) { Load(text); }
  CSkinXml(const CSkinXml&) = delete;
  CSkinXml& operator=(const CSkinXml&) = delete;

  bool IsValid() const { return elements_.size() > 1; }
  bool Load(const char* text);
  // The bytes are converted to the ANSI code page first (Windows only).
  bool LoadFromMem(const uint8_t* bytes, size_t size, SkinXmlEncoding encoding = SkinXmlEncoding::Utf8);
  bool LoadFromFile(const char* file_name, SkinXmlEncoding encoding = SkinXmlEncoding::Utf8);
  void Release();

  void SetPreserveWhitespace(bool preserve) { preserve_whitespace_ = preserve; }
  const char* GetLastErrorMessage() const { return error_message_.c_str(); }
  const char* GetLastErrorLocation() const { return error_location_.c_str(); }

  CSkinXmlNode GetRoot() const { return CSkinXmlNode(this, IsValid() ? 1 : 0); }

 private:
  friend class CSkinXmlNode;

  struct Element {
    uint32_t name = 0;     // offset of the name in the text
    uint32_t child = 0;    // first child, 0 = none
    uint32_t sibling = 0;  // next sibling, 0 = none
    uint32_t parent = 0;
    uint32_t data = 0;     // offset of the element's data
    uint32_t first_attribute = 0;  // into attributes_
    uint32_t attribute_count = 0;
  };
  struct Attribute {
    uint32_t name = 0;
    uint32_t value = 0;
  };

  // Takes the text (without its NUL) and parses it.
  bool LoadText(std::string text);
  bool Parse();
  // Reads data or an attribute value up to `end`, replacing entities and
  // (unless whitespace is preserved) shrinking runs of spaces; returns where
  // the written text ends.
  char* ParseData(char*& text, char end);
  bool ParseAttributes(char*& text, uint32_t element);
  bool Fail(const char* message, const char* location);

  const char* At(uint32_t offset) const { return text_.data() + offset; }

  std::vector<char> text_;  // the document, NUL-terminated
  std::vector<Element> elements_;
  std::vector<Attribute> attributes_;
  bool preserve_whitespace_ = true;
  std::string error_message_;
  std::string error_location_;
};

}  // namespace SkinUI
