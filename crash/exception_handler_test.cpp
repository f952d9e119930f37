/*
 * Tests, on the real process-wide handlers, that ExceptionHandler takes over only the kinds of
 * handler it is asked for, puts back what was there when it is destroyed, and passes a declined
 * crash down the chain of handlers to the one that was in place first. SetUp installs known
 * originals and TearDown restores whatever the test runner had, so each test starts from, and
 * leaves, the same state. The Decline filter keeps every dump from being written, so a simulated
 * crash only shows where it is routed.
 */
#include "crash/exception_handler.h"

#include <gtest/gtest.h>

#include <memory>

namespace google_breakpad {
namespace {

int g_original_calls = 0;
LONG WINAPI OriginalFilter(EXCEPTION_POINTERS*) {
  ++g_original_calls;
  return EXCEPTION_CONTINUE_SEARCH;
}
void __cdecl OriginalInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned,
                                      uintptr_t) {}
void __cdecl OriginalPurecall() {}

// A filter that declines every crash: the handler then writes nothing and
// passes the crash on, which shows where it goes.
int g_declined = 0;
bool Decline(void*, EXCEPTION_POINTERS*, MDRawAssertionInfo*) {
  ++g_declined;
  return false;
}

// There is no getter for the top-level filter, so it is read by swapping in nullptr and putting
// the old filter straight back.
LPTOP_LEVEL_EXCEPTION_FILTER CurrentFilter() {
  LPTOP_LEVEL_EXCEPTION_FILTER filter = SetUnhandledExceptionFilter(nullptr);
  SetUnhandledExceptionFilter(filter);
  return filter;
}

class ExceptionHandlerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_filter_ = SetUnhandledExceptionFilter(OriginalFilter);
    saved_invalid_parameter_ = _set_invalid_parameter_handler(OriginalInvalidParameter);
    saved_purecall_ = _set_purecall_handler(OriginalPurecall);
    g_original_calls = g_declined = 0;
  }
  void TearDown() override {
    SetUnhandledExceptionFilter(saved_filter_);
    _set_invalid_parameter_handler(saved_invalid_parameter_);
    _set_purecall_handler(saved_purecall_);
  }

  // Reads each of the three handlers with the same swap-and-restore trick and checks that every
  // one is the original SetUp installed.
  static void ExpectOriginalsInPlace() {
    EXPECT_EQ(CurrentFilter(), &OriginalFilter);
    const _invalid_parameter_handler invalid_parameter = _set_invalid_parameter_handler(nullptr);
    _set_invalid_parameter_handler(invalid_parameter);
    EXPECT_EQ(invalid_parameter, &OriginalInvalidParameter);
    const _purecall_handler purecall = _set_purecall_handler(nullptr);
    _set_purecall_handler(purecall);
    EXPECT_EQ(purecall, &OriginalPurecall);
  }

  static std::unique_ptr<ExceptionHandler> Make(int types) {
    // Every handler made here declines through Decline, so no dump is written into "." and no
    // minidump callback is needed.
    return std::make_unique<ExceptionHandler>(L".", Decline, nullptr, nullptr, types);
  }

  // A crash handed to whatever filter is in place now.
  static LONG Crash() {
    // Builds an access violation on the stack and calls the current filter directly instead of
    // raising one, so the test process never really crashes.
    EXCEPTION_RECORD record{};
    record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
    CONTEXT context{};
    EXCEPTION_POINTERS pointers{&record, &context};
    return CurrentFilter()(&pointers);
  }

 private:
  LPTOP_LEVEL_EXCEPTION_FILTER saved_filter_ = nullptr;
  _invalid_parameter_handler saved_invalid_parameter_ = nullptr;
  _purecall_handler saved_purecall_ = nullptr;
};

TEST_F(ExceptionHandlerTest, TakesOverOnlyTheKindsAskedForAndGivesThemBack) {
  {
    auto handler = Make(ExceptionHandler::HANDLER_ALL);
    EXPECT_NE(CurrentFilter(), &OriginalFilter);
    const _purecall_handler purecall = _set_purecall_handler(nullptr);
    _set_purecall_handler(purecall);
    EXPECT_NE(purecall, &OriginalPurecall);
  }
  ExpectOriginalsInPlace();
  {
    // Only the exception filter is taken, so the purecall handler must still be the original while
    // this handler lives.
    auto handler = Make(ExceptionHandler::HANDLER_EXCEPTION);
    const _purecall_handler purecall = _set_purecall_handler(nullptr);
    _set_purecall_handler(purecall);
    EXPECT_EQ(purecall, &OriginalPurecall);
  }
  ExpectOriginalsInPlace();
}

TEST_F(ExceptionHandlerTest, DeclinedCrashPassesThroughEveryHandlerToTheOneBefore) {
  struct Case {
    const char* order;
    bool first_goes_first;
  } cases[] = {{"destroyed newest first", false}, {"destroyed oldest first", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    // The counters are reset for each case, because both cases run inside one test and SetUp runs
    // only once.
    g_original_calls = g_declined = 0;
    auto first = Make(ExceptionHandler::HANDLER_ALL);
    auto second = Make(ExceptionHandler::HANDLER_ALL);
    // The second handler was installed over the first, so the crash goes second, then first, then
    // OriginalFilter: two declines and one call to the original.
    EXPECT_EQ(Crash(), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(g_declined, 2);  // both were asked
    EXPECT_EQ(g_original_calls, 1);

    (c.first_goes_first ? first : second).reset();
    EXPECT_EQ(Crash(), EXCEPTION_CONTINUE_SEARCH);
    EXPECT_EQ(g_declined, 3);  // the one left
    EXPECT_EQ(g_original_calls, 2);

    first.reset();
    second.reset();
    ExpectOriginalsInPlace();
  }
}

}  // namespace
}  // namespace google_breakpad
