/*
 * Tests the text host on a hidden popup STATIC window. WindowOwner answers the host's callbacks
 * with a fixed text rectangle and counts invalidations and live timers. MakeHost creates and
 * activates a host as an owner would, and HostPtr releases the host's first reference. The tests
 * cover the first text and SetText, typing through WM_CHAR, the length limit including a surrogate
 * pair, a single-line host, and ANSI double-byte input in code page 936.
 */
#include "skin/text_host.h"

#include <gtest/gtest.h>

#include <set>

#include "common/gdi_handles.h"

namespace SkinUI {
namespace {

// An owner on a plain window of its own, recording what the text services
// asked of it.
class WindowOwner : public ITextHostOwner {
 public:
  WindowOwner()
      : window_(::CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 300, 100, nullptr, nullptr, nullptr,
                                  nullptr)) {}

  HWND GetTextWindow() override { return window_.get(); }
  RECT GetTextRect() override { return RECT{10, 10, 290, 90}; }
  void InvalidateText(const RECT&) override { ++invalidations; }
  // Records the id and always reports success.
  bool SetTextTimer(UINT id, UINT) override { return timers.insert(id), true; }
  void KillTextTimer(UINT id) override { timers.erase(id); }
  void SetTextCapture(bool) override {}
  void SetTextFocus() override {}

  int invalidations = 0;
  std::set<UINT> timers;

 private:
  korvac::UniqueWindow window_;
};

struct HostDeleter {
  void operator()(CTxtWinHost* host) const { host->Release(); }
};
using HostPtr = std::unique_ptr<CTxtWinHost, HostDeleter>;

HostPtr MakeHost(WindowOwner* owner, TextHostSettings settings = {}, const wchar_t* text = L"") {
  HostPtr host(CTxtWinHost::Create(owner, settings, text));
  // Activate runs only on a host that was made; a failed Create leaves host empty for the tests'
  // ASSERT_TRUE.
  if (host) host->Activate();
  return host;
}

TEST(TextHost, CreatesTheTextServicesWithTheInitialText) {
  WindowOwner owner;
  HostPtr host = MakeHost(&owner, {}, L"D:\\\x5B89\x88C5\\");
  ASSERT_TRUE(host) << "msftedit.dll and CreateTextServices";
  EXPECT_EQ(host->GetText(), L"D:\\\x5B89\x88C5\\");
  host->SetText(L"\x4E2D\x6587 text");
  EXPECT_EQ(host->GetText(), L"\x4E2D\x6587 text");
}

TEST(TextHost, TypedCharactersGoIntoTheText) {
  WindowOwner owner;
  HostPtr host = MakeHost(&owner);
  ASSERT_TRUE(host);
  host->Send(WM_SETFOCUS);
  // Three characters are typed, then Backspace removes the last one (U+4E2D), so c follows ab.
  for (wchar_t c : std::wstring(L"ab\x4E2D")) host->Send(WM_CHAR, c, 1);
  host->Send(WM_KEYDOWN, VK_BACK, 1);
  host->Send(WM_CHAR, L'c', 1);
  EXPECT_EQ(host->GetText(), L"abc");
  EXPECT_GT(owner.invalidations, 0);
}

TEST(TextHost, TheLimitStopsTypingAndReplacing) {
  WindowOwner owner;
  TextHostSettings settings;
  settings.max_length = 4;
  HostPtr host = MakeHost(&owner, settings);
  ASSERT_TRUE(host);
  host->Send(WM_SETFOCUS);
  // Six characters are typed against a limit of 4, and the last two are refused.
  for (wchar_t c : std::wstring(L"\x4E00\x4E8C\x4E09\x56DB\x4E94\x516D")) host->Send(WM_CHAR, c, 1);
  EXPECT_EQ(host->GetText(), L"\x4E00\x4E8C\x4E09\x56DB");
  host->SetMaxLength(2);
  // The new limit of 2 cuts xyz inside SetText before the text reaches the services.
  host->SetText(L"xyz");
  EXPECT_EQ(host->GetText(), L"xy");
  host->SetText(L"a\xD83D\xDE00");  // U+1F600 takes two units
  EXPECT_EQ(host->GetText(), L"a") << "not half a character";
}

TEST(TextHost, SingleLineKeepsOneLine) {
  WindowOwner owner;
  TextHostSettings settings;
  settings.multiline = false;
  HostPtr host = MakeHost(&owner, settings);
  ASSERT_TRUE(host);
  host->Send(WM_SETFOCUS);
  host->Send(WM_CHAR, L'a', 1);
  // Enter in a single-line host adds no line break.
  host->Send(WM_CHAR, L'\r', 1);
  host->Send(WM_CHAR, L'b', 1);
  EXPECT_EQ(host->GetText(), L"ab");
  EXPECT_EQ(host->Send(EM_GETLINECOUNT), 1);
}

TEST(TextHost, AnsiCharactersBecomeOneWideCharacter) {
  WindowOwner owner;
  HostPtr host = MakeHost(&owner);
  ASSERT_TRUE(host);
  // The byte values below stand for the expected characters only in this code page.
  ASSERT_EQ(::GetACP(), 936u) << "the tests run in code page 936";
  // U+4E2D in code page 936 is D6 D0.
  EXPECT_EQ(host->AnsiCharToWide(0xD6), 0) << "a lead byte waits";
  EXPECT_EQ(host->AnsiCharToWide(0xD0), L'\x4E2D');
  EXPECT_EQ(host->AnsiCharToWide(0xD6D0), L'\x4E2D') << "both bytes in one message";
  EXPECT_EQ(host->AnsiCharToWide('A'), L'A');
  EXPECT_EQ(host->AnsiCharToWide('\r'), L'\r');
}

}  // namespace
}  // namespace SkinUI
