// The select list's reading of a page's message, its keyboard moves and
// type-ahead, where it goes on the screen, and the open dialog's file types
// for a file input's accept attribute.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pickers/file_types.h"
#include "pickers/select_list.h"

namespace korvac::runtime {
namespace {

SelectList ListOf(const Json& items, int selected = -1) {
  std::optional<SelectList> list = SelectList::FromMessage({{"items", items}, {"sel", selected}});
  EXPECT_TRUE(list.has_value());
  return list ? *list : *SelectList::FromMessage({{"items", Json::array({"0x"})}});
}

// 0 Apple | 1 Citrus (group) | 2 Orange | 3 Lemon (disabled) | 4 Pomelo | 5 Banana | 6 blueberry
const Json kFruit = Json::array({"0Apple", "2Citrus", "4Orange", "5Lemon", "4Pomelo", "0Banana", "0blueberry"});

TEST(SelectListTest, ReadsRowsAndOptionsFromThePage) {
  SelectList list = ListOf(kFruit, 2);
  ASSERT_EQ(list.rows().size(), 7u);
  EXPECT_EQ(list.rows()[1].text, L"Citrus");
  EXPECT_EQ(list.rows()[1].option, -1);
  EXPECT_EQ(list.rows()[2].option, 1);
  EXPECT_TRUE(list.rows()[2].in_group);
  EXPECT_TRUE(list.rows()[3].disabled);
  EXPECT_EQ(list.RowOfOption(list.selected_option()), 3);
  EXPECT_FALSE(list.Selectable(1));  // a group's label
  EXPECT_FALSE(list.Selectable(3));  // disabled
  EXPECT_TRUE(list.Selectable(4));

  // A hidden option keeps its index but has no row.
  SelectList hidden = ListOf(Json::array({"0a", "8", "0c"}));
  ASSERT_EQ(hidden.rows().size(), 2u);
  EXPECT_EQ(hidden.rows()[1].option, 2);
}

TEST(SelectListTest, HostileMessagesAreBoundedOrRefused) {
  struct Case {
    Json message;
    bool read;
    const char* why;
  };
  const Case cases[] = {
      {Json::object(), false, "no items"},
      {{{"items", "0a"}}, false, "items not a list"},
      {{{"items", Json::array()}}, false, "no rows"},
      {{{"items", Json::array({"0a", 7})}}, false, "a row that is not text loses the count"},
      {{{"items", Json::array({"0a", "za"})}}, false, "a flag that is not a hex digit"},
      {{{"items", Json::array({""})}}, false, "a row without its flag"},
      {{{"items", Json::array({"0a"})}, {"sel", "x"}}, true, "a malformed selection selects nothing"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SelectList::FromMessage(c.message).has_value(), c.read) << c.why;

  // Control and direction characters become spaces; texts are cut, never
  // in the middle of a character.
  SelectList cleaned = ListOf(Json::array({std::string("0a\tb\n\xE2\x80\xAE" "c")}));
  EXPECT_EQ(cleaned.rows()[0].text, L"a b  c");
  std::string long_text = "0";
  for (int i = 0; i < 1000; ++i) long_text += "\xF0\x9F\x98\x80";  // one character outside the BMP
  SelectList cut = ListOf(Json::array({long_text}));
  EXPECT_LE(cut.rows()[0].text.size(), SelectList::kMaxText);
  EXPECT_FALSE(cut.rows()[0].text.back() >= 0xD800 && cut.rows()[0].text.back() <= 0xDBFF);

  // Rows beyond the bound are dropped.
  Json many = Json::array();
  for (size_t i = 0; i < SelectList::kMaxRows + 10; ++i) many.push_back("0x");
  EXPECT_EQ(ListOf(many).rows().size(), SelectList::kMaxRows);
}

TEST(SelectListTest, KeysMoveOverSelectableRowsOnly) {
  SelectList list = ListOf(kFruit, 1);
  struct Case {
    int from, step, to;
    const char* why;
  };
  const Case cases[] = {
      {2, 1, 4, "down skips the disabled option"},
      {4, -1, 2, "up skips it too"},
      {2, -1, 0, "up skips the group's label"},
      {0, -1, 0, "up at the top stays"},
      {6, 1, 6, "down at the bottom stays"},
      {-1, 1, 0, "nothing highlighted: down goes to the first"},
      {-1, -1, 6, "nothing highlighted: up goes to the last"},
      {0, 3, 2, "a page down stops short of the disabled row"},
      {0, 100, 6, "a page down past the end goes to the last"},
      {6, -100, 0, "a page up past the start goes to the first"},
  };
  for (const Case& c : cases) EXPECT_EQ(list.Move(c.from, c.step), c.to) << c.why;
  EXPECT_EQ(list.First(), 0);
  EXPECT_EQ(list.Last(), 6);
}

TEST(SelectListTest, TypingFindsRowsByTheirStart) {
  SelectList list = ListOf(kFruit);
  struct Case {
    int from;
    std::wstring typed;
    int found;
    const char* why;
  };
  const Case cases[] = {
      {0, L"b", 5, "the next row starting with the letter"},
      {5, L"b", 6, "again: the one after, ignoring case"},
      {6, L"b", 5, "and round to the first"},
      {5, L"bb", 6, "a letter typed twice is that letter again"},
      {5, L"bl", 6, "more letters narrow the search"},
      {6, L"bl", 6, "and stay on a row that still matches"},
      {0, L"l", -1, "a disabled row is never found"},
      {0, L"x", -1, "nothing starts so"},
  };
  for (const Case& c : cases) EXPECT_EQ(list.Find(c.from, c.typed), c.found) << c.why;
}

TEST(SelectListTest, TheListGoesWhereItFits) {
  // A work area of 1000 x 800; rows 20 pixels; borders of 1.
  auto place = [](int top, int bottom, int rows, int content = 100, int left = 100) {
    PlacementInput in;
    in.anchor_left = left, in.anchor_right = left + 150;
    in.anchor_top = top, in.anchor_bottom = bottom;
    in.work_right = 1000, in.work_bottom = 800;
    in.content_width = content, in.row_height = 20, in.rows = rows;
    in.max_rows = 20, in.border = 1, in.scrollbar_width = 17;
    return PlaceList(in);
  };
  ListPlacement p = place(100, 126, 7);
  EXPECT_FALSE(p.above);
  EXPECT_EQ(p.y, 126);
  EXPECT_EQ(p.height, 7 * 20 + 2);
  EXPECT_EQ(p.width, 150);  // as wide as the element
  EXPECT_FALSE(p.scrolls);

  p = place(100, 126, 200);  // long: twenty rows and a scroll bar
  EXPECT_EQ(p.visible_rows, 20);
  EXPECT_TRUE(p.scrolls);

  p = place(700, 726, 7);  // no room below: above the element
  EXPECT_TRUE(p.above);
  EXPECT_EQ(p.y + p.height, 700);

  p = place(300, 326, 200);  // little room either way: the larger side, fewer rows
  EXPECT_FALSE(p.above);
  EXPECT_EQ(p.y, 326);
  EXPECT_LE(p.y + p.height, 800);
  EXPECT_EQ(p.visible_rows, 20);
  p = place(500, 526, 200);
  EXPECT_TRUE(p.above);
  EXPECT_GE(p.y, 0);

  p = place(100, 126, 7, 5000);  // very long texts: no wider than the work area
  EXPECT_EQ(p.width, 1000);
  EXPECT_EQ(p.x, 0);
  p = place(100, 126, 7, 300, 900);  // near the right edge: moved in
  EXPECT_EQ(p.x + p.width, 1000);
}

TEST(FileTypesTest, AcceptBecomesOneNamedTypeAndEveryFile) {
  struct Case {
    const char* accept;
    std::vector<std::wstring> names;
    const char* why;
  };
  const std::wstring all = L"所有文件 (*.*)";
  const Case cases[] = {
      {"", {all}, "no accept: every file"},
      {".png, .JPG", {L"图像文件 (*.png;*.jpg)", all}, "extensions, any case"},
      {"image/png,image/gif", {L"图像文件 (*.png;*.gif)", all}, "MIME types"},
      {"audio/*", {L"音频文件 (*.mp3;*.wav;*.ogg;*.oga;*.flac;*.aac;*.m4a;*.opus;*.weba)", all},
       "a MIME wildcard"},
      {".txt,.pdf", {L"支持的文件 (*.txt;*.pdf)", all}, "kinds mixed"},
      {"application/x-unknown", {all}, "an unknown type"},
      {".a;*.exe,.b*,.c d,../x", {all}, "patterns smuggled in are refused"},
      {".png,.png,image/png", {L"图像文件 (*.png)", all}, "each pattern once"},
  };
  for (const Case& c : cases) {
    std::vector<std::wstring> names;
    for (const FileType& t : FileTypesForAccept(c.accept)) names.push_back(t.name);
    EXPECT_EQ(names, c.names) << c.why;
  }
  // A huge attribute is read only so far.
  std::string huge;
  for (int i = 0; i < 100000; ++i) huge += ".e" + std::to_string(i) + ",";
  std::vector<FileType> types = FileTypesForAccept(huge);
  ASSERT_EQ(types.size(), 2u);
  EXPECT_LT(types[0].patterns.size(), 1000u);
}

}  // namespace
}  // namespace korvac::runtime
