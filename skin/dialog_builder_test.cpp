/*
 * Tests CDialogBuilder by building small skin documents against a fresh CSkinHostUI and inspecting
 * both the control tree that comes back and what the host registered. Most documents are passed as
 * strings beginning with '<'; one is written to a file so that it can include itself. Children are
 * reached through the IContainer interface of the root. The font test changes the process-wide
 * default face and clears it before it ends, so later hosts see the system's choice again.
 */
#include "skin/dialog_builder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "skin/container.h"
#include "skin/control.h"
#include "skin/skin_host.h"
#include "skin/vertical_layout.h"

namespace SkinUI {
namespace {

// Builds `document` with a host that has no window (so Window attributes
// are not applied) and returns the first control.
std::unique_ptr<CControlUI> Build(const char* document, CSkinHostUI* host,
                                  IDialogBuilderCallback* callback = nullptr) {
  // The builder is discarded when Build returns; from then on the unique_ptr owns the root control
  // that Create handed back.
  CDialogBuilder builder;
  return std::unique_ptr<CControlUI>(builder.Create(document, nullptr, callback, host));
}

IContainerUI* AsContainer(CControlUI* control) {
  // The cast assumes the control answers to "IContainer"; every caller picks a container tag for
  // the control it passes here.
  return static_cast<IContainerUI*>(control->GetInterface("IContainer"));
}

// Two Default lists name the tag Control, and only the first (width 10, height 20, name d) is
// kept. An element's own attributes are applied after its default list, so height 30 beats 20.
TEST(DialogBuilder, DefaultListsApplyBeforeOwnAttributesAndTheFirstListWins) {
  CSkinHostUI host;
  auto root = Build(
      "<Window>"
      "<Default name=\"Control\" value=\"width=&quot;10&quot; height=&quot;20&quot; name=&quot;d&quot;\"/>"
      "<Default name=\"Control\" value=\"width=&quot;99&quot;\"/>"
      "<VerticalLayout><Control height=\"30\"/><Control/></VerticalLayout>"
      "</Window>",
      &host);
  ASSERT_NE(root, nullptr);
  CControlUI* own = AsContainer(root.get())->GetItemAt(0);
  CControlUI* plain = AsContainer(root.get())->GetItemAt(1);
  EXPECT_EQ(own->GetFixedWidth(), 10) << "the second Default for the tag is dropped";
  EXPECT_EQ(own->GetFixedHeight(), 30) << "the element's own attribute overrides the default";
  EXPECT_EQ(plain->GetFixedHeight(), 20);
  EXPECT_EQ(plain->GetName(), "d");
  // The host keeps the list with its entities decoded: &quot; has become a real quote.
  EXPECT_STREQ(host.GetDefaultAttributeList("Control"), "width=\"10\" height=\"20\" name=\"d\"");
  EXPECT_EQ(host.GetDefaultAttributeList("Button"), nullptr);
}

// Each attribute is applied as it is read. pos "16,15,0,0" sets the position and gives a width of
// 0 - 16 = -16.
TEST(DialogBuilder, AttributesApplyInDocumentOrder) {
  CSkinHostUI host;
  auto root = Build("<Window><Control pos=\"16,15,0,0\" width=\"178\" height=\"20\"/></Window>", &host);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetFixedXY().cx, 16);
  EXPECT_EQ(root->GetFixedXY().cy, 15);
  EXPECT_EQ(root->GetFixedWidth(), 178);
  EXPECT_EQ(root->GetFixedHeight(), 20);
  // Here width comes first. The later pos yields a negative width, which is ignored, so 178
  // survives.
  auto later = Build("<Window><Control width=\"178\" pos=\"16,15,0,0\"/></Window>", &host);
  EXPECT_EQ(later->GetFixedWidth(), 178) << "a negative pos width is ignored";
}

// The child is added before visible="false" is applied to the layout, so hiding the parent also
// reaches the child that is already inside it.
TEST(DialogBuilder, FillsAContainerBeforeApplyingItsAttributes) {
  CSkinHostUI host;
  auto root = Build("<Window><VerticalLayout visible=\"false\"><Control/></VerticalLayout></Window>", &host);
  ASSERT_NE(root, nullptr);
  CControlUI* child = AsContainer(root.get())->GetItemAt(0);
  ASSERT_NE(child, nullptr);
  EXPECT_FALSE(child->IsVisible()) << "hidden through its parent, which was filled first";
}

// Three Font elements, of which the second has no name and is skipped, so indices 0 and 1 belong
// to the first and third.
TEST(DialogBuilder, RegistersFontsInOrderWithTheirDefaults) {
  CSkinHostUI host;
  auto root = Build(
      "<Window>"
      "<Font name=\"新宋体\" size=\"14\" bold=\"true\"/>"
      "<Font size=\"13\"/>"
      "<Font name=\"微软雅黑\" underline=\"True\"/>"
      "<Control/></Window>",
      &host);
  ASSERT_EQ(host.GetCustomFontCount(), 2u) << "a Font without a name is not registered";
  const TFontInfo* first = host.GetFontInfo(0);
  EXPECT_EQ(first->face, "新宋体");
  EXPECT_EQ(first->size, 14);
  EXPECT_TRUE(first->bold);
  const TFontInfo* second = host.GetFontInfo(1);
  EXPECT_EQ(second->face, "微软雅黑");
  EXPECT_EQ(second->size, 12) << "size defaults to 12";
  EXPECT_FALSE(second->underline) << "only the exact value true counts";
  // Index 7 is past the two custom fonts, so the lookup falls back to the default font.
  EXPECT_EQ(host.GetFont(7), host.GetDefaultFontInfo()->handle()) << "out of range: the default font";
  EXPECT_EQ(host.GetFont("新宋体", 14, true, false, false), first->handle());
  // The lookup matches face, size and style together: the same face with bold off finds nothing.
  EXPECT_EQ(host.GetFont("新宋体", 14, false, false, false), nullptr);
}

// The face of a font handle as it was asked for.
std::string FaceOf(HFONT font) {
  // Zero-initialised, so lfFaceName reads as empty if GetObjectA fails.
  LOGFONTA description{};
  ::GetObjectA(font, sizeof(description), &description);
  return description.lfFaceName;
}

// The host made before the change fixes the system face to compare against; asserting it differs
// keeps the test meaningful.
TEST(SkinFonts, TheProcessDefaultFaceServesTheDefaultFontAndFontsWithoutAFace) {
  CSkinHostUI before;
  const std::string system_face = before.GetDefaultFontInfo()->face;
  ASSERT_NE(system_face, "微软雅黑");

  CSkinHostUI::SetDefaultFontFace("微软雅黑");
  CSkinHostUI host;
  const TFontInfo* chosen = host.GetDefaultFontInfo();
  EXPECT_EQ(chosen->face, "微软雅黑");
  EXPECT_EQ(FaceOf(chosen->handle()), "微软雅黑");
  LOGFONTA gui{};
  ::GetObjectA(::GetStockObject(DEFAULT_GUI_FONT), sizeof(gui), &gui);
  // DEFAULT_GUI_FONT may give a negative lfHeight (a character height), hence the absolute value.
  EXPECT_EQ(chosen->size, std::abs(static_cast<int>(gui.lfHeight))) << "only the face changes";
  EXPECT_EQ(before.GetDefaultFontInfo()->face, system_face) << "a host made before keeps its font";

  // An empty face takes the process default face at the time the font is added.
  const HFONT faceless = host.AddFont("", 14, false, false, false);
  ASSERT_NE(faceless, nullptr);
  EXPECT_EQ(host.GetFontInfo(0)->face, "微软雅黑");
  EXPECT_EQ(FaceOf(faceless), "微软雅黑");
  EXPECT_EQ(FaceOf(host.AddFont("新宋体", 14, false, false, false)), "新宋体") << "an own face wins";
  host.SetDefaultFont("", 16, true, false, false);
  EXPECT_EQ(host.GetDefaultFontInfo()->face, "微软雅黑");

  // At most 31 bytes, never half a double-byte character.
  CSkinHostUI::SetDefaultFontFace("一二三四五六七八九十一二三四五六七八");
  // Fifteen two-byte characters take 30 bytes. The sixteenth would need bytes 31 and 32, so it is
  // dropped whole rather than split.
  EXPECT_EQ(CSkinHostUI::GetDefaultFontFace(), "一二三四五六七八九十一二三四五");
  CSkinHostUI::SetDefaultFontFace(nullptr);
  EXPECT_EQ(CSkinHostUI::GetDefaultFontFace(), "");
  // A host made after clearing the face falls back to the system face. A faceless font added to it
  // keeps the empty face.
  CSkinHostUI after;
  EXPECT_EQ(after.GetDefaultFontInfo()->face, system_face) << "no default face: the system's choice again";
  after.AddFont("", 14, false, false, false);
  EXPECT_EQ(after.GetFontInfo(0)->face, "");
}

// Records every tag it is asked about, but makes a control only for ButtonGif, so the builder has
// to cope with a null answer too.
class TagCallback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(const char* tag) override {
    last_tag = tag;
    if (std::string(tag) == "ButtonGif") return new CControlUI;
    return nullptr;
  }
  std::string last_tag;
};

TEST(DialogBuilder, UnknownTagsGoToTheCallbackOrAreSkippedWithTheirChildren) {
  CSkinHostUI host;
  const char* document =
      "<Window><VerticalLayout>"
      "<ButtonGif name=\"gif\"><Control name=\"inner\"/></ButtonGif>"
      "<Nonsense><Control name=\"lost\"/></Nonsense>"
      "<Control name=\"after\"/>"
      "</VerticalLayout></Window>";
  auto plain = Build(document, &host);
  ASSERT_NE(plain, nullptr);
  // With no callback both unknown elements are skipped together with their children, leaving only
  // "after".
  ASSERT_EQ(AsContainer(plain.get())->GetCount(), 1) << "without a callback both unknown tags go";
  EXPECT_EQ(AsContainer(plain.get())->GetItemAt(0)->GetName(), "after");

  TagCallback callback;
  auto called = Build(document, &host, &callback);
  ASSERT_EQ(AsContainer(called.get())->GetCount(), 2);
  EXPECT_EQ(AsContainer(called.get())->GetItemAt(0)->GetName(), "gif");
  // The callback is also asked about Nonsense; it returns null, so that element is skipped like
  // before.
  EXPECT_EQ(callback.last_tag, "Nonsense");
}

TEST(DialogBuilder, AChildOfAControlWithoutContainerFaceEndsTheWalk) {
  CSkinHostUI host;
  auto root = Build("<Window><VerticalLayout><Control><Control/></Control></VerticalLayout></Window>", &host);
  ASSERT_NE(root, nullptr);
  // A plain Control has no container face, so its nested Control has nowhere to go and is not
  // built.
  EXPECT_EQ(AsContainer(root.get())->GetCount(), 1) << "the outer control stays, its child is dropped";
}

// The first Include builds its source three times into the layout. The bare Include and the one
// with count 0 add nothing, and the final Control makes 3 + 1 = 4 items.
TEST(DialogBuilder, IncludesADocumentCountTimesIntoTheParent) {
  CSkinHostUI host;
  auto root = Build(
      "<Window><VerticalLayout>"
      "<Include count=\"3\" source=\"&lt;Window&gt;&lt;Default name=&quot;Control&quot; "
      "value=&quot;height=&amp;quot;7&amp;quot;&quot;/&gt;&lt;Control/&gt;&lt;/Window&gt;\"/>"
      "<Include/>"
      "<Include count=\"0\" source=\"&lt;Window&gt;&lt;Control/&gt;&lt;/Window&gt;\"/>"
      "<Control/>"
      "</VerticalLayout></Window>",
      &host);
  ASSERT_NE(root, nullptr);
  ASSERT_EQ(AsContainer(root.get())->GetCount(), 4);
  EXPECT_EQ(AsContainer(root.get())->GetItemAt(0)->GetFixedHeight(), 7);
  // The Default inside the included document reaches the shared host, so the outer document's own
  // Control also gets height 7.
  EXPECT_EQ(AsContainer(root.get())->GetItemAt(3)->GetFixedHeight(), 7)
      << "the included Default registered with the host";
}

// The file includes itself twice per level. The include budget shared with every nested builder
// ends the recursion, and only a lower bound on the item count is checked.
TEST(DialogBuilder, ASkinThatIncludesItselfStops) {
  FILE* file = std::fopen("self.xml", "wb");
  std::fputs("<Window><VerticalLayout><Control/><Include source=\"self.xml\" count=\"2\"/></VerticalLayout></Window>",
             file);
  std::fclose(file);
  CSkinHostUI host;
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root(builder.Create("self.xml", nullptr, nullptr, &host));
  ASSERT_NE(root, nullptr);
  EXPECT_GE(AsContainer(root.get())->GetCount(), 2);
  std::remove("self.xml");
}

// The load fails, so no Font is registered: resources are registered only from a document that
// parsed.
TEST(DialogBuilder, AFailedLoadBuildsNothingAndKeepsTheError) {
  CSkinHostUI host;
  CDialogBuilder builder;
  EXPECT_EQ(builder.Create("<Window><Font name=\"a\"/><Control></Window>", nullptr, nullptr, &host), nullptr);
  EXPECT_STREQ(builder.GetLastErrorMessage(), "Unmatched closing tag");
  EXPECT_EQ(host.GetCustomFontCount(), 0u);
  CDialogBuilder empty;
  // A document holding only a comment has no root element to build from.
  EXPECT_EQ(empty.Create("<!-- nothing -->", nullptr, nullptr, &host), nullptr);
}

// 5000 nested Containers. Walking first children down from the root counts one per built level and
// stops where GetItemAt(0) returns null.
TEST(DialogBuilder, DeepNestingIsCutAtTheDepthLimit) {
  std::string document = "<Window>";
  for (int i = 0; i < 5000; ++i) document += "<Container>";
  for (int i = 0; i < 5000; ++i) document += "</Container>";
  document += "</Window>";
  CSkinHostUI host;
  auto root = Build(document.c_str(), &host);
  ASSERT_NE(root, nullptr);
  int depth = 0;
  for (CControlUI* c = root.get(); c != nullptr; c = AsContainer(c)->GetItemAt(0)) ++depth;
  EXPECT_EQ(depth, CDialogBuilder::kMaxDepth);
}

}  // namespace
}  // namespace SkinUI
