/*
 * Parses skin markup in place, inside one private copy of the text, into a flat table of elements
 * and a table of attributes. Elements are linked by index (parent, first child, next sibling),
 * with 0 meaning none. Attributes are stored as offsets into that text. CSkinXmlNode is a handle
 * made of a document pointer and an element index; its getters read names, values and attributes
 * straight out of the document's text, and an invalid handle yields empty results. Loading resets
 * the tables and parses; on failure it empties them again but keeps a clipped error message and
 * location. Names and values are terminated, and entities decoded, by overwriting the copied text.
 */
#include "skin/skin_xml.h"

#include <cstring>

#include "skin/markup_text.h"

namespace SkinUI {
namespace {

// Fail clips its error text and its location to at most these many bytes.
constexpr size_t kMaxErrorMessage = 99;
constexpr size_t kMaxErrorLocation = 49;

inline void SkipSpaces(char*& p) {
  while (IsMarkupSpace(*p)) ++p;
}
// Only ASCII letters, digits, '_' and ':' count, so a name containing '-' or '.' stops early and
// the attribute parser then fails at that character.
inline bool IsNameChar(char c) {
  return c == '_' || c == ':' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9');
}
inline void SkipName(char*& p) {
  while (IsNameChar(*p)) ++p;
}

// At most `limit` bytes of `text`, never ending inside a double-byte
// character.
std::string Clip(const char* text, size_t limit) {
  // Steps over whole characters with NextChar and stops before the one that would pass the limit:
  // with limit 3 and a text of 'a', a two-byte character and 'b', it keeps 'a' and the pair (3
  // bytes) and drops 'b'.
  const char* p = text;
  while (*p != '\0') {
    const char* next = NextChar(p);
    if (static_cast<size_t>(next - text) > limit) break;
    p = next;
  }
  return std::string(text, p);
}

}  // namespace

// ---------------------------------------------------------------------------
// CSkinXmlNode

CSkinXmlNode CSkinXmlNode::GetParent() const {
  // Links hold element indexes, with 0 for none; an invalid handle gives a default node.
  if (!IsValid()) return {};
  return CSkinXmlNode(document_, static_cast<int>(document_->elements_[element_].parent));
}

CSkinXmlNode CSkinXmlNode::GetChild() const {
  if (!IsValid()) return {};
  return CSkinXmlNode(document_, static_cast<int>(document_->elements_[element_].child));
}

CSkinXmlNode CSkinXmlNode::GetSibling() const {
  if (!IsValid()) return {};
  return CSkinXmlNode(document_, static_cast<int>(document_->elements_[element_].sibling));
}

// Returns the first direct child whose name matches exactly, case included, or an invalid node.
CSkinXmlNode CSkinXmlNode::GetChild(const char* name) const {
  for (CSkinXmlNode child = GetChild(); child.IsValid(); child = child.GetSibling()) {
    if (std::strcmp(child.GetName(), name) == 0) return child;
  }
  return {};
}

bool CSkinXmlNode::HasChildren() const {
  return IsValid() && document_->elements_[element_].child != 0;
}

const char* CSkinXmlNode::GetName() const {
  if (!IsValid()) return "";
  return document_->At(document_->elements_[element_].name);
}

// For a self-closing element the data offset points at a byte set to '\0', so the value is empty;
// for other elements it is the text up to the first '<', whether that starts a child or the end
// tag.
const char* CSkinXmlNode::GetValue() const {
  if (!IsValid()) return "";
  return document_->At(document_->elements_[element_].data);
}

int CSkinXmlNode::GetAttributeCount() const {
  if (!IsValid()) return 0;
  uint32_t count = document_->elements_[element_].attribute_count;
  // Attributes past kMaxAttributes are stored but cannot be reached through a node.
  return count > kMaxAttributes ? kMaxAttributes : static_cast<int>(count);
}

const char* CSkinXmlNode::GetAttributeName(int index) const {
  if (index < 0 || index >= GetAttributeCount()) return "";
  const auto& e = document_->elements_[element_];
  return document_->At(document_->attributes_[e.first_attribute + index].name);
}

const char* CSkinXmlNode::GetAttributeValue(int index) const {
  if (index < 0 || index >= GetAttributeCount()) return "";
  const auto& e = document_->elements_[element_];
  return document_->At(document_->attributes_[e.first_attribute + index].value);
}

// The first attribute with the name wins; "" comes back both when it is missing and when its value
// is empty, and HasAttribute tells these apart.
const char* CSkinXmlNode::GetAttributeValue(const char* name) const {
  int count = GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(GetAttributeName(i), name) == 0) return GetAttributeValue(i);
  }
  return "";
}

bool CSkinXmlNode::HasAttribute(const char* name) const {
  int count = GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(GetAttributeName(i), name) == 0) return true;
  }
  return false;
}

// Copies at most size - 1 bytes, cut on a character boundary, plus the terminator. With size 0
// nothing is written, but a present attribute still returns true; an absent one returns false and
// leaves the buffer untouched.
bool CSkinXmlNode::GetAttributeValue(const char* name, char* buffer, size_t size) const {
  int count = GetAttributeCount();
  for (int i = 0; i < count; ++i) {
    if (std::strcmp(GetAttributeName(i), name) != 0) continue;
    if (size > 0) {
      std::string value = Clip(GetAttributeValue(i), size - 1);
      std::memcpy(buffer, value.c_str(), value.size() + 1);
    }
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// CSkinXml

void CSkinXml::Release() {
  text_.clear();
  elements_.clear();
  attributes_.clear();
}

bool CSkinXml::Load(const char* text) {
  // A null pointer loads as empty text, which parses to a document with no elements.
  return LoadText(std::string(text != nullptr ? text : ""));
}

bool CSkinXml::LoadText(std::string text) {
  Release();
  error_message_.clear();
  error_location_.clear();
  // Offsets into the text are 32-bit.
  if (text.size() >= 0x7FFFFFFF) return Fail("File too large", "");
  // The copy gets its own terminator, and every scan stops at it.
  text_.assign(text.begin(), text.end());
  text_.push_back('\0');
  // On failure the tables are dropped, but the error message and location set by Fail stay for the
  // caller.
  if (!Parse()) {
    Release();
    return false;
  }
  return true;
}

// Always returns false, so callers can return its result directly.
bool CSkinXml::Fail(const char* message, const char* location) {
  error_message_ = Clip(message, kMaxErrorMessage);
  error_location_ = Clip(location != nullptr ? location : "", kMaxErrorLocation);
  return false;
}

// Decodes in place: each entity is shorter than its text, so `dest` never passes `text`. It stops
// at `end` or '\0' and returns the end of the decoded bytes; for example, "a &lt; b" becomes "a <
// b". Only a plain ' ' starts collapsing, which drops the whitespace after it unless
// preserve_whitespace_ is set. Other characters are copied whole via NextChar, so the trail byte
// of a double-byte character is never compared with `end` or '&'.
char* CSkinXml::ParseData(char*& text, char end) {
  char* dest = text;
  while (*text != '\0' && *text != end) {
    if (*text == '&') {
      // Each '&' in a run is decoded on its own, so "&&amp;" gives "&&".
      while (*text == '&') {
        ++text;
        static const struct {
          const char* name;
          char value;
        } kEntities[] = {{"amp;", '&'}, {"apos;", '\''}, {"gt;", '>'}, {"lt;", '<'}, {"quot;", '"'}};
        char replacement = '&';  // an unknown entity stays a literal '&'
        for (const auto& entity : kEntities) {
          size_t length = std::strlen(entity.name);
          if (std::strncmp(text, entity.name, length) == 0) {
            replacement = entity.value;
            text += length;
            break;
          }
        }
        *dest++ = replacement;
      }
      if (*text == end || *text == '\0') break;
    }
    if (*text == ' ') {
      *dest++ = *text++;
      if (!preserve_whitespace_) SkipSpaces(text);
    } else {
      char* next = NextChar(text);
      while (text < next) *dest++ = *text++;
    }
  }
  return dest;
}

bool CSkinXml::ParseAttributes(char*& text, uint32_t element) {
  // Set even when the element has no attributes, so first_attribute plus the count always
  // addresses the element's own run.
  elements_[element].first_attribute = static_cast<uint32_t>(attributes_.size());
  for (;;) {
    SkipSpaces(text);
    if (*text == '\0' || *text == '>' || *text == '/') return true;
    char* name = text;
    SkipName(text);
    char* name_end = text;
    SkipSpaces(text);
    // A name must be followed by '='; that '=' then becomes a space and the name is terminated in
    // place.
    if (*text != '=') return Fail("Error while parsing attributes", text);
    *text++ = ' ';
    *name_end = '\0';
    SkipSpaces(text);
    // Values need double quotes; a single-quoted value fails here.
    if (*text != '"') return Fail("Expected attribute value", text);
    ++text;
    char* value = text;
    char* value_end = ParseData(text, '"');
    // A value whose closing quote never comes fails here.
    if (*text == '\0') return Fail("Error while parsing attribute string", text);
    // The bytes that entity replacement freed become spaces.
    *value_end = '\0';
    for (char* fill = value_end + 1; fill <= text; ++fill) *fill = ' ';
    ++text;
    attributes_.push_back({static_cast<uint32_t>(name - text_.data()),
                           static_cast<uint32_t>(value - text_.data())});
    ++elements_[element].attribute_count;
  }
}

bool CSkinXml::Parse() {
  // One frame per open element whose children are being read; the frame of
  // the document itself has element 0. Kept on the heap so that deep
  // nesting cannot exhaust the stack.
  struct Frame {
    uint32_t element;
    uint32_t last_child;
    char* data_end;  // where the element's data ends, terminated at its end tag
    char* name;
    size_t name_length;
  };
  std::vector<Frame> open;
  elements_.emplace_back();  // entry 0 is reserved
  // The document frame has no name and no data to terminate.
  open.push_back({0, 0, nullptr, nullptr, 0});
  char* p = text_.data();
  // When the text ends, the data of every element still open is terminated where it ended.
  auto finish = [&open] {
    for (const Frame& frame : open) {
      if (frame.data_end != nullptr) *frame.data_end = '\0';
    }
    return true;
  };

  for (;;) {
    // Taken afresh on each pass, because pushing a frame can move the vector.
    Frame& frame = open.back();
    SkipSpaces(p);
    // The text may end only in the document frame or in the first element's frame, so a missing
    // end tag is accepted for the top element alone.
    if (*p == '\0' && frame.element <= 1) return finish();
    if (*p != '<') return Fail("Expected start tag", p);
    // An end tag first terminates the open element's data; this waits until now because the data's
    // end can be the very '<' the parser still had to read.
    if (p[1] == '/') {
      // The end tag of the open element; at the top level it ends the
      // document.
      if (open.size() == 1) return finish();
      *frame.data_end = '\0';
      p += 2;
      SkipSpaces(p);
      // Compares only as many bytes as the open name has, so a longer name in the end tag fails at
      // the '>' check instead.
      if (std::strncmp(p, frame.name, frame.name_length) != 0) return Fail("Unmatched closing tag", p);
      p += frame.name_length;
      SkipSpaces(p);
      if (*p != '>') return Fail("Unmatched closing tag", p);
      ++p;
      open.pop_back();
      continue;
    }
    ++p;
    SkipSpaces(p);
    // Declarations and comments are skipped up to the next "?>" or "->", or to the end of the text
    // if there is none.
    if (*p == '?' || *p == '!') {
      const char* close = *p == '?' ? "?>" : "->";
      char* found = std::strstr(p, close);
      p = found != nullptr ? found + 2 : p + std::strlen(p);
      continue;
    }

    uint32_t e = static_cast<uint32_t>(elements_.size());
    elements_.emplace_back();
    elements_[e].parent = frame.element;
    // A new element becomes its parent's first child or the next sibling of the last one added, so
    // document order is kept.
    if (frame.last_child != 0) {
      elements_[frame.last_child].sibling = e;
    } else {
      elements_[frame.element].child = e;
    }
    frame.last_child = e;
    uint32_t parent = frame.element;  // `frame` may move once a frame is pushed

    char* name = p;
    elements_[e].name = static_cast<uint32_t>(p - text_.data());
    SkipName(p);
    char* name_end = p;
    // Text that ends inside the name fails.
    if (*p == '\0') return Fail("Error parsing element name", p);
    if (!ParseAttributes(p, e)) return false;
    SkipSpaces(p);
    // The name is terminated only after its attributes are read, because a '\0' right after it
    // would stop the attribute scan at once.
    if (p[0] == '/' && p[1] == '>') {
      elements_[e].data = static_cast<uint32_t>(p - text_.data());
      *p = '\0';
      *name_end = '\0';
      p += 2;
      continue;
    }
    if (*p != '>') return Fail("Expected start-tag closing", p);
    ++p;
    elements_[e].data = static_cast<uint32_t>(p - text_.data());
    // Data runs up to the next '<'; its end is kept in the new frame and terminated later.
    char* data_end = ParseData(p, '<');
    size_t name_length = static_cast<size_t>(name_end - name);
    *name_end = '\0';
    // A top-level element whose data reaches the end of the text completes the document without an
    // end tag.
    if (*p == '\0' && parent <= 1) {
      *data_end = '\0';
      return finish();
    }
    if (*p != '<') return Fail("Expected end-tag start", p);
    open.push_back({e, 0, data_end, name, name_length});
  }
}

}  // namespace SkinUI
