// Keeps the engine's big buffers (sample buffer, stream buffer: several hundred kB each) for the
// next input instead of handing them back to the sanitizer's allocator, which maps fresh pages for
// every such block; page faults would otherwise take most of each run. A block is reused only for a
// request of exactly its size, so every access past the request still hits its red zone, and while
// it waits in the cache it is poisoned, so a use after free is still reported (as use-after-poison).
#include <array>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMONT_FUZZ_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELMONT_FUZZ_ASAN 1
#endif

#ifdef VELMONT_FUZZ_ASAN
#include <sanitizer/asan_interface.h>
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#endif

extern "C" std::size_t malloc_usable_size(void* p) noexcept;

namespace {

constexpr std::size_t BigBlockSize = 64 * 1024;

struct Slot {
  void* block = nullptr;
  std::size_t size = 0;
};
std::array<Slot, 8> cache;  // the fuzz target runs on one thread

void* Allocate(std::size_t size) noexcept {
  if (size >= BigBlockSize) {
    for (Slot& slot : cache) {
      if (slot.block != nullptr && slot.size == size) {
        void* block = slot.block;
        slot = {};
        ASAN_UNPOISON_MEMORY_REGION(block, size);
        return block;
      }
    }
  }
  return std::malloc(size == 0 ? 1 : size);
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  const std::size_t size = malloc_usable_size(block);
  if (size >= BigBlockSize) {
    for (Slot& slot : cache) {
      if (slot.block == nullptr) {
        ASAN_POISON_MEMORY_REGION(block, size);
        slot = {block, size};
        return;
      }
    }
  }
  std::free(block);
}

void* AllocateOrThrow(std::size_t size) {
  void* block = Allocate(size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void* AllocateAligned(std::size_t size, std::align_val_t align) noexcept {
  const auto a = static_cast<std::size_t>(align);
  const std::size_t rounded = size == 0 ? a : (size + a - 1) / a * a;  // aligned_alloc wants a multiple
  return std::aligned_alloc(a, rounded);
}

void* AllocateAlignedOrThrow(std::size_t size, std::align_val_t align) {
  void* block = AllocateAligned(size, align);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

}  // namespace

// All forms are replaced together, so that none of the sanitizer's own is linked beside them.
void* operator new(std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new[](std::size_t size) {
  return AllocateOrThrow(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size);
}
void operator delete(void* p) noexcept {
  Release(p);
}
void operator delete[](void* p) noexcept {
  Release(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  Release(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  Release(p);
}
void operator delete(void* p, std::size_t) noexcept {
  Release(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  Release(p);
}

void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateAlignedOrThrow(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateAlignedOrThrow(size, a);
}
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return AllocateAligned(size, a);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
