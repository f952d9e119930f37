/*
 * Tests ZipReader against archives built by TestZip and written into a per-fixture temporary
 * folder, checking names, sizes and contents at several read chunk sizes. Other tests spoil a
 * single field or byte (CRC, sizes, payload, truncation, random flips) and require an error code
 * instead of wrong or overlong data, with every read bounded by the declared size. Reading from
 * memory is compared with reading from a file, and stored fuzz inputs are replayed through
 * ExerciseZipReader.
 */
#include "installer/zip_reader.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

#include "fuzz/regression_inputs.h"
#include "fuzz/zip_reader_exercise.h"
#include "tests/support/files.h"
#include "tests/support/test_zip.h"

namespace korvac {
namespace {

using test::TestZip;

// Builds repetitive text that deflate shrinks well, cut to exactly `size` bytes. The running
// number makes each line differ.
std::string Compressible(size_t size) {
  std::string s;
  while (s.size() < size) s += "Korvaria payload line " + std::to_string(s.size()) + "\n";
  s.resize(size);
  return s;
}

// Produces deterministic pseudo-random bytes from a linear congruential step, keeping the top 8
// bits of each state. The same seed always gives the same bytes, and such data barely compresses.
std::string Noise(size_t size, uint32_t seed) {
  std::string s(size, '\0');
  for (char& c : s) {
    seed = seed * 1664525u + 1013904223u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

// Each fixture owns a TestFolder, so the archives a test writes are removed with it.
class ZipReaderTest : public ::testing::Test {
 protected:
  std::string Write(const TestZip& zip) { return WriteBytes(zip.Build()); }
  std::string WriteBytes(const std::string& bytes) {
    // count_ numbers the files so that several archives in one test do not overwrite each other.
    const std::string path = folder_.path() + "archive" + std::to_string(++count_) + ".zip";
    EXPECT_TRUE(test::WriteWholeFile(path, bytes));
    return path;
  }
  // Reads the open entry in chunks of `chunk` bytes until 0 or an error.
  static int ReadAll(ZipReader& reader, std::string* out, uint32_t chunk) {
    std::string buffer(chunk, '\0');
    while (true) {
      const int read = reader.ReadCurrentEntry(&buffer[0], chunk);
      // Stops at the first result of 0 or below: 0 is the clean end, and a negative value is an
      // error passed back to the test.
      if (read <= 0) return read;
      out->append(buffer.data(), read);
    }
  }

  test::TestFolder folder_;
  int count_ = 0;
};

TEST_F(ZipReaderTest, WalksAndReadsEveryKindOfEntry) {
  struct Expected {
    std::string name, data;
    uint16_t method;
  } entries[] = {
      {"readme.txt", "hello, Korvaria\n", 8},  // small deflate
      {"locales/", "", 0},                     // folder entry
      {"locales/zh-CN.pak", Compressible(300000), 8},
      {"deep/er/noise.bin", Noise(70000, 7), 8},  // nested, no folder entries
      {"stored.bin", Noise(1000, 9), 0},          // stored
      {"empty.txt", "", 8},                       // empty deflate stream
      {"empty-stored.txt", "", 0},                // empty stored
  };
  TestZip zip;
  for (const Expected& e : entries) zip.AddFile(e.name, e.data, e.method);
  ZipReader reader;
  ASSERT_EQ(reader.Open(Write(zip).c_str()), ZipReader::kOk);

  // A 1 MiB buffer takes each entry in one call; 7-byte pieces split both deflate output and
  // stored data across many calls.
  for (uint32_t chunk : {1u << 20, 7u}) {  // whole entries, then small pieces
    SCOPED_TRACE(chunk);
    int moved = reader.GoToFirstEntry();
    for (const Expected& e : entries) {
      SCOPED_TRACE(e.name);
      ASSERT_EQ(moved, ZipReader::kOk);
      char name[ZipReader::kNameBufferSize];
      // Starting at 1 means an untouched value would show up on the empty entries.
      uint32_t compressed = 1, uncompressed = 1;
      ASSERT_EQ(reader.GetCurrentEntryInfo(name, &compressed, &uncompressed), ZipReader::kOk);
      EXPECT_EQ(std::string(name), e.name);
      EXPECT_EQ(uncompressed, e.data.size());
      ASSERT_EQ(reader.OpenCurrentEntry(), ZipReader::kOk);
      std::string data;
      EXPECT_EQ(ReadAll(reader, &data, chunk), 0);
      EXPECT_EQ(data, e.data);
      // After the end has checked out, further reads keep returning 0.
      EXPECT_EQ(reader.ReadCurrentEntry(name, 10), 0);  // stays at the end
      EXPECT_EQ(reader.CloseCurrentEntry(), ZipReader::kOk);
      moved = reader.GoToNextEntry();
    }
    EXPECT_EQ(moved, ZipReader::kEndOfList);
    // Moving past the end a second time is still kEndOfList.
    EXPECT_EQ(reader.GoToNextEntry(), ZipReader::kEndOfList);
  }
  EXPECT_EQ(reader.Close(), ZipReader::kOk);
  // Close drops the entry list, so walking again needs a new Open.
  EXPECT_EQ(reader.GoToFirstEntry(), ZipReader::kNotOpen);
}

TEST_F(ZipReaderTest, EmptyArchiveHasNoFirstEntry) {
  ZipReader reader;
  ASSERT_EQ(reader.Open(Write(TestZip()).c_str()), ZipReader::kOk);
  EXPECT_EQ(reader.GoToFirstEntry(), ZipReader::kEndOfList);
  EXPECT_EQ(reader.OpenCurrentEntry(), ZipReader::kEndOfList);
  EXPECT_EQ(reader.Close(), ZipReader::kOk);
}

TEST_F(ZipReaderTest, HostileNamesAreReportedAsTheyAre) {
  // Judging names is the caller's business; the reader must hand them over
  // unchanged so that nothing is hidden from that judgement.
  const char* names[] = {"../escaped.txt", "C:/evil.dll", "a\\..\\..\\x", "CON", "k.exe:ads"};
  TestZip zip;
  for (const char* n : names) zip.AddFile(n, "x");
  ZipReader reader;
  ASSERT_EQ(reader.Open(Write(zip).c_str()), ZipReader::kOk);
  int moved = reader.GoToFirstEntry();
  for (const char* n : names) {
    ASSERT_EQ(moved, ZipReader::kOk);
    char name[ZipReader::kNameBufferSize];
    ASSERT_EQ(reader.GetCurrentEntryInfo(name, nullptr, nullptr), ZipReader::kOk);
    EXPECT_STREQ(name, n);
    moved = reader.GoToNextEntry();
  }
}

// 255 'n' bytes plus the NUL fill the 256-byte buffer exactly, while 256 do not. The third name
// holds a NUL at index 1 and would read as just "a", so it is refused as kBadArchive.
TEST_F(ZipReaderTest, NamesThatDoNotFitOrHideTextAreErrors) {
  TestZip zip;
  zip.AddFile(std::string(255, 'n'), "fits");  // 255 bytes and the NUL
  zip.AddFile(std::string(256, 'n'), "too long");
  zip.AddFile(std::string("a\0/../../x", 10), "hidden");
  ZipReader reader;
  ASSERT_EQ(reader.Open(Write(zip).c_str()), ZipReader::kOk);
  char name[ZipReader::kNameBufferSize];
  ASSERT_EQ(reader.GoToFirstEntry(), ZipReader::kOk);
  EXPECT_EQ(reader.GetCurrentEntryInfo(name, nullptr, nullptr), ZipReader::kOk);
  ASSERT_EQ(reader.GoToNextEntry(), ZipReader::kOk);
  EXPECT_EQ(reader.GetCurrentEntryInfo(name, nullptr, nullptr), ZipReader::kNameTooLong);
  ASSERT_EQ(reader.GoToNextEntry(), ZipReader::kOk);
  EXPECT_EQ(reader.GetCurrentEntryInfo(name, nullptr, nullptr), ZipReader::kBadArchive);
}

// Each case builds a one-entry archive and spoils one field through the Entry reference that
// AddFile returns. The archive still opens and the entry still opens; only the reads must produce
// the named error.
TEST_F(ZipReaderTest, CorruptEntriesFailInsteadOfReturningWrongData) {
  const std::string data = Compressible(50000);
  struct Case {
    const char* what;
    uint16_t method;
    void (*spoil)(TestZip::Entry&);
    int error;  // from the read
  } cases[] = {
      {"deflate, wrong CRC-32", 8, [](TestZip::Entry& e) { e.crc ^= 1; }, ZipReader::kCrcMismatch},
      {"stored, wrong CRC-32", 0, [](TestZip::Entry& e) { e.crc ^= 1; }, ZipReader::kCrcMismatch},
      {"stored, flipped byte", 0, [](TestZip::Entry& e) { e.payload[100] ^= 0x20; },
       ZipReader::kCrcMismatch},
      {"deflate, declared too small", 8, [](TestZip::Entry& e) { e.uncompressed_size -= 10; },
       ZipReader::kSizeMismatch},
      {"deflate, declared too large", 8, [](TestZip::Entry& e) { e.uncompressed_size += 10; },
       ZipReader::kSizeMismatch},
      {"deflate, garbage data", 8,
       [](TestZip::Entry& e) { e.payload.replace(0, 16, std::string(16, '\xFF')); },
       ZipReader::kDataError},
      {"deflate, stream cut short", 8,
       [](TestZip::Entry& e) {
         // The compressed size follows the cut payload, so the stream ends early instead of the
         // sizes disagreeing, which gives kDataError.
         e.payload.resize(e.payload.size() / 2);
         e.compressed_size = static_cast<uint32_t>(e.payload.size());
       },
       ZipReader::kDataError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestZip zip;
    c.spoil(zip.AddFile("spoilt.bin", data, c.method));
    ZipReader reader;
    ASSERT_EQ(reader.Open(Write(zip).c_str()), ZipReader::kOk);
    ASSERT_EQ(reader.GoToFirstEntry(), ZipReader::kOk);
    ASSERT_EQ(reader.OpenCurrentEntry(), ZipReader::kOk);
    uint32_t declared = 0;
    ASSERT_EQ(reader.GetCurrentEntryInfo(nullptr, nullptr, &declared), ZipReader::kOk);
    // The way the installer reads: one buffer of the declared size.
    std::string buffer(declared, '\0');
    uint32_t offset = 0;
    int read = 0;
    // Each read asks only for the room left, so a reader that overran the declared size would show
    // as offset > declared.
    do {
      read = reader.ReadCurrentEntry(&buffer[0] + offset, declared - offset);
      if (read > 0) offset += read;
    } while (read > 0);
    EXPECT_EQ(read, c.error) << ZipReader::ErrorText(read);
    EXPECT_LE(offset, declared);
    // A zero-size read after the failure returns the stored error, not 0.
    EXPECT_EQ(reader.ReadCurrentEntry(&buffer[0], 0), c.error);  // the error sticks
    EXPECT_EQ(reader.CloseCurrentEntry(), ZipReader::kOk);
  }
}

// A method other than 0 or 8, and an uncompressed size of 0xFFFFFFFF, both open with the archive
// but fail at OpenCurrentEntry.
TEST_F(ZipReaderTest, UnsupportedEntriesCannotBeOpened) {
  TestZip zip;
  zip.AddFile("bzip2.bin", "x").method = 12;
  zip.AddFile("zip64.bin", "x").uncompressed_size = 0xFFFFFFFF;
  ZipReader reader;
  ASSERT_EQ(reader.Open(Write(zip).c_str()), ZipReader::kOk);
  ASSERT_EQ(reader.GoToFirstEntry(), ZipReader::kOk);
  EXPECT_EQ(reader.OpenCurrentEntry(), ZipReader::kUnsupported);
  ASSERT_EQ(reader.GoToNextEntry(), ZipReader::kOk);
  EXPECT_EQ(reader.OpenCurrentEntry(), ZipReader::kUnsupported);
  // After a refused open no stream exists, so reads report kNotOpen.
  EXPECT_EQ(reader.ReadCurrentEntry(nullptr, 0), ZipReader::kNotOpen);
}

TEST_F(ZipReaderTest, TruncatedArchivesAreRefused) {
  TestZip zip;
  zip.AddFolder("locales/");
  zip.AddFile("locales/en-US.pak", Compressible(20000));
  zip.AddFile("Korvac.exe", Noise(5000, 3));
  const std::string whole = zip.Build();
  std::set<int> seen;
  // Every cut that loses any of the end record or the central directory.
  for (size_t length = 0; length < whole.size(); length += (length < 200 ? 1 : 97)) {
    ZipReader reader;
    const int opened = reader.Open(WriteBytes(whole.substr(0, length)).c_str());
    EXPECT_LT(opened, 0) << length;
    seen.insert(opened);
  }
  // Every cut must give kBadArchive, never success or an I/O error; short files fail either the
  // end record search or the directory bounds.
  EXPECT_EQ(seen, std::set<int>{ZipReader::kBadArchive});

  // Central directory intact, but an entry points past its data.
  TestZip bad;
  bad.AddFile("a.bin", Noise(100, 1));
  std::string bytes = bad.Build();
  // Only the local header signature breaks, and the central directory still points there, so Open
  // succeeds and OpenCurrentEntry refuses.
  bytes[0] = 'X';  // the local header is gone
  ZipReader reader;
  ASSERT_EQ(reader.Open(WriteBytes(bytes).c_str()), ZipReader::kOk);
  ASSERT_EQ(reader.GoToFirstEntry(), ZipReader::kOk);
  EXPECT_EQ(reader.OpenCurrentEntry(), ZipReader::kBadArchive);
}

// 300 rounds, each changing one to four bytes of a valid archive. The generator has a fixed seed,
// so a failure repeats at the same round number.
TEST_F(ZipReaderTest, SpoiltBytesNeverCrashOrOverflow) {
  TestZip zip;
  zip.AddFolder("locales/");
  zip.AddFile("locales/en-US.pak", Compressible(30000));
  zip.AddFile("noise.bin", Noise(3000, 5));
  zip.AddFile("stored.txt", "stored text", 0);
  const std::string whole = zip.Build();
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 300; ++round) {
    std::string bytes = whole;
    for (int flips = 1 + next() % 4; flips > 0; --flips) {
      bytes[next() % bytes.size()] = static_cast<char>(next() >> 24);
    }
    // Read in place and from a file alike; reads never go past the
    // declared size, whatever the data says.
    EXPECT_TRUE(ExerciseZipReader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))
        << round;
    ZipReader reader;
    if (reader.Open(WriteBytes(bytes).c_str()) != ZipReader::kOk) continue;
    for (int m = reader.GoToFirstEntry(); m == ZipReader::kOk; m = reader.GoToNextEntry()) {
      uint32_t declared = 0;
      if (reader.GetCurrentEntryInfo(nullptr, nullptr, &declared) != ZipReader::kOk) continue;
      // Entries declaring over 1 MiB are skipped to keep buffers small. The buffer keeps one spare
      // byte beyond the declared size.
      if (reader.OpenCurrentEntry() != ZipReader::kOk || declared > (1u << 20)) continue;
      std::string buffer(declared + 1, '\0');
      uint32_t offset = 0;
      int read = 0;
      do {
        read = reader.ReadCurrentEntry(&buffer[0] + offset, declared - offset);
        if (read > 0) offset += read;
        // Checked after every read, so an overrun is caught at the read that caused it.
        ASSERT_LE(offset, declared) << round;
      } while (read > 0);
      reader.CloseCurrentEntry();
    }
  }
}

// The same bytes are read through OpenMemory and through a file, and both must give equal name and
// data pairs in the same order.
TEST_F(ZipReaderTest, ArchiveInMemoryReadsLikeTheFile) {
  TestZip zip;
  zip.AddFolder("locales/");
  zip.AddFile("locales/zh-CN.pak", Compressible(300000));
  zip.AddFile("stored.bin", Noise(1000, 9), 0);
  const std::string bytes = zip.Build();
  auto contents = [](ZipReader& reader) {
    std::vector<std::pair<std::string, std::string>> entries;
    for (int m = reader.GoToFirstEntry(); m == ZipReader::kOk; m = reader.GoToNextEntry()) {
      char name[ZipReader::kNameBufferSize];
      EXPECT_EQ(reader.GetCurrentEntryInfo(name, nullptr, nullptr), ZipReader::kOk);
      EXPECT_EQ(reader.OpenCurrentEntry(), ZipReader::kOk);
      std::string data;
      EXPECT_EQ(ReadAll(reader, &data, 4096), 0);
      entries.emplace_back(name, data);
    }
    return entries;
  };
  ZipReader from_file, in_memory;
  ASSERT_EQ(from_file.Open(WriteBytes(bytes).c_str()), ZipReader::kOk);
  ASSERT_EQ(in_memory.OpenMemory(bytes.data(), bytes.size()), ZipReader::kOk);
  const auto expected = contents(from_file);
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_EQ(expected[1].second, Compressible(300000));
  EXPECT_EQ(contents(in_memory), expected);
  EXPECT_EQ(in_memory.Close(), ZipReader::kOk);
  // A null pointer with size 0 is a valid parameter but too short for an end record; a null
  // pointer with a nonzero size is refused before anything is read.
  EXPECT_EQ(in_memory.OpenMemory(nullptr, 0), ZipReader::kBadArchive);
  EXPECT_EQ(in_memory.OpenMemory(nullptr, 10), ZipReader::kBadParameter);
}

// Inputs that once broke the fuzz target, replayed in the program's own
// build; a new finding is kept under fuzz/regressions/zip_reader/.
TEST(ZipReaderFuzzRegressions, ReplayWithoutBreakingTheContract) {
  // The test skips when no stored input exists.
  const std::vector<std::string> inputs = korvac_fuzz::RegressionInputs("zip_reader");
  if (inputs.empty()) GTEST_SKIP() << "the fuzz target has found nothing to keep";
  for (const std::string& input : inputs) {
    EXPECT_TRUE(ExerciseZipReader(reinterpret_cast<const uint8_t*>(input.data()), input.size()));
  }
}

TEST_F(ZipReaderTest, MissingFileAndErrorTexts) {
  ZipReader reader;
  EXPECT_EQ(reader.Open((folder_.path() + "missing.zip").c_str()), ZipReader::kIoError);
  // Open(nullptr) and Close on a reader that never opened both report their codes without touching
  // a file.
  EXPECT_EQ(reader.Open(nullptr), ZipReader::kBadParameter);
  EXPECT_EQ(reader.Close(), ZipReader::kNotOpen);
  std::set<std::string> texts;
  for (int code : {0, -1, -100, -101, -102, -103, -104, -105, -106, -107, -108, -109}) {
    texts.insert(ZipReader::ErrorText(code));
  }
  // The 12 listed codes must give 12 distinct texts.
  EXPECT_EQ(texts.size(), 12u);  // every code has its own text
  EXPECT_STREQ(ZipReader::ErrorText(-5555), "unknown error");
}

}  // namespace
}  // namespace korvac
