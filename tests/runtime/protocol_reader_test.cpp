// The engine pipe's framing and the reading of its messages: what arrives
// in pieces, too long, broken or with lone surrogates; and the runtime's end
// of the pipe read and written synchronously.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "fuzz/regression_inputs.h"
#include "common/unique_handle.h"
#include "protocol/message_framer.h"
#include "protocol/pipe_channel.h"
#include "protocol/protocol_message.h"

namespace korvac::runtime {
namespace {

// Appends the NUL byte that ends each message on the pipe, so Nul("last") is five bytes and
// Nul("") alone frames an empty message.
std::string Nul(const std::string& text) { return text + std::string(1, '\0'); }

// Feeds stream to a framer in pieces of `piece` bytes and takes every
// message it gives.
std::vector<std::string> Frame(const std::string& stream, size_t piece, size_t limit,
                               size_t* skipped = nullptr) {
  // A message longer than limit bytes is dropped and counted, not returned. With a limit of 8, an
  // eight-byte message passes and a nine-byte one is skipped.
  MessageFramer framer(limit);
  std::vector<std::string> out;
  std::string message;
  // The last piece may be shorter: a 10-byte stream cut by 4 is appended as 4, 4 and 2 bytes.
  // Every message a piece completed is drained at once, since one large piece can finish all of
  // them.
  for (size_t at = 0; at < stream.size(); at += piece) {
    framer.Append(stream.data() + at, std::min(piece, stream.size() - at));
    while (framer.Next(&message)) out.push_back(message);
  }
  // Read only after the whole stream is in, so an overlong message that never reaches its NUL
  // still counts as skipped.
  if (skipped) *skipped = framer.skipped();
  return out;
}

// Cuts run from one byte, which splits every message and separator, to one piece larger than the
// whole stream. The 70000-byte message crosses many 4096-byte pieces, and the limit of 1 << 20 is
// far above it, so nothing is skipped.
TEST(MessageFramerTest, MessagesComeWholeHoweverTheStreamIsCut) {
  std::string stream = Nul("{\"id\":1}") + Nul("") + Nul(std::string(70000, 'x')) + Nul("last");
  for (size_t piece : {1u, 2u, 7u, 4096u, 1u << 20}) {
    auto messages = Frame(stream, piece, 1u << 20);
    ASSERT_EQ(messages.size(), 4u) << piece;
    EXPECT_EQ(messages[0], "{\"id\":1}");
    EXPECT_EQ(messages[1], "");
    EXPECT_EQ(messages[2].size(), 70000u);
    EXPECT_EQ(messages[3], "last");
  }
}

// Every case uses a limit of 8 and is cut into pieces of 1, 3 and 1000 bytes. The last size takes
// each stream whole, so skipping must not depend on where a cut falls.
TEST(MessageFramerTest, AMessageOverTheLimitIsSkippedAndTheStreamStaysInStep) {
  struct Case {
    const char* why;
    std::string stream;
    std::vector<std::string> expected;
    size_t skipped;
  } cases[] = {
      {"exactly the limit passes", Nul("12345678") + Nul("b"), {"12345678", "b"}, 0},
      {"one byte over is skipped", Nul("123456789") + Nul("b"), {"b"}, 1},
      {"a long one between short ones", Nul("a") + Nul(std::string(100, 'y')) + Nul("c"),
       {"a", "c"}, 1},
      {"an unfinished long one keeps nothing", Nul("a") + std::string(50, 'z'), {"a"}, 1},
      {"two long ones in a row", Nul(std::string(9, 'p')) + Nul(std::string(30, 'q')) + Nul("r"),
       {"r"}, 2},
  };
  for (const Case& c : cases) {
    for (size_t piece : {1u, 3u, 1000u}) {
      size_t skipped = 0;
      // Whole vectors are compared, so both which messages survive and their order count. With two
      // long ones in a row, the framer must find the NUL after the 9 p's and again after the 30
      // q's before "r" comes out.
      EXPECT_EQ(Frame(c.stream, piece, 8, &skipped), c.expected) << c.why << ", piece " << piece;
      EXPECT_EQ(skipped, c.skipped) << c.why << ", piece " << piece;
    }
  }
}

// An integer id with result or error makes a response, and a method string makes an event.
// Anything not a JSON object is malformed. An object whose id or method has the wrong type or
// value is unaddressed; 99999999999 is above 2147483647.
TEST(ProtocolMessageTest, EachKindIsToldApartAndNothingThrows) {
  using Kind = ProtocolMessage::Kind;
  struct Case {
    const char* text;
    Kind kind;
  } cases[] = {
      {R"({"id":7,"result":{"a":1}})", Kind::kResponse},
      {R"({"id":7,"error":{"message":"no"}})", Kind::kResponse},
      {R"({"method":"Page.loadEventFired","params":{},"sessionId":"S"})", Kind::kEvent},
      {"not json {", Kind::kMalformed},
      {"[1,2]", Kind::kMalformed},
      {"", Kind::kMalformed},
      {R"({"id":"seven"})", Kind::kUnaddressed},
      {R"({"id":1.5})", Kind::kUnaddressed},
      {R"({"id":99999999999})", Kind::kUnaddressed},  // no command has such an id
      {R"({"method":42})", Kind::kUnaddressed},
      {R"({"method":""})", Kind::kUnaddressed},
  };
  for (const Case& c : cases) EXPECT_EQ(ProtocolMessage::Read(c.text).kind, c.kind) << c.text;
  // In an event, method and sessionId come out as strings and params as parsed JSON, compared by
  // value.
  ProtocolMessage event = ProtocolMessage::Read(
      R"({"method":"Target.attachedToTarget","params":{"x":[1]},"sessionId":"S1"})");
  EXPECT_EQ(event.method, "Target.attachedToTarget");
  EXPECT_EQ(event.session, "S1");
  EXPECT_EQ(event.params, Json::parse(R"({"x":[1]})"));
}

TEST(ProtocolMessageTest, LoneSurrogatesAreReplacedAndPairsKept) {
  struct Case {
    const char* why;
    std::string in;
    std::string out;
  } cases[] = {
      {"a lone high one", R"("a\ud800b")", R"("a\ufffdb")"},
      {"a lone low one", R"("\uDC00")", R"("\ufffd")"},
      {"a high one at the end", R"("x\uD83D")", R"("x\ufffd")"},
      {"two high ones", R"("\ud800\ud800\udc00")", R"("\ufffd\ud800\udc00")"},
      {"a pair stays", R"("\ud83d\ude00")", R"("\ud83d\ude00")"},
      {"an escaped backslash is no escape", R"("\\ud800")", R"("\\ud800")"},
      {"a short escape is left to the reader", R"("\ud80")", R"("\ud80")"},
      {"others stay", R"("\u4e2d\n")", R"("\u4e2d\n")"},
  };
  // ReplaceLoneSurrogates rewrites in place, so each case works on its own copy.
  for (const Case& c : cases) {
    std::string text = c.in;
    ReplaceLoneSurrogates(&text);
    EXPECT_EQ(text, c.out) << c.why;
  }
  // The whole event is read, with the replacement character in its place.
  ProtocolMessage m = ProtocolMessage::Read(
      R"({"method":"Page.windowOpen","params":{"windowName":"w\ud800"}})");
  ASSERT_EQ(m.kind, ProtocolMessage::Kind::kEvent);
  EXPECT_TRUE(m.repaired);
  // U+FFFD arrives in params as its three UTF-8 bytes, and repaired tells that Read had to replace
  // something.
  EXPECT_EQ(Str(m.params, "windowName"), "w\xEF\xBF\xBD");
}

// Every input the fuzzers once failed on is read again, through the framer
// and the message reader, without a crash.
TEST(ProtocolReaderRegressionTest, FuzzFindingsAreReadSafely) {
  for (const char* target : {"message_framer", "protocol_message"}) {
    for (const std::string& bytes : korvac_fuzz::RegressionInputs(target)) {
      // Pieces of 5 bytes and a limit of 64 exercise both splitting and skipping. Each framed
      // message, and then the raw bytes unframed, go to Read. Results are dropped; only reaching
      // the end counts.
      for (const std::string& message : Frame(bytes, 5, 64)) ProtocolMessage::Read(message);
      ProtocolMessage::Read(bytes);
    }
  }
}

// The runtime's ends of a pipe whose far ends the test holds, opened for
// synchronous I/O.
struct SynchronousPipe {
  PipeChannel channel;
  UniqueFileHandle far_write;  // what the channel receives
  UniqueFileHandle far_read;   // what the channel sends
  std::atomic<int> hang_ups{0};

  // Opens two anonymous pipes, one per direction. Each handle goes into an owner as soon as it
  // exists, so a failed second CreatePipe returns with the first pipe's handles closed. The
  // released ends are handed to OpenSynchronous.
  bool Open() {
    HANDLE read = nullptr, write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return false;
    UniqueFileHandle ours_read(read);
    far_write.reset(write);
    if (!CreatePipe(&read, &write, nullptr, 0)) return false;
    far_read.reset(read);
    UniqueFileHandle ours_write(write);
    // As the engine goes when hung up on, the far end closes.
    return channel.OpenSynchronous(ours_read.release(), ours_write.release(), [this] {
      // Counted so that a hang-up by the channel can be told apart from the far end closing on its
      // own.
      ++hang_ups;
      far_write.reset();
    });
  }
};

// True only when the one blocking WriteFile reports every byte taken.
bool WriteAll(HANDLE handle, const std::string& bytes) {
  DWORD done = 0;
  return WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
         done == bytes.size();
}

// ReadFile on a pipe may return fewer bytes than asked, so this loops. A failed or empty read, as
// when the writer closes, returns only what arrived, and a short result then shows up as a
// mismatch.
std::string ReadExactly(HANDLE handle, size_t size) {
  std::string bytes(size, '\0');
  for (size_t at = 0; at < size;) {
    DWORD got = 0;
    if (!ReadFile(handle, bytes.data() + at, static_cast<DWORD>(size - at), &got, nullptr) ||
        got == 0)
      return bytes.substr(0, at);
    at += got;
  }
  return bytes;
}

TEST(PipeChannelTest, SynchronousEndsCarryWholeMessagesBothWaysUntilTheFarEndCloses) {
  SynchronousPipe pipe;
  ASSERT_TRUE(pipe.Open());
  // Longer than one read, and than the pipe holds: written while received.
  const std::string big(600 * 1024, 'x');
  // The first write holds the first message plus the start of the second, so Receive must keep
  // leftover bytes between calls. The writes block until the channel drains the pipe, which is why
  // they run on their own thread.
  std::thread engine([&pipe, &big] {
    WriteAll(pipe.far_write.get(), Nul("{\"id\":1}") + "{\"method\":");
    WriteAll(pipe.far_write.get(), Nul("\"M\"}"));
    WriteAll(pipe.far_write.get(), Nul(big));
  });
  std::string message;
  ASSERT_TRUE(pipe.channel.Receive(&message));
  EXPECT_EQ(message, "{\"id\":1}");
  ASSERT_TRUE(pipe.channel.Receive(&message));
  EXPECT_EQ(message, "{\"method\":\"M\"}");
  ASSERT_TRUE(pipe.channel.Receive(&message));
  EXPECT_EQ(message, big);
  // Joined only after all three messages are received, since the last WriteAll cannot return
  // before then.
  engine.join();

  std::string sent;
  // Started before the sends because a 600 KiB send blocks once the pipe is full and nobody reads.
  // The size is 3 bytes for "{}" and its NUL, plus the big message and its NUL.
  std::thread reader([&pipe, &big, &sent] {
    sent = ReadExactly(pipe.far_read.get(), 3 + big.size() + 1);
  });
  EXPECT_TRUE(pipe.channel.Send("{}"));
  EXPECT_TRUE(pipe.channel.Send(big));
  reader.join();
  // EXPECT_TRUE keeps a failure from printing 600 KiB of x's; only the size is shown.
  EXPECT_TRUE(sent == Nul("{}") + Nul(big)) << sent.size() << " bytes";

  // Closing the test's write end makes Receive return false without the hang-up callback, since
  // the channel itself did not hang up.
  pipe.far_write.reset();
  EXPECT_FALSE(pipe.channel.Receive(&message));
  EXPECT_EQ(pipe.hang_ups, 0);
}

TEST(PipeChannelTest, InterruptHangsUpSoThatAWaitingReceiveEnds) {
  SynchronousPipe pipe;
  ASSERT_TRUE(pipe.Open());
  // Stays -1 until Receive returns, so a reader that never ran cannot pass as 0.
  std::atomic<int> received{-1};
  std::thread reader([&pipe, &received] {
    std::string message;
    received = pipe.channel.Receive(&message) ? 1 : 0;
  });
  // Whether the read is already waiting or not, it ends.
  pipe.channel.Interrupt();
  reader.join();
  EXPECT_EQ(received, 0);
  EXPECT_EQ(pipe.hang_ups, 1);
  std::string message;
  EXPECT_FALSE(pipe.channel.Receive(&message));
}

}  // namespace
}  // namespace korvac::runtime
