#pragma once
// zstd's streaming compressor and decompressor over byte strings: the engine a standalone
// projector carries is one zstd stream, made by `pack` and read back by the launcher in pieces.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace lf::platform {

// The largest window the engine's frames use (128 MiB), so that a long-distance match reaches
// across files; the decompressor accepts up to this and no more.
inline constexpr int kZstdWindowLog = 27;

// Receives each piece of output; returns false to stop.
using ZstdSink = std::function<bool(std::string_view)>;

class ZstdCompressor {
 public:
  // `workers` threads compress in parallel (0: on the calling thread).
  ZstdCompressor(int level, int workers);
  ~ZstdCompressor();
  ZstdCompressor(const ZstdCompressor&) = delete;
  ZstdCompressor& operator=(const ZstdCompressor&) = delete;

  // Compresses `in`, handing finished output to `sink`; false with `error` on a failure.
  bool Feed(std::string_view in, const ZstdSink& sink, std::string& error);
  // Ends the frame (with its content checksum); the compressor then starts a new one.
  bool EndFrame(const ZstdSink& sink, std::string& error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

class ZstdDecompressor {
 public:
  ZstdDecompressor();
  ~ZstdDecompressor();
  ZstdDecompressor(const ZstdDecompressor&) = delete;
  ZstdDecompressor& operator=(const ZstdDecompressor&) = delete;

  // Decompresses all of `in` (any number of frames, in pieces of any size) into `sink`; false
  // with `error` for damaged data, a checksum that does not match, or a sink that stopped.
  bool Feed(std::string_view in, const ZstdSink& sink, std::string& error);
  // True when the input so far ended at the end of a frame: a stream cut short does not.
  bool AtFrameEnd() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace lf::platform
