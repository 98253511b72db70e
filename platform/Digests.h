#pragma once
// Message digests of a run of bytes: MD5 (RFC 1321), as the sound devices'
// keys are made from their names, and SHA-1 (FIPS 180), as the plug-ins'
// class identifiers are made from their URIs. Not for anything that needs a
// secure hash.
//
// Thread: any.

#include <array>
#include <cstdint>
#include <string_view>

namespace vistrel {

/// The 16 bytes of the MD5 digest of `bytes`.
std::array<uint8_t, 16> Md5(std::string_view bytes);

/// The 20 bytes of the SHA-1 digest of `bytes`.
std::array<uint8_t, 20> Sha1(std::string_view bytes);

} // namespace vistrel
