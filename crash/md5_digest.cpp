/*
 * Computes an MD5 digest through the CryptoAPI and returns it as lowercase hexadecimal text. Every
 * failing step returns an empty string, and UniqueResource releases the hash and the provider on
 * each path.
 */
#include "crash/md5_digest.h"

#include <windows.h>
#include <wincrypt.h>

#include "common/unique_handle.h"

namespace korvac {
namespace {

struct CryptProviderTraits {
  using Type = HCRYPTPROV;
  static Type Empty() { return 0; }
  static void Close(Type provider) { ::CryptReleaseContext(provider, 0); }
};
struct CryptHashTraits {
  using Type = HCRYPTHASH;
  static Type Empty() { return 0; }
  static void Close(Type hash) { ::CryptDestroyHash(hash); }
};

}  // namespace

std::string Md5Hex(std::string_view bytes) {
  // A verify-only context needs no key container, so it works for any user.
  UniqueResource<CryptProviderTraits> provider;
  if (!CryptAcquireContextW(provider.put(), nullptr, nullptr, PROV_RSA_FULL,
                            CRYPT_VERIFYCONTEXT | CRYPT_SILENT)) {
    return {};
  }
  // Declared after the provider, so it is destroyed first, and the hash never outlives its
  // context.
  UniqueResource<CryptHashTraits> hash;
  if (!CryptCreateHash(provider.get(), CALG_MD5, 0, 0, hash.put())) return {};
  // CryptHashData takes a DWORD length; feed larger inputs in pieces.
  constexpr size_t kPiece = 1u << 30;
  // A 3 GiB input is hashed as three 1 GiB pieces; an empty input skips the loop and gives the
  // digest of no bytes.
  for (size_t at = 0; at < bytes.size(); at += kPiece) {
    const size_t length = bytes.size() - at < kPiece ? bytes.size() - at : kPiece;
    if (!CryptHashData(hash.get(), reinterpret_cast<const BYTE*>(bytes.data() + at),
                       static_cast<DWORD>(length), 0)) {
      return {};
    }
  }
  BYTE digest[16] = {};
  DWORD size = sizeof(digest);
  if (!CryptGetHashParam(hash.get(), HP_HASHVAL, digest, &size, 0) || size != sizeof(digest)) {
    return {};
  }
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  // Each byte gives its high nibble first: 0x9a becomes "9a".
  for (BYTE b : digest) {
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

}  // namespace korvac
