/*
 * Checks the exact bytes BuildMultipartBody produces, that empty inputs still get their parts and
 * the closing delimiter, and that each input that could break the framing or inject a header line
 * is refused.
 */
#include "crash/multipart_body.h"

#include <gtest/gtest.h>

namespace korvac {
namespace {

TEST(MultipartBodyTest, FieldsInOrderThenFilesEachFramedByTheBoundary) {
  // The length of 11 is given so that the NUL and the bytes after it are kept. The "--x" inside
  // does not match "--b0undary", so the file is accepted.
  const std::string dump("MDMP\0\r\n--x\xff", 11);  // binary, with a line break and NUL
  const auto body = BuildMultipartBody("b0undary", {{"channel", "1.0.0.101"}, {"sign", ""}},
                                       {{"file", "a.dmp", dump}});
  ASSERT_TRUE(body);
  EXPECT_EQ(*body,
            "--b0undary\r\n"
            "Content-Disposition: form-data; name=\"channel\"\r\n"
            "\r\n"
            "1.0.0.101\r\n"
            "--b0undary\r\n"
            "Content-Disposition: form-data; name=\"sign\"\r\n"
            "\r\n"
            "\r\n"
            "--b0undary\r\n"
            "Content-Disposition: form-data; name=\"file\"; filename=\"a.dmp\"\r\n"
            "Content-Type: application/octet-stream\r\n"
            "\r\n" +
                dump +
                "\r\n"
                "--b0undary--\r\n");
  EXPECT_EQ(MultipartContentType("b0undary"), "multipart/form-data; boundary=b0undary");
}

TEST(MultipartBodyTest, NothingEmptyIsLeftOut) {
  // Without any parts the body is only the closing delimiter.
  EXPECT_EQ(BuildMultipartBody("b", {}, {}), std::optional<std::string>("--b--\r\n"));
  // An empty file still gets its full part, with an empty line as its content.
  EXPECT_EQ(BuildMultipartBody("b", {}, {{"f", "e.dmp", ""}}),
            std::optional<std::string>("--b\r\n"
                                       "Content-Disposition: form-data; name=\"f\"; "
                                       "filename=\"e.dmp\"\r\n"
                                       "Content-Type: application/octet-stream\r\n"
                                       "\r\n"
                                       "\r\n"
                                       "--b--\r\n"));
}

TEST(MultipartBodyTest, RefusesWhatWouldBreakTheFraming) {
  struct Case {
    const char* why;
    std::string boundary;
    std::vector<std::pair<std::string, std::string>> fields;
    std::vector<MultipartFile> files;
  } cases[] = {
      {"empty boundary", "", {{"a", "1"}}, {}},
      {"quote in a name", "b", {{"a\"b", "1"}}, {}},
      {"line break in a name", "b", {{"a\r\nX-Evil: 1", "1"}}, {}},
      {"line break in a file name", "b", {}, {{"file", "a\n.dmp", "x"}}},
      {"NUL in a file name", "b", {}, {{"file", std::string("a\0b", 3), "x"}}},
      {"boundary in a value", "b", {{"a", "x\r\n--b\r\n"}}, {}},
      {"boundary in a file", "zz", {}, {{"file", "a.dmp", "....--zz...."}}},
      {"line break in the boundary", "b\r\n", {}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(BuildMultipartBody(c.boundary, c.fields, c.files)) << c.why;
  }
}

}  // namespace
}  // namespace korvac
