// Without libFuzzer (GCC builds): random inputs from a fixed seed for the given number of seconds,
// weighted towards markers so that every block kind comes up.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const std::uint8_t markers[] = {0x80, 0x9F, 0xA0, 0xB0, 0xE0, 0xEF, 0xF0, 0xF8, 0x0D, 0x3B};
  std::mt19937 random(12345);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::vector<std::uint8_t> input;
  long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    input.assign(4 + random() % 700, 0);
    for (auto& b : input)
      b = random() % 6 == 0 ? markers[random() % std::size(markers)] : static_cast<std::uint8_t>(random());
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::printf("%ld inputs\n", runs);
  return 0;
}
