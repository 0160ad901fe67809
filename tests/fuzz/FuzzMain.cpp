// Without libFuzzer (GCC builds): replays the seed files, then runs inputs from a fixed-seed random
// generator for the given number of seconds: half are seeds with a few random changes (a byte
// changed, a marker put in, a piece cut out, other option bytes), half random bytes weighted
// towards markers so that every block kind comes up.
//
//   fuzz_stream_loop SECONDS [FILE or DIRECTORY ...]
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t Markers[] = {0x80, 0x9F, 0xA0, 0xB0, 0xE0, 0xEF, 0xF0, 0xF8, 0x0D, 0x3B};

std::vector<Bytes> ReadSeeds(int argc, char** argv) {
  std::vector<std::filesystem::path> paths;
  for (int i = 2; i < argc; ++i) {
    if (std::filesystem::is_directory(argv[i])) {
      for (const auto& entry : std::filesystem::directory_iterator(argv[i]))
        if (entry.is_regular_file()) paths.push_back(entry.path());
    } else {
      paths.emplace_back(argv[i]);
    }
  }
  std::sort(paths.begin(), paths.end());  // the same order on every run
  std::vector<Bytes> seeds;
  for (const auto& path : paths) {
    std::ifstream in(path, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

std::uint8_t RandomByte(std::mt19937& random) {
  return random() % 6 == 0 ? Markers[random() % std::size(Markers)] : static_cast<std::uint8_t>(random());
}

void Mutate(Bytes& input, std::mt19937& random) {
  const int changes = 1 + static_cast<int>(random() % 4);
  for (int i = 0; i < changes && !input.empty(); ++i) {
    const std::size_t at = random() % input.size();
    switch (random() % 5) {
      case 0:
        input[at] = RandomByte(random);
        break;
      case 1:
        input.insert(input.begin() + static_cast<std::ptrdiff_t>(at), RandomByte(random));
        break;
      case 2:
        input.erase(
            input.begin() + static_cast<std::ptrdiff_t>(at),
            input.begin() + static_cast<std::ptrdiff_t>(std::min(input.size(), at + 1 + random() % 40)));
        break;
      case 3:
        input.resize(at);  // the stream stops early
        break;
      default:
        if (input.size() > 3) input[random() % 3] = static_cast<std::uint8_t>(random());  // other options
        break;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
  const std::vector<Bytes> seeds = ReadSeeds(argc, argv);
  for (const Bytes& seed : seeds) LLVMFuzzerTestOneInput(seed.data(), seed.size());
  std::printf("%zu seed inputs replayed\n", seeds.size());

  std::mt19937 random(12345);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  Bytes input;
  long runs = 0;
  while (std::chrono::steady_clock::now() < end) {
    if (!seeds.empty() && random() % 2 == 0) {
      input = seeds[random() % seeds.size()];
      Mutate(input, random);
    } else {
      input.assign(4 + random() % 700, 0);
      for (auto& b : input) b = RandomByte(random);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
    ++runs;
  }
  std::printf("%ld random inputs\n", runs);
  return 0;
}
