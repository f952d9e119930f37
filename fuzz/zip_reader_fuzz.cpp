// The installer's ZIP reader on arbitrary bytes.
#include <cstdlib>

#include "fuzz/zip_reader_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!korvac::ExerciseZipReader(data, size)) std::abort();
  return 0;
}
