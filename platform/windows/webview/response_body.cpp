#include "response_body.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

namespace ostrel::platform {
namespace {

// The stream itself: a reader of the feed and nothing else. The web view
// reads it from a thread of its own and may release it from any thread.
// Being agile says so to COM: calls are never marshalled back to the main
// thread, where a read that waits for the next piece would hold up the very
// thread that brings it.
class BodyStream final : public IStream, public IAgileObject, public RefCounted<BodyStream> {
 public:
  BodyStream(std::shared_ptr<BodyFeed> feed, std::size_t length)
      : feed_(std::move(feed)), length_(length) {}
  BodyStream(const BodyStream&) = delete;
  BodyStream& operator=(const BodyStream&) = delete;
  ~BodyStream() { feed_->let_go(); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (object == nullptr) return E_POINTER;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ISequentialStream) ||
        IsEqualIID(iid, IID_IStream)) {
      *object = static_cast<IStream*>(this);
    } else if (IsEqualIID(iid, IID_IAgileObject)) {
      *object = static_cast<IAgileObject*>(this);
    } else {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return add_ref(); }
  ULONG STDMETHODCALLTYPE Release() override { return release(); }

  HRESULT STDMETHODCALLTYPE Read(void* buffer, ULONG count, ULONG* read) override {
    ULONG taken = 0;
    if (buffer == nullptr && count > 0) return STG_E_INVALIDPOINTER;
    const HRESULT result = feed_->read(buffer, count, &taken);
    if (read != nullptr) *read = taken;
    return result;
  }

  // Only where the reader is can be asked: the body is read once, in order.
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin,
                                 ULARGE_INTEGER* position) override {
    if (move.QuadPart != 0 || origin != STREAM_SEEK_CUR) return E_NOTIMPL;
    if (position != nullptr) position->QuadPart = feed_->position();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD /*flags*/) override {
    if (stat == nullptr) return STG_E_INVALIDPOINTER;
    *stat = STATSTG{};
    stat->type = STGTY_STREAM;  // no name: pwcsName stays null
    stat->cbSize.QuadPart = length_;
    stat->grfMode = STGM_READ;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE Write(const void* /*buffer*/, ULONG /*count*/,
                                  ULONG* written) override {
    if (written != nullptr) *written = 0;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER /*size*/) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* /*to*/, ULARGE_INTEGER /*count*/,
                                   ULARGE_INTEGER* /*read*/, ULARGE_INTEGER* /*written*/) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD /*flags*/) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Revert() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER /*offset*/, ULARGE_INTEGER /*count*/,
                                       DWORD /*type*/) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER /*offset*/, ULARGE_INTEGER /*count*/,
                                         DWORD /*type*/) override {
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE Clone(IStream** copy) override {
    if (copy != nullptr) *copy = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::shared_ptr<BodyFeed> feed_;
  std::size_t length_;
};

}  // namespace

BodyFeed::BodyFeed(ReaderEvents events, std::function<void(Job)> on_main)
    : events_(std::make_shared<ReaderEvents>(std::move(events))), on_main_(std::move(on_main)) {}

void BodyFeed::post(Job job) const {
  if (on_main_) {
    on_main_(std::move(job));
  } else {
    job();
  }
}

void BodyFeed::push(BodyBytes piece) {
  if (piece.bytes.empty()) return;
  {
    const std::lock_guard lock(mutex_);
    if (gone_ || end_ != End::open) return;  // the piece is released on the way out
    unread_ += piece.bytes.size();
    pieces_.push_back(std::move(piece));
  }
  ready_.notify_all();
}

void BodyFeed::end() {
  {
    const std::lock_guard lock(mutex_);
    if (gone_ || end_ != End::open) return;
    end_ = End::ended;
  }
  ready_.notify_all();
}

void BodyFeed::fail() {
  {
    const std::lock_guard lock(mutex_);
    if (gone_ || end_ != End::open) return;
    end_ = End::failed;
  }
  ready_.notify_all();
}

HRESULT BodyFeed::read(void* buffer, ULONG count, ULONG* taken) {
  *taken = 0;
  if (count == 0) return S_OK;
  std::unique_lock lock(mutex_);
  ready_.wait(lock, [this] { return unread_ > 0 || end_ != End::open; });
  if (unread_ == 0 && end_ == End::failed) return E_FAIL;

  auto* to = static_cast<std::uint8_t*>(buffer);
  std::size_t copied = 0;
  while (copied < count && !pieces_.empty()) {
    const std::span<const std::uint8_t> piece = pieces_.front().bytes;
    const std::size_t n = std::min<std::size_t>(count - copied, piece.size() - front_offset_);
    std::memcpy(to + copied, piece.data() + front_offset_, n);
    copied += n;
    front_offset_ += n;
    if (front_offset_ == piece.size()) {
      // Released here, with the lock held only for the pop: the owner of
      // decoded bytes frees plain memory.
      pieces_.pop_front();
      front_offset_ = 0;
    }
  }
  unread_ -= copied;
  position_ += copied;
  *taken = static_cast<ULONG>(copied);
  // Fewer bytes than asked for means the end only once the body is complete;
  // an open body hands over what it has rather than wait to fill the buffer.
  const bool met_end = copied < count && unread_ == 0 && end_ == End::ended;
  const std::size_t left = unread_;
  std::shared_ptr<ReaderEvents> events = events_;
  lock.unlock();

  // Reported with the lock released: on the main thread the report runs at
  // once, and it may push the next piece.
  post([events = std::move(events), left] {
    if (events && events->drained) events->drained(left);
  });
  return met_end ? S_FALSE : S_OK;
}

std::size_t BodyFeed::position() {
  const std::lock_guard lock(mutex_);
  return position_;
}

void BodyFeed::let_go() {
  std::deque<BodyBytes> dropped;
  std::shared_ptr<ReaderEvents> events;
  {
    const std::lock_guard lock(mutex_);
    if (gone_) return;
    gone_ = true;
    dropped.swap(pieces_);
    unread_ = 0;
    events = std::move(events_);
  }
  ready_.notify_all();
  dropped.clear();
  post([events = std::move(events)] {
    if (events && events->gone) events->gone();
  });
}

ResponseBody make_response_body(ReaderEvents events, std::function<void(Job)> on_main,
                                std::size_t length) {
  auto feed = std::make_shared<BodyFeed>(std::move(events), std::move(on_main));
  return {make_com<BodyStream>(feed, length), feed};
}

}  // namespace ostrel::platform
