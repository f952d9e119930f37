// The start-up block that hands the engine its pipe as descriptors 3 and 4:
// its layout for a child of either width, and a real child of this width
// (this program again) finding the pipe there through its C runtime.
#include "protocol/child_descriptors.h"

#include <gtest/gtest.h>
#include <io.h>
#include <windows.h>

#include <string>

#include "common/unique_handle.h"

namespace korvac::runtime {
namespace {

// The expected block: a four-byte count of descriptors, then one flag byte per descriptor, then
// one handle per descriptor in the child's pointer width, little-endian. Descriptor 3 as the first
// one gives a count of 5, with 0 to 2 unused and all ones. So a 32-bit child gets 4 + 5 + 5 * 4 =
// 29 bytes and a 64-bit child 49; 0x1234 is stored as 34 12 00 00.
TEST(ChildDescriptorsTest, BlockHoldsEachHandleInTheChildsWidth) {
  struct Case {
    bool wide;
    std::vector<unsigned char> expected;
  } cases[] = {
      {false,
       {5, 0, 0, 0, 0, 0, 0, 9, 9,                      // count, flags
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // 0, 1
        0xff, 0xff, 0xff, 0xff,                          // 2
        0x34, 0x12, 0, 0, 0xfc, 0xff, 0xff, 0xff}},      // 3, 4
      {true,
       {5, 0, 0, 0, 0, 0, 0, 9, 9,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // 0
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // 1
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,  // 2
        0x34, 0x12, 0, 0, 0, 0, 0, 0,                    // 3
        0xfc, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}},  // 4, sign-extended
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wide ? "64-bit child" : "32-bit child");
    // The block's first descriptor is 3; the two handles go to descriptors 3 and 4.
    EXPECT_EQ(ChildDescriptorBlock(3, {0x1234, -4}, c.wide), c.expected);
  }
}

// The child's side: answers what it reads on descriptor 3 on descriptor 4.
TEST(ChildDescriptorsChild, EchoesDescriptorThreeOnFour) {
  // The child test runs only in the process the parent test starts. GetEnvironmentVariableW
  // returns 0 when the variable is unset, so a normal run skips it.
  wchar_t mode[8] = {};
  if (!GetEnvironmentVariableW(L"KORVAC_DESCRIPTOR_CHILD", mode, 8))
    GTEST_SKIP() << "runs only when started by PipeReachesARealChildAsThreeAndFour";
  // _get_osfhandle gives the OS handles that the C runtime took from the parent's start-up block
  // when this process started.
  auto in = reinterpret_cast<HANDLE>(_get_osfhandle(3));
  auto out = reinterpret_cast<HANDLE>(_get_osfhandle(4));
  char buffer[16] = {};
  DWORD got = 0, put = 0;
  // It reads at most the four bytes of "ping" and answers with what came plus "-back".
  ASSERT_TRUE(ReadFile(in, buffer, 4, &got, nullptr));
  std::string answer = std::string(buffer, got) + "-back";
  ASSERT_TRUE(WriteFile(out, answer.data(), static_cast<DWORD>(answer.size()), &put, nullptr));
}

TEST(ChildDescriptorsTest, PipeReachesARealChildAsThreeAndFour) {
  // Both pipes are made inheritable whole, then the parent's two ends are made non-inheritable
  // below. The child then holds only its own ends, so the pipe from the child closes when the
  // child exits.
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  korvac::UniqueHandle child_reads, to_child, from_child, child_writes;
  ASSERT_TRUE(CreatePipe(child_reads.put(), to_child.put(), &inheritable, 0));
  ASSERT_TRUE(CreatePipe(from_child.put(), child_writes.put(), &inheritable, 0));
  SetHandleInformation(to_child.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(from_child.get(), HANDLE_FLAG_INHERIT, 0);
  // The child is this same program, so the block uses this build's pointer width.
  std::vector<unsigned char> block = ChildDescriptorBlock(
      3,
      {reinterpret_cast<intptr_t>(child_reads.get()),
       reinterpret_cast<intptr_t>(child_writes.get())},
      sizeof(void*) == 8);
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // It runs this test binary again, filtered to the child test alone.
  std::wstring line = L"\"" + std::wstring(self) + L"\" --gtest_filter=ChildDescriptorsChild.*";
  STARTUPINFOW si = {};
  si.cb = sizeof(si);
  // cbReserved2 and lpReserved2 carry the block to the child's C runtime, which fills descriptors
  // 3 and 4 from it.
  si.cbReserved2 = static_cast<WORD>(block.size());
  si.lpReserved2 = block.data();
  PROCESS_INFORMATION pi = {};
  // The variable is set only around CreateProcessW, because a null environment makes the child
  // inherit this process's environment. Removing it afterwards keeps the rest of this run from
  // seeing it.
  SetEnvironmentVariableW(L"KORVAC_DESCRIPTOR_CHILD", L"1");
  BOOL started =
      CreateProcessW(self, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi);
  SetEnvironmentVariableW(L"KORVAC_DESCRIPTOR_CHILD", nullptr);
  // The child's ends are the child's alone now: its end of each pipe ends it.
  child_reads.reset();
  child_writes.reset();
  ASSERT_TRUE(started);
  // The handles are owned only after the start is asserted, since pi holds none when creation
  // fails.
  const korvac::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  DWORD put = 0, got = 0;
  EXPECT_TRUE(WriteFile(to_child.get(), "ping", 4, &put, nullptr));
  char buffer[32] = {};
  std::string answer;
  // It reads until ReadFile fails or returns no bytes, which happens once the child's write end
  // closes at its exit. The answer may arrive in pieces, so each piece is appended.
  while (ReadFile(from_child.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0)
    answer.append(buffer, got);
  EXPECT_EQ(answer, "ping-back");
  EXPECT_EQ(WaitForSingleObject(process.get(), 20000), WAIT_OBJECT_0);
  // code starts at 1 so that a failed GetExitCodeProcess cannot pass as 0. A test binary exits
  // with 0 only when its tests passed.
  DWORD code = 1;
  GetExitCodeProcess(process.get(), &code);
  EXPECT_EQ(code, 0u);
}

}  // namespace
}  // namespace korvac::runtime
