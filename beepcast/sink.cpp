// Byte sinks of the WAV writer.
#include "sink.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "error.h"

namespace beepcast {

namespace {
constexpr std::size_t file_buffer_size = std::size_t{1} << 17;  // fits in a second-level cache
}

// Writes blocks to a stream in a thread of its own, one block at a time:
// a block handed over stays untouched until the next one is handed over
// or the writer is waited for. Where no thread can be started (WebAssembly
// built without threads), each block is written at once instead.
class file_sink::block_writer {
 public:
  explicit block_writer(std::FILE* stream) : stream_(stream) {
    try {
      thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
    }
  }
  ~block_writer() { stop(); }
  block_writer(const block_writer&) = delete;
  block_writer& operator=(const block_writer&) = delete;

  // Hands over `count` bytes at `bytes` once the block before is written;
  // false when a write has failed so far.
  bool write(const std::uint8_t* bytes, std::size_t count) {
    if (!thread_.joinable()) return write_now(bytes, count);
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return block_ == nullptr; });
    block_ = bytes;
    count_ = count;
    const bool failed = failed_;
    lock.unlock();
    handed_.notify_one();
    return !failed;
  }

  // Waits until every block handed over is written; false when a write
  // has failed.
  bool wait() {
    std::unique_lock lock(mutex_);
    written_.wait(lock, [this] { return block_ == nullptr; });
    return !failed_;
  }

  // Writes what is handed over, then ends the thread.
  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    handed_.notify_one();
    thread_.join();
  }

 private:
  bool write_now(const std::uint8_t* bytes, std::size_t count) {
    if (std::fwrite(bytes, 1, count, stream_) != count) failed_ = true;
    return !failed_;
  }

  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      handed_.wait(lock, [this] { return block_ != nullptr || stopping_; });
      if (block_ == nullptr) return;  // stopping, and nothing left to write
      const std::uint8_t* bytes = block_;
      const std::size_t count = count_;
      lock.unlock();
      const bool written = std::fwrite(bytes, 1, count, stream_) == count;
      lock.lock();
      if (!written) failed_ = true;
      block_ = nullptr;
      written_.notify_one();
    }
  }

  std::FILE* stream_;
  std::mutex mutex_;
  std::condition_variable handed_;   // a block, or the stop
  std::condition_variable written_;  // the block is written
  const std::uint8_t* block_ = nullptr;  // the block being written, if any
  std::size_t count_ = 0;
  bool failed_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

file_sink::file_sink(std::FILE* stream, std::string name, bool owned)
    : stream_(stream),
      name_(std::move(name)),
      owned_(owned),
      buffers_(new std::uint8_t[2 * file_buffer_size]),
      buffer_(buffers_.get()),
      writer_(std::make_unique<block_writer>(stream)) {
  next_ = buffer_;
  end_ = next_ + file_buffer_size;
}

file_sink::~file_sink() {
  if (!stream_) return;
  // After a failure elsewhere the output keeps what was rendered so far.
  writer_->write(buffer_, static_cast<std::size_t>(next_ - buffer_));
  writer_->stop();
  if (owned_) std::fclose(stream_);
  else std::fflush(stream_);
}

void file_sink::fail() const { throw error("cannot write " + name_ + "\n"); }

void file_sink::flush() {
  auto used = static_cast<std::size_t>(next_ - buffer_);
  if (used == 0) return;
  if (!writer_->write(buffer_, used)) fail();
  buffer_ = buffer_ == buffers_.get() ? buffers_.get() + file_buffer_size : buffers_.get();
  next_ = buffer_;
  end_ = buffer_ + file_buffer_size;
}

void file_sink::drain() {
  flush();
  if (!writer_->wait()) fail();
}

void file_sink::overflow(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  if (count >= file_buffer_size) {
    drain();
    if (std::fwrite(bytes, 1, count, stream_) != count) fail();
    return;
  }
  flush();
  std::memcpy(next_, bytes, count);
  next_ += count;
}

void file_sink::rewind() {
  drain();
  if (std::fseek(stream_, 0, SEEK_SET) != 0) fail();
}

void file_sink::close() {
  drain();
  writer_->stop();
  std::FILE* stream = stream_;
  stream_ = nullptr;
  bool failed = std::fflush(stream) != 0 || std::ferror(stream) != 0;
  if (owned_ && std::fclose(stream) != 0) failed = true;
  if (failed) fail();
}

void memory_sink::overflow(const std::uint8_t* bytes, std::size_t count) {
  if (count == 0) return;
  std::size_t overlap = std::min(count, bytes_.size() - position_);
  bytes_.replace(position_, overlap, reinterpret_cast<const char*>(bytes), count);
  position_ += count;
}

}  // namespace beepcast
