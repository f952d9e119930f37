// The skins' pictures as the toolkit sees them: every resource of type PNG
// that the program's artwork fragment put into this program is decoded
// through the skin host's image cache (a failure ends the program with 1),
// and the first wizard step, built from a skin of controls placed where the
// art expects them, is painted offscreen into a PNG file to look at.
//
// Usage: artwork_render.exe OUT.png
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/text.h"
#include "skin/control.h"
#include "skin/dialog_builder.h"
#include "skin/gdi_handles.h"
#include "skin/image_loader.h"
#include "skin/markup_values.h"
#include "skin/skin_host.h"
#include "skin/window_wnd.h"
#include "tests/skin/png_writer.h"

using namespace SkinUI;

namespace {

// Placeholder text in a host font, left or centred, in a given colour:
// the skins' labels and buttons are not what is looked at here.
class TextUI : public CControlUI {
 public:
  const char* GetClass() const override { return "ArtworkTextUI"; }
  void SetAttribute(const char* name, const char* value) override {
    if (std::strcmp(name, "font") == 0) font_ = ParseNumber(value);
    else if (std::strcmp(name, "textcolor") == 0) colour_ = ParseColor(value);
    else if (std::strcmp(name, "align") == 0) centre_ = std::strcmp(value, "center") == 0;
    else CControlUI::SetAttribute(name, value);
  }
  void PaintText(HDC dc) override {
    if (text_.empty() || host_ == nullptr) return;
    ScopedSelect font(dc, host_->GetFont(font_));
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, RGB((colour_ >> 16) & 0xFF, (colour_ >> 8) & 0xFF, colour_ & 0xFF));
    std::wstring wide = korvac::AnsiToWide(text_);
    RECT area = item_;
    ::DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &area,
                DT_SINGLELINE | DT_VCENTER | (centre_ ? DT_CENTER : DT_LEFT));
  }

 private:
  int font_ = -1;
  uint32_t colour_ = 0xFF1F2D3D;
  bool centre_ = false;
};

class ArtworkWindow : public CWindowWnd, public IDialogBuilderCallback {
 public:
  explicit ArtworkWindow(const char* skin) : skin_(skin) {}
  CSkinHostUI host;
  bool built = false;

 protected:
  const char* GetWindowClassName() const override { return "ArtworkRenderWindow"; }
  LRESULT HandleMessage(UINT message, WPARAM wparam, LPARAM lparam) override {
    if (message == WM_CREATE) {
      host.Init(GetHWND());
      CDialogBuilder builder;
      CControlUI* root = builder.Create(skin_, nullptr, this, &host);
      if (root == nullptr) std::fprintf(stderr, "skin: %s\n", builder.GetLastErrorMessage());
      built = root != nullptr && host.AttachDialog(root);
      return 0;
    }
    LRESULT result = 0;
    if (host.MessageHandler(message, wparam, lparam, result)) return result;
    return CWindowWnd::HandleMessage(message, wparam, lparam);
  }
  CControlUI* CreateControl(const char* tag) override {
    return std::strcmp(tag, "Text") == 0 ? new TextUI : nullptr;
  }

 private:
  const char* skin_;
};

#ifdef KORVAC_ARTWORK_UNINSTALLER
// The question step: the side picture, the check box and the three buttons,
// and the survey's text frame stretched from its nine-patch. As in the
// uninstaller's skin, the floating layout is the root, which takes the
// whole client area whatever its pos says.
const char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="541,402">
  <Font name="新宋体" size="12"/><Font name="微软雅黑" size="14"/>
  <Font name="新宋体" size="14"/><Font name="微软雅黑" size="18"/>
  <VerticalLayout float="true" pos="4,0,545,402" bkimage="res='101' restype='png'">
      <Control float="true" pos="0,0,285,351" bkimage="res='121' restype='png'"/>
      <Control float="true" pos="101,123,201,179" bkimage="res='110' restype='png'"/>
      <Text float="true" pos="285,56,537,92" font="3" align="center" textcolor="#FF0C2A57" text="呜呜呜，主人你不要我了么？"/>
      <Control float="true" pos="296,176,323,195" bkimage="res='120' restype='png' source='0,19,27,38'"/>
      <Text float="true" pos="323,170,537,200" font="1" text="卸载之前，能问你"/>
      <Text float="true" pos="296,196,537,226" font="1" text="最后一个问题吗？"/>
      <Text float="true" pos="296,240,526,310" bkimage="res='120' restype='png' source='60,0,364,34' corner='4,4,4,4'" text="  （文字框）"/>
      <Text float="true" pos="148,357,267,396" bkimage="res='103' restype='png' source='0,0,119,39'" font="1" align="center" text="曾经爱过"/>
      <Text float="true" pos="277,357,396,396" bkimage="res='103' restype='png' source='0,39,119,78'" font="1" align="center" text="累觉不爱"/>
      <Text float="true" pos="406,357,525,396" bkimage="res='103' restype='png' source='0,0,119,39'" font="1" align="center" textcolor="#FF1F9D55" text="继续爱"/>
  </VerticalLayout>
</Window>
)";
#else
// The choose step with the folder panel open and the progress strip shown.
const char kSkin[] = R"(<?xml version="1.0" encoding="utf-8"?>
<Window size="541,402">
  <Font name="新宋体" size="12"/><Font name="新宋体" size="12" bold="true"/>
  <Font name="新宋体" size="14"/><Font name="新宋体" size="14" bold="true"/>
  <Font name="新宋体" size="12" underline="true"/>
  <VerticalLayout bkimage="res='110' restype='png'">
    <HorizontalLayout height="355" bkimage="res='122' restype='png' fade='240'">
      <VerticalLayout float="true" pos="15,112,533,221" bkimage="res='119' restype='png'">
        <Text float="true" pos="18,12,200,32" font="2" text="安装目录"/>
        <Text float="true" pos="24,44,448,64" text="D:\Program Files (x86)\Korvac\"/>
        <Control float="true" pos="460,38,500,68" bkimage="res='116' restype='png'"/>
        <Text float="true" pos="18,76,330,96" textcolor="#FF5B6B7F" text="所需空间: 193.0M  可用空间: 57G"/>
        <Text float="true" pos="390,76,500,96" font="1" textcolor="#FF1E6FD9" text="恢复默认路径"/>
      </VerticalLayout>
      <VerticalLayout float="true" pos="1,339,539,355" bkimage="res='121' restype='png'">
        <Control float="true" pos="0,3,247,14" bkimage="res='123' restype='png' source='0,0,247,11'"/>
      </VerticalLayout>
    </HorizontalLayout>
    <Control height="2"/>
    <HorizontalLayout height="45">
      <Text width="16"/>
      <Text width="330" textcolor="#FF5B6B7F" text="单击“开始安装”表示您接受《用户许可协议》"/>
      <Text font="4" textcolor="#FF1E6FD9" text="返回"/>
      <VerticalLayout width="158">
        <Control height="2"/>
        <Text width="148" height="40" bkimage="res='111' restype='png' source='0,0,148,40'" font="3" align="center" textcolor="#FFFFFFFF" text="开始安装"/>
      </VerticalLayout>
    </HorizontalLayout>
  </VerticalLayout>
</Window>
)";
#endif

BOOL CALLBACK CollectPicture(HMODULE, LPCSTR, LPSTR name, LONG_PTR list) {
  if (IS_INTRESOURCE(name)) {
    reinterpret_cast<std::vector<int>*>(list)->push_back(static_cast<int>(reinterpret_cast<ULONG_PTR>(name)));
  }
  return TRUE;
}

void Pump() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: artwork_render OUT.png\n");
    return 2;
  }
  HINSTANCE self = ::GetModuleHandleA(nullptr);
  CSkinHostUI::SetInstance(self);
  ArtworkWindow window(kSkin);
  window.Create(nullptr, "artwork", WS_POPUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 541, 402);
  const UniqueWindow destroy(window.GetHWND());
  if (!window.built) return 1;

  std::vector<int> ids;
  ::EnumResourceNamesA(self, "PNG", CollectPicture, reinterpret_cast<LONG_PTR>(&ids));
  int failed = ids.empty() ? 1 : 0;
  for (int id : ids) {
    const std::string name = std::to_string(id);
    const TImageInfo* image = window.host.GetImageEx(name.c_str(), "png");
    if (image == nullptr) {
      std::printf("%d: not decoded\n", id);
      failed = 1;
    } else {
      std::printf("%d: %d x %d%s\n", id, image->width, image->height, image->alpha ? ", alpha" : "");
    }
  }

  CControlUI* root = window.host.GetRoot();
  const RECT whole{0, 0, 541, 402};
  root->SetPos(whole);
  Pump();
  uint32_t* bits = nullptr;
  UniqueGdiObject canvas = CreatePremultipliedBitmap(541, 402, &bits);
  UniqueMemoryDc canvas_dc(::CreateCompatibleDC(nullptr));
  ScopedSelect select(canvas_dc.get(), canvas.get());
  // A value no picture or fill leaves behind: what still holds it was
  // painted by nothing.
  constexpr uint32_t kUnpainted = 0x00FF00FFu;
  std::fill(bits, bits + 541 * 402, kUnpainted);
  root->DoPaint(canvas_dc.get(), whole);
  ::GdiFlush();
  int unpainted = 0;
  for (int i = 0; i < 541 * 402; ++i) {
    if (bits[i] != kUnpainted) continue;
    if (unpainted++ == 0) std::printf("painted by nothing: (%d, %d)", i % 541, i / 541);
  }
  if (unpainted > 0) {
    std::printf(" and %d more pixels\n", unpainted - 1);
    failed = 1;
  }
  std::vector<uint32_t> pixels(bits, bits + 541 * 402);
  for (uint32_t& p : pixels) p |= 0xFF000000u;  // the window is opaque
  korvac_test::WritePng(argv[1], 541, 402, pixels);
  return failed;
}
