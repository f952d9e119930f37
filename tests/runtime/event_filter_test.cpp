// Which of the engine's messages the runtime drops before parsing them.
#include "event_filter.h"

#include <gtest/gtest.h>

#include <string>

namespace korvac::test {
namespace {

using runtime::IsUnusedNetworkEvent;

// One message, whether the filter must drop it, and a description printed when the check fails.
struct Case {
  const char* what;
  std::string message;
  bool dropped;
};

// Only responses, data, extra request details and requests that are not a Document's are dropped.
// Finished or failed loads, Fetch events and answers are kept. A message is dropped only when
// "method" is its first key, so the same method placed later is kept. Cut-off and empty messages
// are also kept and go on to the parser.
TEST(EventFilterTest, DropsOnlyNetworkEventsTheRuntimeHasNoUseFor) {
  const Case cases[] = {
      {"a bridge call's request",
       R"({"method":"Network.requestWillBeSent","params":{"requestId":"7.12","request":)"
       R"({"url":"http://a.test/x","method":"POST","postData":"{\"type\":\"Document\"}"},)"
       R"("initiator":{"type":"script"},"type":"XHR","frameId":"F"},"sessionId":"S"})",
       true},
      {"a document's request",
       R"({"method":"Network.requestWillBeSent","params":{"requestId":"L1","request":)"
       R"({"url":"http://a.test/"},"type":"Document","frameId":"F"},"sessionId":"S"})",
       false},
      {"a response", R"({"method":"Network.responseReceived","params":{"requestId":"L1"}})", true},
      {"data", R"({"method":"Network.dataReceived","params":{"requestId":"L1"}})", true},
      {"extra request details",
       R"({"method":"Network.requestWillBeSentExtraInfo","params":{"requestId":"L1"}})", true},
      {"a finished request", R"({"method":"Network.loadingFinished","params":{"requestId":"L1"}})",
       false},
      {"a failed request",
       R"({"method":"Network.loadingFailed","params":{"requestId":"L1","errorText":"x"}})", false},
      {"an interception", R"({"method":"Fetch.requestPaused","params":{"requestId":"i"}})", false},
      {"an answer", R"({"id":3,"result":{}})", false},
      {"the method not first", R"({"params":{},"method":"Network.responseReceived"})", false},
      {"a cut-off message", R"({"method":"Network.respon)", false},
      {"an empty message", "", false},
  };
  // Each case reports its description, since the messages alone are hard to tell apart.
  for (const Case& c : cases) EXPECT_EQ(IsUnusedNetworkEvent(c.message), c.dropped) << c.what;
}

}  // namespace
}  // namespace korvac::test
