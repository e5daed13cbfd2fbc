// The loaded track's hash as text, and RIPEMD-160 by another implementation to check it against.
#pragma once
#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstdio>
#include <string>

#include "track/track_hash.h"

// RIPEMD-160 of bytes by another implementation, as 40 lower-case hex digits.
inline std::string other_ripemd160(const std::string& bytes) {
  EVP_MD* md = EVP_MD_fetch(nullptr, "RIPEMD160", nullptr);
  EXPECT_NE(md, nullptr);
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &n, md, nullptr);
  EVP_MD_free(md);
  std::string hex;
  char two[3];
  for (unsigned int i = 0; i < n; ++i) {
    std::snprintf(two, sizeof two, "%02x", digest[i]);
    hex += two;
  }
  return hex;
}

// The hash of the track loaded last, as track_hash_text writes it.
inline std::string current_hash_text() {
  char text[2 * RIPEMD160_DIGEST_SIZE + 1];
  track_hash_text(text);
  return text;
}
