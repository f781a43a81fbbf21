// The floor of a search: the passage mapped and every byte read once, on
// the threads given (default: every core), each thread a stretch of its
// own. Prints the bytes' sum, so that the reads are not left out.
//
// usage: bare_read FILE [THREADS]
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int fd = ::open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) return 1;
  const auto size = static_cast<std::size_t>(st.st_size);
  const unsigned threads = argc > 2 ? static_cast<unsigned>(std::atoi(argv[2])) : std::thread::hardware_concurrency();
  const auto* bytes =
      size ? static_cast<const unsigned char*>(::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0)) : nullptr;
  if (size && bytes == MAP_FAILED) return 1;
  std::vector<uint64_t> sums(threads);
  std::vector<std::thread> crew;
  const std::size_t stretch = (size + threads - 1) / threads;
  for (unsigned t = 0; t < threads; ++t)
    crew.emplace_back([&, t] {
      uint64_t sum = 0;
      for (std::size_t i = t * stretch; i < size && i < (t + 1) * stretch; ++i) sum += bytes[i];
      sums[t] = sum;
    });
  uint64_t total = 0;
  for (unsigned t = 0; t < threads; ++t) crew[t].join(), total += sums[t];
  std::printf("%llu\n", static_cast<unsigned long long>(total));
  return 0;
}
