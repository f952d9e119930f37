/*
 * Unit tests (GoogleTest) for the skin value readers and for ParseImageString. Each table case or
 * expectation pins one rule: exactly one separator between numbers, saturation at kMaxSkinNumber,
 * hex colours with an optional '#', only the exact text "true" being true, and attribute lists
 * ending at the first malformed pair. For image strings they pin that keys carry over from one
 * picture to the next, that a modifier's keys win, that dest is placed relative to the item, and
 * that reading stops at the first malformed item.
 */
#include "skin/markup_values.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "skin/image_string.h"

namespace SkinUI {
namespace {

TEST(MarkupValues, NumberListsTakeExactlyOneSeparatorAndStopAtTheEnd) {
  // Each case gives the text, the count ParseNumberList should return, and all four outputs,
  // including the zeros for numbers the text lacks.
  const struct {
    const char* text;
    int found;
    int expected[4];
  } cases[] = {
      {"1,2,3,4", 4, {1, 2, 3, 4}},
      {"16 15 -3 0", 4, {16, 15, -3, 0}},
      {"5", 1, {5, 0, 0, 0}},          // no read past the end
      {"1,,3,4", 3, {1, 0, 3, 4}},     // the empty one is 0
      {"", 0, {0, 0, 0, 0}},
      {"99999999999,-99999999", 2, {kMaxSkinNumber, -kMaxSkinNumber, 0, 0}},
      {"\xB0\xB2" "7", 1, {0, 7, 0, 0}},  // a double-byte character is no number, but one separator
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Not initialised here: the expected zeros hold only because ParseNumberList writes every slot
    // before reading.
    int n[4];
    EXPECT_EQ(ParseNumberList(c.text, n, 4), c.found);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(n[i], c.expected[i]) << i;
  }
}

TEST(MarkupValues, ColoursAreHexWithAnOptionalHash) {
  EXPECT_EQ(ParseColor("#FF000000"), 0xFF000000u);
  EXPECT_EQ(ParseColor("ff123456"), 0xFF123456u);
  // The value is taken as written, so six digits leave the alpha byte at 0.
  EXPECT_EQ(ParseColor("#000000"), 0u) << "six digits: alpha 0";
  EXPECT_EQ(ParseColor("  #80FFFFFF", true), 0x80FFFFFFu);
  // Without skip_spaces the '#' check fails. The whitespace skip then stops on '#', which is no
  // hex digit, so the result is 0.
  EXPECT_EQ(ParseColor("  #80FFFFFF", false), 0u);
  EXPECT_EQ(ParseColor("zz"), 0u);
  // Ten hex digits pass 32 bits; the reader pins the value above the limit and returns 0xFFFFFFFF.
  EXPECT_EQ(ParseColor("1FFFFFFFFF"), 0xFFFFFFFFu) << "too many digits saturate";
  EXPECT_TRUE(ParseBool("true"));
  EXPECT_FALSE(ParseBool("True"));
  EXPECT_FALSE(ParseBool("true "));
}

// Collects every pair handed to the callback, in the order ForEachListAttribute reads them.
std::vector<std::pair<std::string, std::string>> Pairs(const char* list) {
  std::vector<std::pair<std::string, std::string>> out;
  ForEachListAttribute(list, [&out](const char* name, const char* value) { out.emplace_back(name, value); });
  return out;
}

TEST(MarkupValues, AttributeListsEndAtTheFirstMalformedPair) {
  using P = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(Pairs("textcolor=\"#FF00FF00\" font=\"1\""), (P{{"textcolor", "#FF00FF00"}, {"font", "1"}}));
  EXPECT_EQ(Pairs("a=\"x y\" b=\"\""), (P{{"a", "x y"}, {"b", ""}}));
  // The comma after the first closing quote ends the list, so only the pair before it is applied.
  EXPECT_EQ(Pairs("a=\"1\",b=\"2\""), (P{{"a", "1"}})) << "no space after the quote";
  // An unquoted value makes the first pair malformed, so nothing at all is applied.
  EXPECT_EQ(Pairs("a=1 b=\"2\""), P{});
  EXPECT_EQ(Pairs("a=\"open"), P{});
  EXPECT_EQ(Pairs("a"), P{});
  EXPECT_EQ(Pairs(""), P{});
}

TEST(ImageString, PlainNameAndKeys) {
  const SkinRect item{10, 20, 110, 70};
  auto draws = ParseImageString("bk.png", nullptr, item);
  ASSERT_EQ(draws.size(), 1u);
  EXPECT_EQ(draws[0].name, "bk.png");
  EXPECT_EQ(draws[0].dest, item);

  draws = ParseImageString(
      "res='110' restype='png' source='0,39,148,79' corner='4,4,4,4' mask='#FFFF00FF' fade='128' "
      "hole='true' xtiled='true' ytiled='true' gray='true' dest='5,5,500,30'",
      nullptr, item);
  ASSERT_EQ(draws.size(), 1u);
  const ImageDraw& s = draws[0];
  EXPECT_EQ(s.name, "110");
  EXPECT_EQ(s.type, "png");
  EXPECT_EQ(s.source, (SkinRect{0, 39, 148, 79}));
  EXPECT_EQ(s.corner, (SkinRect{4, 4, 4, 4}));
  EXPECT_EQ(s.mask, 0xFFFF00FFu);
  EXPECT_EQ(s.fade, 128);
  EXPECT_TRUE(s.hole && s.xtiled && s.ytiled && s.gray);
  // dest is offset by the item's corner: (5+10, 5+20). Its right edge, 500+10, is held to the
  // item's right of 110, and its bottom is 30+20 = 50.
  EXPECT_EQ(s.dest, (SkinRect{15, 25, 110, 50})) << "relative to the item, right cut to it";
}

TEST(ImageString, ModifierOverridesAndEarlierPicturesAreDrawnFirst) {
  const SkinRect item{0, 0, 100, 100};
  auto draws = ParseImageString("file='a.png' dest='0,0,50,50'", "dest='1,2,3,4'", item);
  ASSERT_EQ(draws.size(), 1u);
  // The modifier's dest replaces the one in the picture string.
  EXPECT_EQ(draws[0].dest, (SkinRect{1, 2, 3, 4}));

  draws = ParseImageString("file='a.png' fade='10' file='b.png'", nullptr, item);
  ASSERT_EQ(draws.size(), 2u);
  EXPECT_EQ(draws[0].name, "a.png");
  EXPECT_EQ(draws[1].name, "b.png");
  // The fade set while reading a.png is still in force when b.png is read.
  EXPECT_EQ(draws[1].fade, 10) << "keys carry over to the next picture";

  draws = ParseImageString(" res='122' restype='png' fade='240'", nullptr, item);
  ASSERT_EQ(draws.size(), 1u) << "res before the first restype draws nothing yet";
  EXPECT_EQ(draws[0].name, "122");
}

TEST(ImageString, ReadingStopsAtTheFirstMalformedItemAndFadeIsClamped) {
  const SkinRect item{0, 0, 100, 100};
  auto draws = ParseImageString("file='a.png' bogus dest='1,1,2,2'", nullptr, item);
  ASSERT_EQ(draws.size(), 1u);
  // 'bogus' has no value, so reading stops there; the later dest is never applied and dest stays
  // the whole item.
  EXPECT_EQ(draws[0].dest, item);
  draws = ParseImageString("file='a.png',dest='1,1,2,2'", nullptr, item);
  EXPECT_EQ(draws[0].dest, item);
  draws = ParseImageString("file='a.png' fade='300'", nullptr, item);
  EXPECT_EQ(draws[0].fade, 255);
  // fade is clamped into 0..255, and a dest with only two numbers gets 0 for the missing ones.
  draws = ParseImageString("file='a.png' fade='-4' dest='1,2'", nullptr, item);
  EXPECT_EQ(draws[0].fade, 0);
  EXPECT_EQ(draws[0].dest, (SkinRect{1, 2, 0, 0}));
  draws = ParseImageString("file='unterminated", nullptr, item);
  // With an unterminated quote, the whole text is taken as a plain picture name.
  EXPECT_EQ(draws[0].name, "file='unterminated");
}

}  // namespace
}  // namespace SkinUI
