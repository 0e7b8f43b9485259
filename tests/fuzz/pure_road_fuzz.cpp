// tests/fuzz/pure_road_fuzz.cpp: libFuzzer target: calls of small functions answer the same with
// the pure call road as with the interpreter alone.
//
// The input drives the generator of tests/fuzz/pure_programs.hpp (each byte one choice) twice: a
// narrow program of integer functions, as the kept inputs were found for, and a wide one of values
// of every kind, named natives, typed arguments, refinements and object paths. Each has calls with
// edge values and into the stack limits, and globals changed between them. Each runs twice, with
// the road and without, and any difference in the transcripts (values, errors with their
// arguments, places and depths, words afterwards) aborts, printing both.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fuzz/fuzz_support.hpp"
#include "tests/fuzz/pure_programs.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace vyn;
  for (bool wide : {false, true}) {
    pure_programs::Choices choices(data, size);
    std::string text = pure_programs::program(choices, wide);
    std::string road, interpreter;
    fuzz::on_program_stack([&] {
      fuzz::start_runtime();
      road = pure_programs::transcript(text, true);
      interpreter = pure_programs::transcript(text, false);
      fuzz::collect_every(256);
    });
    if (road != interpreter) {
      std::fprintf(stderr, "the road answers otherwise:\n%s\n--- with the road:\n%s\n--- without:\n%s\n",
                   text.c_str(), road.c_str(), interpreter.c_str());
      std::abort();
    }
  }
  return 0;
}
