/*
 * Streams zstd compression and decompression through State objects that each own a zstd context
 * and one output buffer of the size zstd recommends. Each call gives zstd the caller's input and
 * passes every non-empty piece of output to the sink before the buffer is reused. Failed turns
 * zstd's error codes into text. The compressor's settings are fixed in its constructor: Feed
 * continues the current frame and EndFrame closes it. The decompressor records whether its last
 * call ended at a frame boundary, which AtFrameEnd reports.
 */
#include "platform/zstd_stream.h"

#include <zstd.h>

namespace lf::platform {

namespace {

// Returns true and fills `error` as "what: zstd's name" only for an error code. Ordinary return
// values, such as sizes left or hints, give false.
bool Failed(size_t code, const char* what, std::string& error) {
  if (!ZSTD_isError(code)) return false;
  error = std::string(what) + ": " + ZSTD_getErrorName(code);
  return true;
}

}  // namespace

struct ZstdCompressor::State {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  std::string buffer = std::string(ZSTD_CStreamOutSize(), '\0');
  ~State() { ZSTD_freeCCtx(context); }

  // Runs the compressor over `in` with `mode` until it has taken all input (and, to end a
  // frame, flushed everything).
  bool Run(std::string_view in, ZSTD_EndDirective mode, const ZstdSink& sink, std::string& error) {
    ZSTD_inBuffer input{in.data(), in.size(), 0};
    while (true) {
      ZSTD_outBuffer output{buffer.data(), buffer.size(), 0};
      const size_t left = ZSTD_compressStream2(context, &output, &input, mode);
      if (Failed(left, "cannot compress", error)) return false;
      if (output.pos > 0 && !sink(std::string_view(buffer.data(), output.pos))) {
        error = "compression stopped";
        return false;
      }
      // With ZSTD_e_end, `left` counts bytes still to flush, so the loop runs until it reaches 0.
      // With ZSTD_e_continue it stops once all input is taken, and output zstd still holds waits
      // in the context for a later call.
      const bool done = mode == ZSTD_e_end ? left == 0 : input.pos == input.size;
      if (done) return true;
    }
  }
};

ZstdCompressor::ZstdCompressor(int level, int workers) : state_(std::make_unique<State>()) {
  ZSTD_CCtx_setParameter(state_->context, ZSTD_c_compressionLevel, level);
  // Each frame ends with a content checksum, which the decompressor checks.
  ZSTD_CCtx_setParameter(state_->context, ZSTD_c_checksumFlag, 1);
  ZSTD_CCtx_setParameter(state_->context, ZSTD_c_enableLongDistanceMatching, 1);
  // Matches the decompressor's windowLogMax, so every frame made here is within what it accepts.
  ZSTD_CCtx_setParameter(state_->context, ZSTD_c_windowLog, kZstdWindowLog);
  // A library built without threads refuses workers; it then compresses on this thread.
  if (workers > 0) ZSTD_CCtx_setParameter(state_->context, ZSTD_c_nbWorkers, workers);
}

ZstdCompressor::~ZstdCompressor() = default;

bool ZstdCompressor::Feed(std::string_view in, const ZstdSink& sink, std::string& error) {
  return state_->Run(in, ZSTD_e_continue, sink, error);
}

bool ZstdCompressor::EndFrame(const ZstdSink& sink, std::string& error) {
  // Empty input with ZSTD_e_end only flushes and closes the frame.
  return state_->Run({}, ZSTD_e_end, sink, error);
}

struct ZstdDecompressor::State {
  ZSTD_DCtx* context = ZSTD_createDCtx();
  std::string buffer = std::string(ZSTD_DStreamOutSize(), '\0');
  bool atFrameEnd = true;
  ~State() { ZSTD_freeDCtx(context); }
};

ZstdDecompressor::ZstdDecompressor() : state_(std::make_unique<State>()) {
  // A frame that asks for a larger window fails in ZSTD_decompressStream with an error, instead of
  // allocating it.
  ZSTD_DCtx_setParameter(state_->context, ZSTD_d_windowLogMax, kZstdWindowLog);
}

ZstdDecompressor::~ZstdDecompressor() = default;

bool ZstdDecompressor::Feed(std::string_view in, const ZstdSink& sink, std::string& error) {
  ZSTD_inBuffer input{in.data(), in.size(), 0};
  // A full output buffer may leave more output of the input already taken: go round again.
  bool outputFull = false;
  while (input.pos < input.size || outputFull) {
    ZSTD_outBuffer output{state_->buffer.data(), state_->buffer.size(), 0};
    const size_t hint = ZSTD_decompressStream(state_->context, &output, &input);
    if (Failed(hint, "damaged data", error)) return false;
    // Updated on every round, so the value left reflects the last piece of input.
    state_->atFrameEnd = hint == 0;  // a frame decoded and flushed in full
    if (output.pos > 0 && !sink(std::string_view(state_->buffer.data(), output.pos))) {
      // A message already in `error` is kept; only an empty one gets the generic text.
      if (error.empty()) error = "decompression stopped";
      return false;
    }
    // A full buffer while the frame is unfinished may hide pending output, so the loop goes round
    // once more even with all input taken.
    outputFull = output.pos == output.size && hint != 0;
  }
  return true;
}

bool ZstdDecompressor::AtFrameEnd() const { return state_->atFrameEnd; }

}  // namespace lf::platform
