/*
 * Implements the movie's Blowfish format on libgcrypt: the SHA-1 of the pass phrase is the key,
 * the encryption of a zero block under it is the vector, and a CFB8 handle then works in place.
 * Text functions pair a fresh cipher with whole-buffer Base64. File functions feed chunks through
 * TransformFile, which reads, transforms, writes and commits a QSaveFile. Library and file
 * failures become std::runtime_error.
 */
#include "system/text/blowfish.h"

#include <QFile>
#include <QSaveFile>
#include <array>
#include <mutex>
#include <stdexcept>

#include "bridge/command_context.h"
#include "bridge/command_index.h"
#include "bridge/command_table.h"
#include "platform/paths.h"
#include "platform/text_codec.h"
#include "system/text/base64.h"
#include "system/text/text_family.h"

namespace lf::system::text {

namespace {

constexpr size_t kBlockSize = 8;
constexpr qint64 kChunk = 3 * 4 * 16384;  // a multiple of 3 and 4: Base64 groups never straddle two chunks

void InitialiseLibrary() {
  static std::once_flag once;
  // gcry_check_version must run before other libgcrypt calls; call_once makes the setup happen
  // once even when commands run on several threads.
  std::call_once(once, [] {
    gcry_check_version(nullptr);
    gcry_control(GCRYCTL_DISABLE_SECMEM, 0);
    gcry_control(GCRYCTL_INITIALIZATION_FINISHED, 0);
  });
}

void Check(gcry_error_t error) {
  if (error) throw std::runtime_error(std::string("Blowfish: ") + gcry_strerror(error));
}

std::array<unsigned char, 20> Sha1(std::string_view bytes) {
  std::array<unsigned char, 20> digest{};
  gcry_md_hash_buffer(GCRY_MD_SHA1, digest.data(), bytes.data(), bytes.size());
  return digest;
}

std::array<unsigned char, kBlockSize> EncryptZeroBlock(const std::array<unsigned char, 20>& key) {
  gcry_cipher_hd_t ecb = nullptr;
  Check(gcry_cipher_open(&ecb, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_ECB, GCRY_CIPHER_SECURE));
  std::array<unsigned char, kBlockSize> block{};
  gcry_error_t error = gcry_cipher_setkey(ecb, key.data(), key.size());
  if (!error) error = gcry_cipher_encrypt(ecb, block.data(), block.size(), nullptr, 0);
  // The handle is closed before Check may throw, so a failing key or encryption does not leak it.
  gcry_cipher_close(ecb);
  Check(error);
  return block;
}

unsigned char* Bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace

BlowfishCfb8::BlowfishCfb8(std::string_view passPhrase) {
  InitialiseLibrary();
  auto key = Sha1(passPhrase);
  const auto iv = EncryptZeroBlock(key);
  Check(gcry_cipher_open(&cipher_, GCRY_CIPHER_BLOWFISH, GCRY_CIPHER_MODE_CFB8, GCRY_CIPHER_SECURE));
  gcry_error_t error = gcry_cipher_setkey(cipher_, key.data(), key.size());
  if (!error) error = gcry_cipher_setiv(cipher_, iv.data(), iv.size());
  // The local key copy is wiped once the handle holds its schedule.
  key.fill(0);
  if (error) {
    // A throwing constructor gets no destructor call, so the open handle is closed here first.
    gcry_cipher_close(cipher_);
    Check(error);
  }
}

BlowfishCfb8::~BlowfishCfb8() { gcry_cipher_close(cipher_); }

void BlowfishCfb8::Encrypt(std::string& bytes) {
  // CFB8 advances one byte at a time and the handle keeps its state, so successive chunks give the
  // same bytes as one call over the whole stream.
  if (!bytes.empty()) Check(gcry_cipher_encrypt(cipher_, Bytes(bytes), bytes.size(), nullptr, 0));
}

void BlowfishCfb8::Decrypt(std::string& bytes) {
  if (!bytes.empty()) Check(gcry_cipher_decrypt(cipher_, Bytes(bytes), bytes.size(), nullptr, 0));
}

std::string BlowfishEncryptText(std::string_view passPhrase, std::string_view plain) {
  std::string bytes(plain);
  // A fresh cipher per call starts every text at the same vector, so equal pass phrase and text
  // always give equal output; five bytes become eight Base64 characters ending in "=".
  BlowfishCfb8(passPhrase).Encrypt(bytes);
  return EncodeBase64(bytes);
}

std::string BlowfishDecryptText(std::string_view passPhrase, std::string_view cipherText) {
  std::string bytes = DecodeBase64(cipherText);
  BlowfishCfb8(passPhrase).Decrypt(bytes);
  return bytes;
}

namespace {

// Reads `source` in chunks, passes each through `transform` and writes what it gives.
template <typename Transform, typename Finish>
void TransformFile(const std::string& source, const std::string& destination, Transform transform, Finish finish) {
  QFile in(QString::fromStdString(platform::NativePath(source)));
  if (!in.open(QIODevice::ReadOnly)) throw std::runtime_error("Cannot open file " + source);
  QSaveFile out(QString::fromStdString(platform::NativePath(destination)));
  if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("Cannot create file " + destination);
  auto write = [&](const std::string& bytes) {
    if (out.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
      throw std::runtime_error("Cannot write file " + destination);
  };
  std::string chunk;
  for (;;) {
    chunk.resize(static_cast<size_t>(kChunk));
    const qint64 n = in.read(chunk.data(), kChunk);
    if (n < 0) throw std::runtime_error("Cannot read file " + source);
    // read returns 0 at end of file; a short positive count is kept by shrinking the buffer to it.
    if (n == 0) break;
    chunk.resize(static_cast<size_t>(n));
    write(transform(chunk));
  }
  write(finish());
  // Until commit the output goes to a temporary file that QSaveFile discards when an exception
  // leaves first, so the destination is untouched on failure.
  if (!out.commit()) throw std::runtime_error("Cannot write file " + destination);
}

}  // namespace

void BlowfishEncryptFile(std::string_view passPhrase, const std::string& source, const std::string& destination) {
  BlowfishCfb8 cipher(passPhrase);
  Base64Encoder encoder;
  TransformFile(
      source, destination,
      [&](std::string& chunk) {
        // Encrypts before encoding, so the Base64 text covers the cipher bytes; the finish step
        // then adds the last group with its padding.
        cipher.Encrypt(chunk);
        return encoder.Add(chunk);
      },
      [&] { return encoder.Finish(); });
}

void BlowfishDecryptFile(std::string_view passPhrase, const std::string& source, const std::string& destination) {
  BlowfishCfb8 cipher(passPhrase);
  Base64Decoder decoder;
  TransformFile(
      source, destination,
      [&](std::string& chunk) {
        // Decodes first and decrypts the bytes as they come. Bits that fill no byte are dropped,
        // so nothing remains to finish.
        std::string bytes = decoder.Add(chunk);
        cipher.Decrypt(bytes);
        return bytes;
      },
      [] { return std::string(); });
}

void RegisterBlowfishCommands(bridge::CommandTable& table) {
  using bridge::CommandContext;
  const auto family = bridge::kTextFamily;
  // Arguments are 1 pass phrase, 2 text and 3 result slot; cipher errors leave the handler as
  // exceptions.
  table.Register(family, "blowfishenc", [](CommandContext& ctx) {
    const std::string pass = ctx.Value(1);
    const std::string plain = ctx.Value(2);
    ctx.SetResult(3, BlowfishEncryptText(pass, plain));
  });
  table.Register(family, "blowfishdec", [](CommandContext& ctx) {
    const std::string pass = ctx.Value(1);
    const std::string cipherText = ctx.Value(2);
    // A wrong pass phrase gives bytes that are seldom UTF-8: they reach the movie as Windows-1252,
    // one character per byte.
    ctx.SetResult(3, platform::AnsiBytesToText(BlowfishDecryptText(pass, cipherText)));
  });
  // File commands take the destination path in argument 3 and set no result.
  table.Register(family, "blowfishenc_file", [](CommandContext& ctx) {
    const std::string pass = ctx.Value(1);
    const std::string source = ctx.Value(2);
    BlowfishEncryptFile(pass, source, ctx.Value(3));
  });
  table.Register(family, "blowfishdec_file", [](CommandContext& ctx) {
    const std::string pass = ctx.Value(1);
    const std::string source = ctx.Value(2);
    BlowfishDecryptFile(pass, source, ctx.Value(3));
  });
}

}  // namespace lf::system::text
