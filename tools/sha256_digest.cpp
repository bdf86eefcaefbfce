/*
 * Feeds bytes and 32-bit integers into one OpenSSL digest context and spells the result in hex.
 * The context is set up in the constructor, grows with each add and is used up by `finishHex`.
 */
#include "tools/sha256_digest.h"

#include <openssl/evp.h>

#include <stdexcept>

struct Sha256Digest::Context {
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  ~Context() { EVP_MD_CTX_free(md); }
};

Sha256Digest::Sha256Digest() : context_(std::make_unique<Context>()) {
  // On a throw the destructor does not run, but the already built `context_` member still frees
  // the context.
  if (context_->md == nullptr || EVP_DigestInit_ex(context_->md, EVP_sha256(), nullptr) != 1)
    throw std::runtime_error("SHA-256 is not available");
}

// Defined here because `unique_ptr` needs the complete `Context` to delete it.
Sha256Digest::~Sha256Digest() = default;

void Sha256Digest::addBytes(std::string_view bytes) {
  if (!bytes.empty()) EVP_DigestUpdate(context_->md, bytes.data(), bytes.size());
}

// Shifting fixes the byte order on every machine: 0x01020304 is hashed as 04 03 02 01.
void Sha256Digest::addU32(std::uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  EVP_DigestUpdate(context_->md, bytes, sizeof bytes);
}

std::string Sha256Digest::finishHex() {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_DigestFinal_ex(context_->md, digest, &length);
  static constexpr char Hex[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // High half first: the byte 0xAF becomes "af".
    hex += Hex[digest[i] >> 4];
    hex += Hex[digest[i] & 15];
  }
  return hex;
}

std::string sha256Hex(std::string_view bytes) {
  Sha256Digest digest;
  digest.addBytes(bytes);
  return digest.finishHex();
}
