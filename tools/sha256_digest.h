// `Sha256Digest`: the SHA-256 of a stream of bytes and little-endian 32-bit integers, in
// lowercase hex, for the work fingerprints that replay_stats prints. OpenSSL's libcrypto does
// the hashing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Sha256Digest {
 public:
  Sha256Digest();
  ~Sha256Digest();
  Sha256Digest(const Sha256Digest&) = delete;
  Sha256Digest& operator=(const Sha256Digest&) = delete;

  void addBytes(std::string_view bytes);
  // Four bytes, least significant first.
  void addU32(std::uint32_t value);
  void addI32(std::int32_t value) { addU32(static_cast<std::uint32_t>(value)); }

  // 64 lowercase hex digits. Ends the digest: nothing may be added afterwards.
  [[nodiscard]] std::string finishHex();

 private:
  struct Context;
  std::unique_ptr<Context> context_;
};

// The SHA-256 of `bytes`, in lowercase hex.
[[nodiscard]] std::string sha256Hex(std::string_view bytes);
