/*
 * Checks the crash report's signing text, form fields and dump path against fixed expectations.
 * The field test runs each time value through both CrashSigningText and CrashReportFields. A field
 * map whose sign does not match the digest of its own timestamp therefore fails. The path test
 * covers the bare-name case and the joined-folder case.
 */
#include "client/crash_report.h"

#include <gtest/gtest.h>

#include "crash/md5_digest.h"

namespace korvac {
namespace {

TEST(CrashReportTest, FieldsAreSignedWithTheSaltedDigestOfTheirOwnTimestamp) {
  struct Case {
    std::time_t now;
    const char* signing_text;
    const wchar_t* sign;  // MD5 of the signing text, computed elsewhere
  } cases[] = {
      {1700000000, "pxrua&9c471channel=1.0.0.101&timestamp=1700000000&version=2.0.0.0",
       L"e67cd62515f1664db458e088044b0474"},
      {0, "pxrua&9c471channel=1.0.0.101&timestamp=0&version=2.0.0.0",
       L"70b01363e9fe187fecbf8fa6e6554b95"},
      // Past 2038: ten digits that do not fit 32 signed bits.
      {static_cast<std::time_t>(4102444800LL),
       "pxrua&9c471channel=1.0.0.101&timestamp=4102444800&version=2.0.0.0",
       L"db79f0099ce942096dc458cf58e74478"},
  };
  for (const Case& c : cases) {
    // The expected timestamp is formatted as the code formats it, in decimal through long long: 0
    // gives "0", and 4102444800 gives all ten digits.
    const std::wstring timestamp = std::to_wstring(static_cast<long long>(c.now));
    SCOPED_TRACE(testing::Message() << c.now);
    // Narrowing the wide digits to a string byte by byte is exact, since every character is ASCII.
    EXPECT_EQ(CrashSigningText(std::string(timestamp.begin(), timestamp.end())), c.signing_text);
    const std::map<std::wstring, std::wstring> expected = {
        {L"channel", L"1.0.0.101"},
        {L"sign", c.sign},
        {L"timestamp", timestamp},
        {L"version", L"2.0.0.0"},
    };
    EXPECT_EQ(CrashReportFields(c.now), expected);  // the map's order is the upload's
  }
}

TEST(CrashReportTest, DumpFileIsTheBareNameInTheCurrentFolderElseTheFolderGiven) {
  EXPECT_EQ(CrashDumpFile(L".", L"0a1b2c3d-4e5f-0607-809a-ab0cdeeff001"),
            L"0a1b2c3d-4e5f-0607-809a-ab0cdeeff001.dmp");
  EXPECT_EQ(CrashDumpFile(L"C:\\users\\me\\Temp", L"0a1b2c3d-4e5f-0607-809a-ab0cdeeff001"),
            L"C:\\users\\me\\Temp\\0a1b2c3d-4e5f-0607-809a-ab0cdeeff001.dmp");
}

}  // namespace
}  // namespace korvac
