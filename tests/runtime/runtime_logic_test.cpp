// The runtime's plain logic, linked from its static core: what a page's
// window features ask for, the engine's error names, the engine's command
// line, the key table, the dispatch of protocol events, the close of a
// browser and the tracking of failed document loads.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "browser/close_state.h"
#include "browser/key_table.h"
#include "browser/load_error_tracker.h"
#include "browser/popup_features.h"
#include "protocol/engine_command_line.h"
#include "protocol/event_dispatcher.h"
#include "protocol/net_errors.h"
#include "protocol/quiet_engine.h"

namespace korvac::runtime {
namespace {

TEST(PopupFeaturesTest, FeaturesGiveThePlaceSizeBarsAndKindOfWindow) {
  struct Case {
    const char* why;
    std::vector<std::string> features;
    bool popup;
    int x, y, width, height;  // -1: not set
  };
  const Case cases[] = {
      {"no features: a tab", {}, false, -1, -1, -1, -1},
      {"a size makes a popup", {"width=400", "height=300"}, true, -1, -1, 400, 300},
      {"inner sizes count as sizes", {"innerwidth=320", "innerheight=200"}, true, -1, -1, 320, 200},
      {"a place makes a popup", {"left=10", "top=20"}, true, 10, 20, -1, -1},
      {"screen names of the place", {"screenx=5", "screeny=6"}, true, 5, 6, -1, -1},
      {"popup alone", {"popup"}, true, -1, -1, -1, -1},
      {"popup=0 asks for none", {"popup=0"}, false, -1, -1, -1, -1},
      {"popup=0 does not undo a size", {"width=50", "popup=0"}, true, -1, -1, 50, -1},
      {"bars alone leave a tab", {"menubar=1", "toolbar=0"}, false, -1, -1, -1, -1},
      {"unknown and odd entries are ignored", {"", "=", "noopener", "width"}, true, -1, -1, 1, -1},
      {"a value that is no number reads as 0", {"left=abc"}, true, 0, -1, -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    PopupShape shape = ParsePopupFeatures(c.features);
    EXPECT_EQ(shape.disposition, c.popup ? WOD_NEW_POPUP : WOD_NEW_FOREGROUND_TAB);
    EXPECT_EQ(shape.features.xSet != 0, c.x != -1);
    EXPECT_EQ(shape.features.ySet != 0, c.y != -1);
    EXPECT_EQ(shape.features.widthSet != 0, c.width != -1);
    EXPECT_EQ(shape.features.heightSet != 0, c.height != -1);
    if (c.x != -1) {
      EXPECT_EQ(shape.features.x, c.x);
    }
    if (c.y != -1) {
      EXPECT_EQ(shape.features.y, c.y);
    }
    if (c.width != -1) {
      EXPECT_EQ(shape.features.width, c.width);
    }
    if (c.height != -1) {
      EXPECT_EQ(shape.features.height, c.height);
    }
  }
}

TEST(PopupFeaturesTest, BarsAreTaken) {
  PopupShape shape = ParsePopupFeatures({"menubar=1", "status=1", "toolbar=0", "scrollbars"});
  EXPECT_EQ(shape.features.menuBarVisible, 1);
  EXPECT_EQ(shape.features.statusBarVisible, 1);
  EXPECT_EQ(shape.features.toolBarVisible, 0);
  EXPECT_EQ(shape.features.scrollbarsVisible, 1);
}

TEST(NetErrorsTest, EngineTextsGiveTheirCodes) {
  struct Case {
    const char* text;
    int code;
  };
  const Case cases[] = {
      {"net::ERR_CONNECTION_REFUSED", ERR_CONNECTION_REFUSED},  // the engine's usual form
      {"ERR_NAME_NOT_RESOLVED", ERR_NAME_NOT_RESOLVED},         // without the namespace
      {"ABORTED", ERR_ABORTED},                                 // the bare name
      {"net::ERR_CERT_AUTHORITY_INVALID", ERR_CERT_AUTHORITY_INVALID},
      {"net::ERR_NO_SUCH_THING", ERR_FAILED},  // unknown: a failure, never none
      {"", ERR_FAILED},                        // nothing said: still a failure
      {"net::err_aborted", ERR_FAILED},        // names are exact
  };
  for (const Case& c : cases) EXPECT_EQ(NetErrorFromText(c.text), c.code) << c.text;
}

std::wstring SwitchValue(CommandLineImpl& line, const wchar_t* name) {
  for (auto& s : line.SwitchList())
    if (s.first == name) return s.second;
  return L"<absent>";
}

CefRefPtr<CommandLineImpl> EngineLineFor(const wchar_t* client_line,
                                         EngineOptions options = EngineOptions()) {
  CefRefPtr<CommandLineImpl> client = new CommandLineImpl();
  client->InitFromString(client_line);
  options.program = L"engine";
  options.profile = L"/profile";
  return BuildEngineCommandLine(options, *client);
}

TEST(EngineCommandLineTest, ClientSwitchesAreMergedUnlessTheyAreTheRuntimes) {
  struct Case {
    const char* why;
    const wchar_t* client;
    const wchar_t* name;
    std::wstring value;  // L"<absent>": not handed to the engine
  };
  const std::wstring disabled = std::wstring(L"IsolateOrigins,site-per-process,") +
                                kQuietDisabledFeatures;
  const Case cases[] = {
      {"another switch passes", L"k.exe --force-dark-mode", L"force-dark-mode", L""},
      {"a value passes", L"k.exe --proxy-server=127.0.0.1:1", L"proxy-server", L"127.0.0.1:1"},
      {"feature lists join the runtime's", L"k.exe --enable-features=Foo", L"enable-features",
       L"SharedArrayBuffer,Foo"},
      {"disabled features too", L"k.exe --disable-features=Bar", L"disable-features",
       disabled + L",Bar"},
      {"an empty list leaves the runtime's whole", L"k.exe --disable-features",
       L"disable-features", disabled},
      {"no port for others", L"k.exe --remote-debugging-port=9222", L"remote-debugging-port",
       L"<absent>"},
      {"names are compared in lower case", L"k.exe --Remote-Debugging-Port=9222",
       L"remote-debugging-port", L"<absent>"},
      {"no second pipe", L"k.exe --remote-debugging-io-pipes=3,4", L"remote-debugging-io-pipes",
       L"<absent>"},
      {"no allowed origins", L"k.exe --remote-allow-origins=*", L"remote-allow-origins",
       L"<absent>"},
      {"the profile stays the runtime's", L"k.exe --user-data-dir=C:\\x", L"user-data-dir",
       L"/profile"},
      {"no visible engine", L"k.exe --headless=old", L"headless", L""},
      {"the sandbox stays (not under Wine)", L"k.exe --no-sandbox", L"no-sandbox", L"<absent>"},
      {"the process model stays", L"k.exe --single-process", L"single-process", L"<absent>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    CefRefPtr<CommandLineImpl> line = EngineLineFor(c.client);
    EXPECT_EQ(SwitchValue(*line, c.name), c.value);
  }
}

TEST(EngineCommandLineTest, TheRuntimesOwnSwitchesAndSettingsComeFirst) {
  EngineOptions options;
  options.locale = L"zh-cn";
  options.user_agent = L"Korvac/1";
  options.ignore_certificate_errors = true;
  CefRefPtr<CommandLineImpl> line = EngineLineFor(L"k.exe --lang=en-US", options);
  EXPECT_EQ(line->GetProgram().ToWString(), L"engine");
  EXPECT_EQ(SwitchValue(*line, L"remote-debugging-pipe"), L"");
  EXPECT_EQ(SwitchValue(*line, L"lang"), L"zh-CN");  // the client's --lang is the runtime's
  EXPECT_EQ(SwitchValue(*line, L"accept-lang"), L"zh-CN");
  EXPECT_EQ(SwitchValue(*line, L"user-agent"), L"Korvac/1");
  EXPECT_EQ(SwitchValue(*line, L"ignore-certificate-errors"), L"");
  EXPECT_EQ(SwitchValue(*line, L"single-process"), L"<absent>");
  CefCommandLine::ArgumentList arguments;
  line->GetArguments(arguments);
  ASSERT_EQ(arguments.size(), 1u);
  EXPECT_EQ(arguments[0].ToWString(), L"about:blank");

  options = EngineOptions();
  options.under_wine = true;
  line = EngineLineFor(L"k.exe", options);
  EXPECT_EQ(SwitchValue(*line, L"single-process"), L"");
  EXPECT_EQ(SwitchValue(*line, L"no-sandbox"), L"");
  EXPECT_EQ(SwitchValue(*line, L"lang"), L"<absent>");  // no locale: the engine's own
  EXPECT_EQ(SwitchValue(*line, L"user-agent"), L"<absent>");
}

TEST(EngineCommandLineTest, LocalesAreWrittenAsTheEngineWantsThem) {
  EXPECT_EQ(EngineLocale(L"zh-cn"), L"zh-CN");
  EXPECT_EQ(EngineLocale(L"zh-CN"), L"zh-CN");
  EXPECT_EQ(EngineLocale(L"en"), L"en");
  EXPECT_EQ(EngineLocale(L""), L"");
  EXPECT_EQ(EngineLocale(L"sr-latn-rs"), L"sr-LATN-RS");
}

TEST(KeyTableTest, KeysWithoutCharactersHaveTheirDomNames) {
  struct Case {
    WPARAM vk;
    const char* key;
    const char* code;
  };
  const Case cases[] = {
      {VK_RETURN, "Enter", "Enter"},     {VK_BACK, "Backspace", "Backspace"},
      {VK_TAB, "Tab", "Tab"},            {VK_ESCAPE, "Escape", "Escape"},
      {VK_LEFT, "ArrowLeft", "ArrowLeft"}, {VK_DELETE, "Delete", "Delete"},
      {VK_HOME, "Home", "Home"},         {VK_F5, "F5", "F5"},
  };
  for (const Case& c : cases) {
    const KeyName* k = FindKey(c.vk);
    ASSERT_NE(k, nullptr) << c.key;
    EXPECT_STREQ(k->key, c.key);
    EXPECT_STREQ(k->code, c.code);
  }
  // Character keys are not in the table: their characters come with WM_CHAR.
  EXPECT_EQ(FindKey('A'), nullptr);
  EXPECT_EQ(FindKey('7'), nullptr);
  EXPECT_EQ(FindKey(0), nullptr);
}

TEST(EventDispatcherTest, EachEventGoesToItsHandlerOnly) {
  EventDispatcher dispatcher;
  std::vector<std::string> seen;
  dispatcher.On("Page.frameNavigated", [&](const Json& p) { seen.push_back("nav " + Str(p, "id")); });
  dispatcher.On("Page.windowOpen", [&](const Json&) { seen.push_back("open"); });
  struct Case {
    const char* method;
    bool handled;
  };
  const Case cases[] = {
      {"Page.frameNavigated", true},
      {"Page.windowOpen", true},
      {"Page.framenavigated", false},  // names are exact
      {"", false},
      {"Page.frameNavigated.extra", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dispatcher.Handles(c.method), c.handled) << c.method;
    EXPECT_EQ(dispatcher.Dispatch(c.method, Json{{"id", "f1"}}), c.handled) << c.method;
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"nav f1", "open"}));
  // A handler registered again replaces the first.
  dispatcher.On("Page.windowOpen", [&](const Json&) { seen.push_back("open 2"); });
  dispatcher.Dispatch("Page.windowOpen", Json::object());
  EXPECT_EQ(seen.back(), "open 2");
}

TEST(CloseStateTest, EachRequestToCloseAsksWhatItsStateNeeds) {
  using State = CloseState::State;
  using Action = CloseState::Action;
  CloseState close;
  EXPECT_EQ(close.state(), State::Creating);
  close.OnWindowCreated();
  EXPECT_EQ(close.state(), State::Open);
  // The first request begins the close and asks the client.
  EXPECT_EQ(close.RequestClose(false), Action::kBeginClose);
  EXPECT_EQ(close.state(), State::Closing);
  // A second plain request waits for the client; a forced one does not.
  EXPECT_EQ(close.RequestClose(false), Action::kNone);
  EXPECT_EQ(close.RequestClose(true), Action::kDestroyWindow);
  // The window closed again by the user (the client's DoClose closing it) ends it.
  EXPECT_EQ(close.OnWindowCloseRequested(), Action::kDestroyWindow);
  close.OnWindowDestroyed();
  EXPECT_EQ(close.state(), State::Closed);
  // Nothing is left to close.
  EXPECT_EQ(close.RequestClose(true), Action::kNone);
  EXPECT_EQ(close.OnWindowCloseRequested(), Action::kNone);

  CloseState by_user;
  by_user.OnWindowCreated();
  EXPECT_EQ(by_user.OnWindowCloseRequested(), Action::kBeginClose);
  // A browser closed before its window exists is closing all the same.
  CloseState early;
  EXPECT_EQ(early.RequestClose(true), Action::kBeginClose);
  EXPECT_EQ(early.state(), State::Closing);
}

TEST(LoadErrorTrackerTest, OnlyFailedDocumentRequestsAreErrors) {
  LoadErrorTracker tracker;
  auto sent = [&](const char* id, const char* type, const char* frame, const char* url) {
    tracker.OnRequestWillBeSent(
        {{"requestId", id}, {"type", type}, {"frameId", frame}, {"request", {{"url", url}}}});
  };
  sent("1", "Document", "main", "http://127.0.0.1:1/");
  sent("2", "Script", "main", "http://127.0.0.1:1/a.js");
  sent("3", "Document", "sub", "http://127.0.0.1:1/frame");
  sent("4", "Document", "main", "http://127.0.0.1:1/next");
  tracker.OnLoadingFinished({{"requestId", "3"}});

  LoadErrorTracker::Failure failure;
  // A script that failed is not a load error.
  EXPECT_FALSE(tracker.OnLoadingFailed(
      {{"requestId", "2"}, {"errorText", "net::ERR_CONNECTION_REFUSED"}}, &failure));
  // A document that loaded is forgotten.
  EXPECT_FALSE(tracker.OnLoadingFailed(
      {{"requestId", "3"}, {"errorText", "net::ERR_CONNECTION_REFUSED"}}, &failure));
  ASSERT_TRUE(tracker.OnLoadingFailed(
      {{"requestId", "1"}, {"errorText", "net::ERR_CONNECTION_REFUSED"}}, &failure));
  EXPECT_EQ(failure.frame_id, "main");
  EXPECT_EQ(failure.url, "http://127.0.0.1:1/");
  EXPECT_EQ(failure.code, ERR_CONNECTION_REFUSED);
  EXPECT_EQ(failure.text, "net::ERR_CONNECTION_REFUSED");
  // Told once only.
  EXPECT_FALSE(tracker.OnLoadingFailed({{"requestId", "1"}}, &failure));
  // A cancelled load is an abort, with a text even when the engine gave none.
  ASSERT_TRUE(tracker.OnLoadingFailed({{"requestId", "4"}, {"canceled", true}}, &failure));
  EXPECT_EQ(failure.code, ERR_ABORTED);
  EXPECT_EQ(failure.text, "net::ERR_ABORTED");
  // Malformed events are ignored.
  tracker.OnRequestWillBeSent(Json::array());
  tracker.OnRequestWillBeSent({{"type", 5}, {"requestId", nullptr}});
  EXPECT_FALSE(tracker.OnLoadingFailed(Json("x"), &failure));
}

}  // namespace
}  // namespace korvac::runtime
