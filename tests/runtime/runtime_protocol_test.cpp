// The runtime against an engine that speaks the protocol badly: malformed and
// unexpected messages are logged and ignored, hostile ones do no harm, and a
// page the engine refuses to open closes its browser in order instead of
// leaving a dead window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "test_client.h"
#include "tests/support/files.h"
#include "tests/support/loopback_server.h"

namespace korvac::test {
namespace {

size_t Count(const std::string& text, const std::string& needle) {
  size_t n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

TEST(RuntimeProtocolTest, MalformedMessagesAreLoggedAndIgnoredAndARefusedPageClosesItsBrowser) {
  Record().Clear();
  CefRefPtr<TestApp> app = new TestApp(0);
  // The stand-in engine (a script of the host) in place of the real one.
  app->engine_wrapper = "Z:\\usr\\bin\\python3 " KORVAC_FAKE_ENGINE;
  std::wstring profile = TestProfile(L"protocol");
  // What a hostile download id aims at: a file beside the staging folder.
  std::wstring victim = profile + L"\\victim.txt";
  ASSERT_TRUE(WriteWholeFile(victim, std::string()));
  CefMainArgs args(GetModuleHandleW(nullptr));
  ASSERT_TRUE(CefInitialize(args, TestSettings(profile), app.get(), nullptr));
  ASSERT_TRUE(RunUntil([&] { return app->context_initialized; }, 5000));

  CefRefPtr<TestHandler> handler = new TestHandler();
  CefWindowInfo info;
  info.style = WS_OVERLAPPEDWINDOW | WS_VISIBLE;
  info.x = info.y = info.width = info.height = CW_USEDEFAULT;
  ASSERT_TRUE(CefBrowserHost::CreateBrowser(info, handler.get(), "http://korvac.test/",
                                            CefBrowserSettings(), nullptr));
  // The engine refuses the page: the browser opens and closes again in order.
  ASSERT_TRUE(RunUntil([] { return Record().HasEvent("before-close:"); }, 20000));
  auto events = Record().Events();
  auto at = [&](const std::string& e) {
    return std::find(events.begin(), events.end(), e) - events.begin();
  };
  EXPECT_LT(at("after-created:1"), at("do-close:1"));
  EXPECT_LT(at("do-close:1"), at("before-close:1"));
  EXPECT_TRUE(handler->browsers.empty());
  CefShutdown();

  std::string log = ReadFileText(profile + L"\\runtime_log.txt");
  // Text that is no JSON object: the broken text, the array and the string;
  // then the objects with neither a numeric id nor a method name.
  EXPECT_EQ(Count(log, "ignored a malformed message"), 3u) << log;
  // An event with half a surrogate pair is read whole, the half replaced.
  EXPECT_NE(log.find("Engine page attached: worker W1 lone\xEF\xBF\xBDsurrogate"), std::string::npos)
      << log;
  // A download id that is no UUID (the hostile one, and the message with
  // no parameters) touches no file.
  EXPECT_NE(GetFileAttributesW(victim.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(Count(log, "Ignored a download whose id is no UUID"), 2u) << log;
  EXPECT_EQ(Count(log, "ignored a message without id or method"), 3u) << log;
  EXPECT_NE(log.find("The engine could not open a page"), std::string::npos) << log;
}

}  // namespace
}  // namespace korvac::test
