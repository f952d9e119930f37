/*
 * Tests CSkinXml from the outside: each parse error's message and the remaining text where it was
 * found, the links between nodes, entity replacement and attribute lookups, the 64-attribute
 * limit, double-byte text, deep nesting, the encodings LoadFromMem accepts and the errors of
 * LoadFromFile. Each test builds its own documents, and the file test creates its files in the
 * working directory and removes them afterwards. The last test feeds stored fuzzer inputs both to
 * the parser and to the dialog builder.
 */
#include "skin/skin_xml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/regression_inputs.h"
#include "skin/control.h"
#include "skin/dialog_builder.h"
#include "skin/skin_host.h"

namespace SkinUI {
namespace {

// One malformed document, the message Load must report for it, and the text left from the point of
// failure; `comment` names the case in the failure trace.
struct ErrorCase {
  const char* comment;
  const char* document;
  const char* message;
  const char* location;
};

TEST(SkinXml, ReportsEachErrorWithItsLocation) {
  // The location is the rest of the text from where parsing stopped: in "<a></ab>" the end name
  // matches "a" and then fails at "b>", and an empty location means the text ran out.
  const ErrorCase cases[] = {
      {"text before the first tag", "x<Window/>", "Expected start tag", "x<Window/>"},
      {"text between elements", "<a><b/>x</a>", "Expected start tag", "x</a>"},
      {"end tag of another name", "<a><b></c></a>", "Unmatched closing tag", "c></a>"},
      {"end tag whose name only begins like the start tag's", "<a></ab>", "Unmatched closing tag", "b>"},
      {"start tag cut off after an attribute", "<a b=\"c\"", "Expected start-tag closing", ""},
      {"a slash that does not close the tag", "<a / >", "Expected start-tag closing", "/ >"},
      {"value without double quotes", "<a b=c/>", "Expected attribute value", "c/>"},
      {"value in single quotes", "<a b='c'/>", "Expected attribute value", "'c'/>"},
      {"attribute name without =", "<a b/>", "Error while parsing attributes", "/>"},
      {"value running to the end of the text", "<a b=\"c/>", "Error while parsing attribute string", ""},
      {"name running to the end of the text", "<abc", "Error parsing element name", ""},
      {"nested element cut off inside its data", "<a><b><c>text", "Expected end-tag start", ""},
  };
  // Each case uses a fresh document, so no error carries over from one case to the next.
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.comment);
    CSkinXml xml;
    EXPECT_FALSE(xml.Load(c.document));
    EXPECT_STREQ(xml.GetLastErrorMessage(), c.message);
    EXPECT_STREQ(xml.GetLastErrorLocation(), c.location);
    EXPECT_FALSE(xml.GetRoot().IsValid()) << "a failed load leaves the document empty";
  }
}

// A bad document of 201 characters reports only its first 49 as the location: the x followed by 48
// y characters.
TEST(SkinXml, LocationIsCutTo49Characters) {
  CSkinXml xml;
  std::string tail(200, 'y');
  EXPECT_FALSE(xml.Load(("x" + tail).c_str()));
  EXPECT_EQ(std::string(xml.GetLastErrorLocation()), "x" + std::string(48, 'y'));
}

// A successful Load empties both error strings, so they only ever describe the latest load.
TEST(SkinXml, ErrorsAreClearedByTheNextLoad) {
  CSkinXml xml;
  EXPECT_FALSE(xml.Load("<a></b>"));
  EXPECT_TRUE(xml.Load("<a/>"));
  EXPECT_STREQ(xml.GetLastErrorMessage(), "");
  EXPECT_STREQ(xml.GetLastErrorLocation(), "");
}

// Declarations and comments, whether before the root or between children, produce no nodes, which
// is why Label's sibling is Button.
TEST(SkinXml, ReadsTheTreeInDocumentOrder) {
  CSkinXml xml;
  ASSERT_TRUE(xml.Load(
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<!-- a comment -->\n"
      "<Window size=\"541,402\">\n"
      "  <Font name=\"a\" />\n"
      "  <VerticalLayout><Label/><!-- inside --><Button /></VerticalLayout>\n"
      "</Window>\n"));
  CSkinXmlNode root = xml.GetRoot();
  ASSERT_TRUE(root.IsValid());
  EXPECT_STREQ(root.GetName(), "Window");
  EXPECT_STREQ(root.GetAttributeValue("size"), "541,402");
  CSkinXmlNode font = root.GetChild();
  EXPECT_STREQ(font.GetName(), "Font");
  EXPECT_FALSE(font.HasChildren());
  CSkinXmlNode layout = font.GetSibling();
  EXPECT_STREQ(layout.GetName(), "VerticalLayout");
  EXPECT_FALSE(layout.GetSibling().IsValid());
  EXPECT_STREQ(layout.GetChild().GetName(), "Label");
  EXPECT_STREQ(layout.GetChild().GetSibling().GetName(), "Button");
  EXPECT_FALSE(layout.GetChild().GetSibling().GetSibling().IsValid());
  // Wrapping one side in std::string makes EXPECT_EQ compare text rather than two pointers into
  // the document.
  EXPECT_EQ(layout.GetChild().GetParent().GetName(), std::string("VerticalLayout"));
}

// Only the five named entities are replaced; "&#38;" and the unknown "&bogus;" are kept exactly as
// written.
TEST(SkinXml, ReplacesNamedEntitiesAndKeepsNumericReferences) {
  CSkinXml xml;
  ASSERT_TRUE(xml.Load("<a text=\"x&amp;y&#38;z &lt;&gt;&quot;&apos; &bogus;\">d&amp;ata<b/></a>"));
  EXPECT_STREQ(xml.GetRoot().GetAttributeValue("text"), "x&y&#38;z <>\"' &bogus;");
  EXPECT_STREQ(xml.GetRoot().GetValue(), "d&ata") << "data is the text before the first child";
}

// Single quotes are ordinary characters inside a double-quoted value, and spaces around = are
// accepted.
TEST(SkinXml, ReadsValuesWithSingleQuotesAndSpacesAroundEquals) {
  CSkinXml xml;
  ASSERT_TRUE(xml.Load("<a bkimage=\"res='110' restype='png' corner='4,4,4,4'\" visible = \"true\"/>"));
  EXPECT_STREQ(xml.GetRoot().GetAttributeValue("bkimage"), "res='110' restype='png' corner='4,4,4,4'");
  EXPECT_STREQ(xml.GetRoot().GetAttributeValue("visible"), "true");
  EXPECT_EQ(xml.GetRoot().GetAttributeCount(), 2);
  EXPECT_STREQ(xml.GetRoot().GetAttributeValue("missing"), "");
  // A 6-byte buffer holds five characters plus the NUL, so the value comes back cut to "res='"
  // while the call still returns true.
  char buffer[6];
  EXPECT_TRUE(xml.GetRoot().GetAttributeValue("bkimage", buffer, sizeof(buffer)));
  EXPECT_STREQ(buffer, "res='");
  EXPECT_FALSE(xml.GetRoot().GetAttributeValue("missing", buffer, sizeof(buffer)));
}

// All 70 attributes parse without error, but only indexes 0 to 63 can be reached, whether by index
// or by name; index 64 gives the empty string.
TEST(SkinXml, ShowsOnlyTheFirst64Attributes) {
  std::string document = "<a";
  for (int i = 0; i < 70; ++i) document += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
  document += "/>";
  CSkinXml xml;
  ASSERT_TRUE(xml.Load(document.c_str()));
  CSkinXmlNode root = xml.GetRoot();
  EXPECT_EQ(root.GetAttributeCount(), 64);
  EXPECT_STREQ(root.GetAttributeName(63), "a63");
  EXPECT_STREQ(root.GetAttributeValue("a63"), "63");
  EXPECT_STREQ(root.GetAttributeValue("a64"), "") << "the 65th is not seen";
  EXPECT_STREQ(root.GetAttributeName(64), "");
}

TEST(SkinXml, KeepsDoubleByteCharactersWhole) {
  // GBK: 0xB0 0xB2 is one character; a trail byte never ends a value.
  CSkinXml xml;
  ASSERT_TRUE(xml.Load("<a text=\"\xB0\xB2\xD7\xB0\"/>"));
  EXPECT_STREQ(xml.GetRoot().GetAttributeValue("text"), "\xB0\xB2\xD7\xB0");
  // A lead byte right before the end of the text is not stepped over.
  EXPECT_FALSE(xml.Load("<a text=\"\xB0"));
  EXPECT_STREQ(xml.GetLastErrorMessage(), "Error while parsing attribute string");
}

// 200000 nested elements are loaded and then walked through GetChild, so the parse must not use
// one stack frame per level of nesting.
TEST(SkinXml, DeepNestingParsesWithoutExhaustingTheStack) {
  std::string document;
  for (int i = 0; i < 200000; ++i) document += "<a>";
  for (int i = 0; i < 200000; ++i) document += "</a>";
  CSkinXml xml;
  ASSERT_TRUE(xml.Load(document.c_str()));
  int depth = 0;
  for (CSkinXmlNode node = xml.GetRoot(); node.IsValid(); node = node.GetChild()) ++depth;
  EXPECT_EQ(depth, 200000);
}

// Whitespace and a comment alone load successfully but produce no element, so the root is invalid
// and queries on it return empty results.
TEST(SkinXml, AnEmptyDocumentHasNoRoot) {
  CSkinXml xml;
  EXPECT_TRUE(xml.Load("  <!-- nothing -->  "));
  EXPECT_FALSE(xml.GetRoot().IsValid());
  EXPECT_FALSE(xml.GetRoot().GetChild().IsValid());
  EXPECT_STREQ(xml.GetRoot().GetName(), "");
}

TEST(SkinXml, Utf8WithAndWithoutByteOrderMarkLoadTheSame) {
  // "安装" in UTF-8; the test's own literals are in code page 936.
  const std::string body = "<Window><Label text=\"\xE5\xAE\x89\xE8\xA3\x85\"/></Window>";
  const std::string marked = "\xEF\xBB\xBF" + body;
  // The same body, with and without the UTF-8 mark, loaded through the default Utf8 encoding, must
  // yield the same attribute text.
  for (const std::string& bytes : {body, marked}) {
    CSkinXml xml;
    ASSERT_TRUE(xml.LoadFromMem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    EXPECT_STREQ(xml.GetRoot().GetChild().GetAttributeValue("text"), "安装");
  }
}

// Builds the same UTF-16 text by hand in both byte orders, each behind its mark; the little-endian
// bytes without a mark, and a single byte, are both refused.
TEST(SkinXml, Utf16NeedsAByteOrderMark) {
  const std::u16string text = u"<a t=\"安\"/>";
  std::string little = "\xFF\xFE";
  std::string big = "\xFE\xFF";
  for (char16_t unit : text) {
    little += static_cast<char>(unit & 0xFF);
    little += static_cast<char>(unit >> 8);
    big += static_cast<char>(unit >> 8);
    big += static_cast<char>(unit & 0xFF);
  }
  for (const std::string& bytes : {little, big}) {
    CSkinXml xml;
    ASSERT_TRUE(xml.LoadFromMem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), SkinXmlEncoding::Utf16));
    EXPECT_STREQ(xml.GetRoot().GetAttributeValue("t"), "安");
  }
  CSkinXml xml;
  const std::string bare = little.substr(2);
  EXPECT_FALSE(xml.LoadFromMem(reinterpret_cast<const uint8_t*>(bare.data()), bare.size(), SkinXmlEncoding::Utf16));
  EXPECT_FALSE(xml.LoadFromMem(reinterpret_cast<const uint8_t*>("\xFF"), 1, SkinXmlEncoding::Utf16));
}

// Walks through the failure paths of LoadFromFile in turn, using one object: a missing file, a
// zero-byte file, a file one byte over kMaxFileSize, and finally a small file that must load.
TEST(SkinXml, FileErrors) {
  CSkinXml xml;
  EXPECT_FALSE(xml.LoadFromFile("no such skin.xml"));
  EXPECT_STREQ(xml.GetLastErrorMessage(), "Error opening file");
  FILE* file = std::fopen("empty skin.xml", "wb");
  std::fclose(file);
  EXPECT_FALSE(xml.LoadFromFile("empty skin.xml"));
  EXPECT_STREQ(xml.GetLastErrorMessage(), "File is empty");
  file = std::fopen("large skin.xml", "wb");
  std::string block(1024 * 1024, ' ');
  for (int i = 0; i < 4; ++i) std::fwrite(block.data(), 1, block.size(), file);
  std::fwrite("x", 1, 1, file);
  std::fclose(file);
  EXPECT_FALSE(xml.LoadFromFile("large skin.xml"));
  EXPECT_STREQ(xml.GetLastErrorMessage(), "File too large");
  file = std::fopen("good skin.xml", "wb");
  std::fputs("<a b=\"c\"/>", file);
  std::fclose(file);
  EXPECT_TRUE(xml.LoadFromFile("good skin.xml"));
  EXPECT_STREQ(xml.GetRoot().GetAttributeValue("b"), "c");
  std::remove("empty skin.xml");
  std::remove("large skin.xml");
  std::remove("good skin.xml");
}

}  // namespace
}  // namespace SkinUI

namespace SkinUI {
namespace {

// What the fuzzer once stumbled on: each input parses or fails with a
// message, and builds without a crash.
TEST(SkinXml, FuzzRegressionsParseAndBuild) {
  // The stored inputs for the "skin_markup" corpus; an empty list counts as a failure.
  const std::vector<std::string> inputs = korvac_fuzz::RegressionInputs("skin_markup");
  EXPECT_FALSE(inputs.empty());
  for (const std::string& input : inputs) {
    CSkinXml xml;
    // A failed parse is allowed, but it must come with a non-empty message.
    if (!xml.Load(input.c_str())) {
      EXPECT_STRNE(xml.GetLastErrorMessage(), "");
    }
    CSkinHostUI host;
    CDialogBuilder builder;
    // The same input is also loaded into the builder's markup and built into controls against a
    // host, and whatever Create returns is deleted at once.
    builder.GetMarkup()->Load(input.c_str());
    delete builder.Create(nullptr, &host, nullptr);
  }
}

}  // namespace
}  // namespace SkinUI
