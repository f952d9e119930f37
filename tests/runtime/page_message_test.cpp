// The page script's messages as the runtime reads them: every field checked,
// bounded and turned into what the window shows; anything else ignored.
#include "page_input/page_message.h"
#include "pickers/page_world.h"

#include <gtest/gtest.h>

#include <string>

namespace korvac::runtime {
namespace {

TEST(PageMessageTest, CssCursorsAreSystemCursors) {
  const struct {
    const char* css;
    PageCursor cursor;
  } cases[] = {
      {"pointer", PageCursor::Hand},
      {"text", PageCursor::IBeam},
      {"move", PageCursor::Move},
      {"ew-resize", PageCursor::ResizeWE},
      {"nwse-resize", PageCursor::ResizeNWSE},
      {"not-allowed", PageCursor::NotAllowed},
      {"none", PageCursor::None},
      {"default", PageCursor::Arrow},
      // No system cursor, or no cursor at all: the arrow.
      {"grab", PageCursor::Arrow},
      {"url(x.png)", PageCursor::Arrow},
      {"", PageCursor::Arrow},
      {"POINTER", PageCursor::Arrow},  // computed styles are lower case
  };
  for (const auto& c : cases) EXPECT_EQ(CursorFromCss(c.css), c.cursor) << c.css;
}

TEST(PageMessageTest, TitlesBecomeHarmlessTooltipText) {
  const struct {
    std::string title;
    std::wstring shown;
  } cases[] = {
      {"保存 & 退出", L"保存 & 退出"},
      {"a\tb\r\nc\rd\ne", L"a b\nc\nd\ne"},
      // Terminal escapes, NULs, C1 controls and direction overrides dropped.
      {std::string("x\x1b[31my\0z", 9) + "\xc2\x85" + "\xe2\x80\xae" + "evil", L"x[31myzevil"},
      {"  \r\n\t ", L""},
      {"\n  padded  \n", L"padded"},
      // A word longer than a line is broken.
      {std::string(40, 'w'), std::wstring(32, L'w') + L"\n" + std::wstring(8, L'w')},
      {"\xff\xfe broken utf-8", L"\xfffd\xfffd broken utf-8"},
  };
  for (const auto& c : cases) EXPECT_EQ(TooltipText(c.title), c.shown) << c.title;
}

TEST(PageMessageTest, TooltipsAreBounded) {
  const std::wstring long_text = TooltipText(std::string(1 << 20, 'x'));
  EXPECT_EQ(long_text.size(), kMaxTooltip);
  // Characters outside the BMP are never cut in half, at a line break or at
  // the end.
  std::string emoji;
  for (int i = 0; i < 2000; ++i) emoji += "\xf0\x9f\x98\x80";  // U+1F600
  const std::wstring shown = TooltipText(emoji);
  ASSERT_FALSE(shown.empty());
  EXPECT_LE(shown.size(), kMaxTooltip);
  for (size_t i = 0; i < shown.size(); ++i) {
    const bool high = shown[i] >= 0xD800 && shown[i] <= 0xDBFF;
    const bool low = shown[i] >= 0xDC00 && shown[i] <= 0xDFFF;
    if (high) {
      EXPECT_TRUE(i + 1 < shown.size() && shown[i + 1] >= 0xDC00 && shown[i + 1] <= 0xDFFF) << i;
    }
    if (low) {
      EXPECT_TRUE(i > 0 && shown[i - 1] >= 0xD800 && shown[i - 1] <= 0xDBFF) << i;
    }
  }
}

TEST(PageMessageTest, MessagesAreCheckedAndBounded) {
  using Kind = PageMessage::Kind;
  const struct {
    const char* what;
    std::string payload;
    Kind kind;
  } cases[] = {
      {"not JSON", "{\"t\":", Kind::Invalid},
      {"not an object", "[\"hover\"]", Kind::Invalid},
      {"unknown type", R"({"k":"file-chooser","path":"C:\\"})", Kind::Invalid},
      {"type of the wrong kind", R"({"k":7})", Kind::Invalid},
      {"hover", R"({"k":"hover","cursor":"pointer","title":"提示"})", Kind::Hover},
      {"menu", R"({"k":"menu","x":5,"y":6,"editable":true})", Kind::Menu},
      {"copy", R"({"k":"copy","text":"abc"})", Kind::Copy},
      {"caret", R"({"k":"caret","x":1,"y":2,"w":3,"h":4})", Kind::Caret},
  };
  for (const auto& c : cases) EXPECT_EQ(ParsePageMessage(Parse(c.payload)).kind, c.kind) << c.what;

  // Wrongly typed fields read as nothing; coordinates are clamped.
  PageMessage hover = ParsePageMessage(Parse(R"({"k":"hover","cursor":["pointer"],"title":{"a":1}})"));
  EXPECT_EQ(hover.cursor, PageCursor::Arrow);
  EXPECT_EQ(hover.title, L"");
  PageMessage menu = ParsePageMessage(Parse(
      R"({"k":"menu","x":1e300,"y":-1e300,"editable":"yes","selection":1,"top":true})"));
  EXPECT_EQ(menu.x, 100000);
  EXPECT_EQ(menu.y, -100000);
  EXPECT_FALSE(menu.editable);
  EXPECT_FALSE(menu.selection);
  EXPECT_TRUE(menu.top_frame);
  PageMessage caret = ParsePageMessage(Parse(R"({"k":"caret","x":1,"y":2,"w":-3,"h":4})"));
  EXPECT_TRUE(caret.has_caret);
  EXPECT_EQ(caret.width, 0);
  EXPECT_FALSE(ParsePageMessage(Parse(R"({"k":"caret"})")).has_caret);

  // Copied text is bounded, without leaving half a character.
  std::string text;
  for (size_t i = 0; i < kMaxCopiedText; ++i) text += "\xf0\x9f\x98\x80";
  PageMessage copy = ParsePageMessage(Json{{"k", "copy"}, {"text", text}});
  EXPECT_EQ(copy.text.size(), kMaxCopiedText);
  EXPECT_EQ(copy.text.back(), 0xDE00);  // the second half of the last whole U+1F600
}

// The page world the script shares with the runtime's other features takes
// a message only from its own context in a frame of the page, and only up to
// its bound; anything else never reaches a feature.
TEST(PageMessageTest, TheWorldDropsForeignAndOversizedMessages) {
  PageWorld world(nullptr);
  int handled = 0;
  world.Handle("copy", [&handled](const PageWorld::Message&) { ++handled; });
  auto created = [](int id, const std::string& name, bool is_default) {
    return Json{{"context", {{"id", id}, {"name", name},
                             {"auxData", {{"frameId", "F"}, {"isDefault", is_default}}}}}};
  };
  // The page's own context, and one the page named like the world.
  EXPECT_FALSE(world.OnSessionEvent("Runtime.executionContextCreated", created(1, "", true)));
  EXPECT_FALSE(world.OnSessionEvent("Runtime.executionContextCreated",
                                    created(2, PageWorld::Name(), true)));
  EXPECT_TRUE(world.OnSessionEvent("Runtime.executionContextCreated",
                                   created(3, PageWorld::Name(), false)));
  EXPECT_EQ(world.ContextOf("F"), 3);

  const std::string copy = R"({"k":"copy","text":"x"})";
  auto call = [](int context, Json payload) {
    return Json{{"name", PageWorld::BindingName()}, {"executionContextId", context},
                {"payload", std::move(payload)}};
  };
  const struct {
    const char* what;
    Json params;
  } dropped[] = {
      {"from the page's context", call(1, copy)},
      {"from a context named like the world", call(2, copy)},
      {"from an unknown context", call(9, copy)},
      {"not text", call(3, Json{{"k", "copy"}})},
      {"too large", call(3, R"({"k":"copy","text":")" +
                                std::string(PageWorld::kMaxMessageBytes, 'a') + "\"}")},
  };
  for (const auto& c : dropped)
    EXPECT_TRUE(world.OnSessionEvent("Runtime.bindingCalled", c.params)) << c.what;
  // Another binding's call is not the world's.
  EXPECT_FALSE(world.OnSessionEvent("Runtime.bindingCalled",
                                    Json{{"name", "other"}, {"executionContextId", 3},
                                         {"payload", copy}}));
  // A destroyed context is forgotten.
  world.OnSessionEvent("Runtime.executionContextDestroyed", Json{{"executionContextId", 3}});
  EXPECT_EQ(world.ContextOf("F"), 0);
  EXPECT_TRUE(world.OnSessionEvent("Runtime.bindingCalled", call(3, copy)));
  EXPECT_EQ(handled, 0);
}

}  // namespace
}  // namespace korvac::runtime
