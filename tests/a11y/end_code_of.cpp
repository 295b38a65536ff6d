// Prints the end code of the score given: what the closing scene must show.
#include <cstdio>
#include <cstdlib>

#include "app/Module1.h"
#include "payout/end_code.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  Module1::score = static_cast<std::int32_t>(std::atoi(argv[1]));
  std::puts(ps().c_str());
  return 0;
}
