#include "allocator.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <cstdlib>
#include <cstring>
#include <thread>

namespace ostrel::platform {
namespace {

// A sanitizer brings an allocator of its own, which these thresholds do not
// govern.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Bytes the allocator holds in blocks with pages of their own.
std::size_t own_pages() { return mallinfo2().hblkhd; }

TEST(Allocator, LargeBlocksKeepPagesOfTheirOwnAfterOneIsFreed) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator";
  keep_allocator_thresholds();
  // As a decoding worker does: a decoder window, freed at the end of one
  // answer, then the next answer's. Left to itself the allocator would carve
  // the second one from this thread's arena and keep it resident when freed.
  constexpr std::size_t kWindow = std::size_t{4} << 20;
  std::thread worker([] {
    for (int answer = 0; answer < 3; ++answer) {
      const std::size_t before = own_pages();
      void* window = std::malloc(kWindow);
      ASSERT_NE(window, nullptr);
      std::memset(window, 1, kWindow);
      EXPECT_GE(own_pages(), before + kWindow) << "answer " << answer;
      std::free(window);
      EXPECT_LT(own_pages(), before + kWindow) << "answer " << answer;
    }
  });
  worker.join();
}

TEST(Allocator, SmallBlocksStayInTheArena) {
  if (kSanitized) GTEST_SKIP() << "the sanitizer's allocator";
  keep_allocator_thresholds();
  const std::size_t before = own_pages();
  void* block = std::malloc(kOwnPagesFrom / 2);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(own_pages(), before);
  std::free(block);
}

}  // namespace
}  // namespace ostrel::platform
