#include "crash/md5_digest.h"

#include <gtest/gtest.h>

namespace korvac {
namespace {

TEST(Md5HexTest, MatchesTheReferenceDigests) {
  struct Case {
    std::string input;
    const char* digest;
  } cases[] = {
      // The test suite of RFC 1321, appendix A.5.
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      // Bytes of every value, NUL included, over many blocks.
      {[] {
         std::string all;
         for (int r = 0; r < 4100; ++r)
           for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
         return all;
       }(),
       "269deb894a0d53debeb64c8ef8501e92"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.substr(0, 32));
    EXPECT_EQ(Md5Hex(c.input), c.digest);
  }
}

}  // namespace
}  // namespace korvac
