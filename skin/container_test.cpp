#include "skin/container.h"

#include <gtest/gtest.h>

#include <memory>

#include "skin/control.h"
#include "skin/dialog_builder.h"
#include "skin/skin_host.h"
#include "tests/skin/canvas.h"

namespace SkinUI {
namespace {

// A host without a window holding a tree laid out in `client`.
struct Tree {
  explicit Tree(const char* document, RECT client = RECT{0, 0, 300, 200}) {
    CDialogBuilder builder;
    root = builder.Create(document, nullptr, nullptr, &host);
    EXPECT_NE(root, nullptr);
    host.AttachDialog(root);
    root->SetPos(client);
  }
  CControlUI* At(int x, int y) const { return host.FindControl(POINT{x, y}); }
  CControlUI* Named(const char* name) const { return host.FindControl(name); }

  CSkinHostUI host;
  CControlUI* root = nullptr;
};

TEST(Container, HitTestsRespectTheInsetForStackedChildrenOnly) {
  Tree tree(
      "<Window><VerticalLayout name=\"root\">"
      "<VerticalLayout name=\"box\" inset=\"10,10,10,10\" height=\"100\">"
      "<Control name=\"stacked\" padding=\"-10,-10,0,0\" height=\"40\"/>"
      "<Control name=\"floating\" float=\"true\" pos=\"0,0,5,5\"/>"
      "</VerticalLayout></VerticalLayout></Window>");
  // The stacked child reaches into the inset through its negative padding,
  // but a click there does not reach it; the floating child in the
  // container's corner, outside the inset area, still gets its click.
  EXPECT_EQ(tree.Named("stacked")->GetPos().left, 0);
  EXPECT_EQ(tree.At(5, 30)->GetName(), "box");
  EXPECT_EQ(tree.At(15, 30)->GetName(), "stacked");
  EXPECT_EQ(tree.At(2, 2)->GetName(), "floating");
  EXPECT_EQ(tree.At(200, 150)->GetName(), "root");
}

TEST(Container, HidingAContainerHidesItsDescendantsWithoutChangingTheirFlags) {
  Tree tree(
      "<Window><VerticalLayout name=\"root\"><VerticalLayout name=\"box\">"
      "<VerticalLayout name=\"inner\"><Control name=\"leaf\"/></VerticalLayout>"
      "</VerticalLayout></VerticalLayout></Window>");
  CControlUI* box = tree.Named("box");
  CControlUI* leaf = tree.Named("leaf");
  EXPECT_EQ(tree.At(50, 50), leaf);
  box->SetVisible(false);
  EXPECT_FALSE(leaf->IsVisible());
  EXPECT_EQ(tree.At(50, 50)->GetName(), "root");
  box->SetVisible(true);
  EXPECT_TRUE(leaf->IsVisible()) << "its own flag was never changed";
  EXPECT_EQ(tree.At(50, 50), leaf);
}

TEST(Container, MouseChildFalseKeepsClicksOnTheContainer) {
  Tree tree("<Window><VerticalLayout name=\"root\" mousechild=\"false\"><Control name=\"leaf\"/>"
            "</VerticalLayout></Window>");
  EXPECT_EQ(tree.At(50, 50), tree.root);
}

TEST(Container, ChildrenAddedToABoundTreeAreBoundAndNamedAtOnce) {
  Tree tree("<Window><VerticalLayout name=\"root\"/></Window>");
  auto* root = static_cast<IContainerUI*>(tree.root->GetInterface("IContainer"));
  auto* child = new CControlUI;
  child->SetName("late");
  ASSERT_TRUE(root->Add(child));
  EXPECT_EQ(child->GetManager(), &tree.host);
  EXPECT_EQ(child->GetParent(), tree.root);
  EXPECT_EQ(tree.Named("late"), child);
  CControlUI stray;
  EXPECT_FALSE(root->AddAt(&stray, 5)) << "no such position";
  // A destroyed child's name and pointers leave the host.
  static_cast<CContainerUI*>(tree.root)->SetDelayedDestroy(false);
  tree.host.SetFocus(child);
  EXPECT_EQ(tree.host.GetFocus(), child);
  ASSERT_TRUE(root->Remove(child));
  EXPECT_EQ(root->GetCount(), 0);
  EXPECT_EQ(tree.Named("late"), nullptr);
  EXPECT_EQ(tree.host.GetFocus(), nullptr);
}

TEST(Container, ARootTakesTheClientAreaAndFloatingChildrenKeepTheirEdge) {
  Tree tree(
      "<Window><HorizontalLayout name=\"root\" float=\"true\" pos=\"4,0,545,402\">"
      "<Control name=\"right\" float=\"true\" pos=\"-30,10,-10,30\"/>"
      "<Control name=\"bar\" float=\"true\" pos=\"0,339,0,0\" width=\"538\" height=\"16\"/>"
      "</HorizontalLayout></Window>",
      RECT{0, 0, 541, 402});
  EXPECT_EQ(tree.root->GetPos().left, 0);
  EXPECT_EQ(tree.root->GetPos().right, 541);
  const RECT& bar = tree.Named("bar")->GetPos();
  EXPECT_EQ(bar.left, 0);
  EXPECT_EQ(bar.top, 339);
  EXPECT_EQ(bar.right, 538);
  EXPECT_EQ(bar.bottom, 355);
  // pos -30,10,-10,30: x is -10 (from the right edge), width 20.
  EXPECT_EQ(tree.Named("right")->GetPos().right, 531);
  tree.root->SetPos(RECT{0, 0, 641, 402});
  EXPECT_EQ(tree.Named("right")->GetPos().right, 631) << "10 from the right edge, as before";
  EXPECT_EQ(tree.Named("right")->GetPos().left, 611);
}

// A container clips its stacked children to its inset area and its floating
// ones to its rectangle, and gives the context back with the clip it had:
// a later sibling draws unclipped by it, and a clip set before painting is
// the context's clip again afterwards.
TEST(Container, PaintingClipsChildrenAndPutsTheClipBack) {
  Tree tree(
      "<Window><VerticalLayout name=\"root\">"
      "<VerticalLayout name=\"box\" inset=\"10,10,10,10\" height=\"60\">"
      "<Control padding=\"-10,-10,0,0\" height=\"30\" bkcolor=\"#FFFF0000\"/>"
      "<Control float=\"true\" pos=\"250,40,290,80\" bkcolor=\"#FF0000FF\"/>"
      "</VerticalLayout>"
      "<Control name=\"after\" width=\"100\" height=\"20\" bkcolor=\"#FF00FF00\"/>"
      "</VerticalLayout></Window>");
  skintest::Canvas canvas(300, 200, 0xFFFFFFFF);
  const UniqueGdiObject outer(::CreateRectRgn(0, 0, 300, 70));
  ::SelectClipRgn(canvas.dc(), static_cast<HRGN>(outer.get()));
  tree.root->DoPaint(canvas.dc(), RECT{0, 0, 300, 200});
  EXPECT_EQ(canvas.At(5, 5), 0xFFFFFFu) << "the stacked child is kept out of the inset";
  EXPECT_EQ(canvas.At(15, 15), 0xFF0000u);
  EXPECT_EQ(canvas.At(280, 50), 0x0000FFu) << "a floating child draws over the inset";
  EXPECT_EQ(canvas.At(280, 65), 0xFFFFFFu) << "but not past its container";
  EXPECT_EQ(canvas.At(50, 65), 0x00FF00u) << "the sibling after the container draws unclipped";
  RECT box{};
  EXPECT_EQ(::GetClipBox(canvas.dc(), &box), SIMPLEREGION);
  EXPECT_EQ(box.bottom, 70) << "the clip set before painting is the context's clip again";
}

}  // namespace
}  // namespace SkinUI
