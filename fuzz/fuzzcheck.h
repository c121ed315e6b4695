#pragma once

#include <cstdio>
#include <cstdlib>

// A broken property must stop the run like a crash does, so that libFuzzer
// keeps the input as an artifact; assert() would vanish in a release build.
#define FUZZ_CHECK(condition)                                                               \
  do {                                                                                      \
    if (!(condition)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                         \
    }                                                                                       \
  } while (0)
