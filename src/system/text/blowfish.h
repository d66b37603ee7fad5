#pragma once
// The movie's Blowfish format: key = SHA-1 of the pass phrase's bytes (a 160-bit Blowfish key),
// initialisation vector = the Blowfish encryption of eight zero bytes under that key, 8-bit
// cipher feedback, Base64 text of exactly as many bytes as the plain text. There is no salt,
// no random vector and no integrity check: this hides text, it does not protect it.
#include <gcrypt.h>

#include <string>
#include <string_view>

namespace lf::system::text {

// One stream, encrypting or decrypting in pieces; the key schedule is wiped when it ends.
class BlowfishCfb8 {
 public:
  explicit BlowfishCfb8(std::string_view passPhrase);
  ~BlowfishCfb8();
  BlowfishCfb8(const BlowfishCfb8&) = delete;
  BlowfishCfb8& operator=(const BlowfishCfb8&) = delete;

  void Encrypt(std::string& bytes);
  void Decrypt(std::string& bytes);

 private:
  gcry_cipher_hd_t cipher_ = nullptr;
};

// Text commands: plain bytes to Base64 cipher text and back. Decrypting never fails: a wrong
// pass phrase gives other bytes of the same length, bad Base64 whatever its valid characters give.
std::string BlowfishEncryptText(std::string_view passPhrase, std::string_view plain);
std::string BlowfishDecryptText(std::string_view passPhrase, std::string_view cipherText);

// File commands, streamed. The destination is replaced only when all of it was written. Throw
// "Cannot open file SOURCE" or "Cannot create file DESTINATION", with the paths as given.
void BlowfishEncryptFile(std::string_view passPhrase, const std::string& source, const std::string& destination);
void BlowfishDecryptFile(std::string_view passPhrase, const std::string& source, const std::string& destination);

}  // namespace lf::system::text
