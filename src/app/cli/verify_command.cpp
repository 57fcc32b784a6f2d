/*
 * Implements verify for E01 images. It refuses any other format and any image without a stored
 * MD5. It then reads the whole media in 1 MiB steps into an MD5 digest, and also a SHA1 digest
 * when a SHA1 is stored, showing progress on the console. It compares each result, as lower-case
 * hex, with the stored value. Exit status is 130 when Escape is pressed, 1 on a short read or a
 * mismatch, and 0 when all compared hashes match.
 */
#include "app/cli/verify_command.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

#include "app/cli/cli_args.h"
#include "image/ewf_stream.h"
#include "image/image_stream_factory.h"

namespace quarvel::cli {

namespace {

// Bytes read per step: 1 << 20 = 1048576, which is 1 MiB.
constexpr int32_t kStep = 1 << 20;
constexpr int kStatusInterrupted = 130;

// Lets unique_ptr release a digest context with EVP_MD_CTX_free on every return path, including
// the early error returns.
struct TDigestFree {
  void operator()(EVP_MD_CTX* Context) const { EVP_MD_CTX_free(Context); }
};
using TDigest = std::unique_ptr<EVP_MD_CTX, TDigestFree>;

TDigest New_Digest(const EVP_MD* Kind) {
  // Throws when the context cannot be allocated or set up for Kind.
  TDigest digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), Kind, nullptr) != 1)
    throw std::runtime_error("cannot set up a digest");
  return digest;
}

std::string Final_Hex(EVP_MD_CTX* Context) {
  unsigned char value[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(Context, value, &length) != 1)
    throw std::runtime_error("cannot finish a digest");
  // Each byte becomes two lower-case hex digits, high nibble first: 167 gives 167 >> 4 = 10, which
  // is 'a', and 167 & 15 = 7, giving "a7". A 16-byte MD5 therefore yields 32 characters.
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    hex += kDigits[value[i] >> 4];
    hex += kDigits[value[i] & 15];
  }
  return hex;
}

// Prints the stored and the computed hash of one kind; whether they match.
bool Report(const char* Kind, const std::string& Stored, const std::string& Computed) {
  std::printf("%-5s stored:   %s\n%-5s computed: %s\n", Kind, Stored.c_str(), Kind,
              Computed.c_str());
  // The comparison is an exact string comparison and is case-sensitive.
  return Stored == Computed;
}

}  // namespace

int Run_Verify(std::vector<std::string> args, TConsoleInteraction& console) {
  const std::string image = Take_Image(args, "verify");
  if (Detect_Image_Format(image) != TImageFormat::Ewf) {
    std::fprintf(stderr,
                 "quarvel-cli: '%s' is not an E01 image; only E01 images carry the hash of "
                 "their media\n",
                 image.c_str());
    return 1;
  }
  TEwfStream stream(image);
  if (stream.Stored_MD5().empty()) {
    std::fprintf(stderr, "quarvel-cli: '%s' holds no stored MD5 hash to verify against\n",
                 image.c_str());
    return 1;
  }
  TDigest md5 = New_Digest(EVP_md5());
  // sha1 stays null when no SHA1 is stored, and the updates and the report below then skip it.
  TDigest sha1 = stream.Stored_SHA1().empty() ? nullptr : New_Digest(EVP_sha1());
  const int64_t total = stream.Size64();
  std::vector<uint8_t> buffer(kStep);
  const std::string caption = "verifying " + image;
  // done advances only by the bytes actually hashed, so it is always the offset of the next byte
  // to read.
  for (int64_t done = 0; done < total;) {
    if (console.Escape_Down()) {
      console.Hide_Wait();
      std::fprintf(stderr, "quarvel-cli: verify interrupted\n");
      return kStatusInterrupted;
    }
    // The last step is shorter when the size is not a whole number of steps: 2.5 MiB is read as 1
    // MiB, 1 MiB and 0.5 MiB.
    const auto want = static_cast<int32_t>(std::min<int64_t>(kStep, total - done));
    const int32_t got = stream.Read(buffer.data(), want);
    if (got > 0) {
      EVP_DigestUpdate(md5.get(), buffer.data(), static_cast<size_t>(got));
      if (sha1) EVP_DigestUpdate(sha1.get(), buffer.data(), static_cast<size_t>(got));
      done += got;
    }
    // Any short read, including a read of 0 bytes, stops the run. The position reported is the
    // first byte that was not hashed, and done / 512 is its sector.
    if (got != want) {
      console.Hide_Wait();
      std::fprintf(stderr,
                   "quarvel-cli: '%s' cannot be read at byte %lld (sector %lld): its chunk is "
                   "damaged; the media cannot be verified\n",
                   image.c_str(), static_cast<long long>(done), static_cast<long long>(done / 512));
      return 1;
    }
    // The loop only runs while total is above 0, so the percentage never divides by zero.
    console.Show_Wait(caption, static_cast<int>(done * 100 / total), 100);
  }
  console.Hide_Wait();
  bool match = Report("MD5", stream.Stored_MD5(), Final_Hex(md5.get()));
  // The SHA1 report comes first in the expression, so it is printed even when MD5 already failed
  // to match.
  if (sha1) match = Report("SHA1", stream.Stored_SHA1(), Final_Hex(sha1.get())) && match;
  std::printf("%s\n", match ? "verified: the media matches the stored hashes"
                            : "MISMATCH: the media differs from the stored hashes");
  return match ? 0 : 1;
}

}  // namespace quarvel::cli
