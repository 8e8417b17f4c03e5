// The byte structure of EUC-JP as the C library's converter takes it, for
// systems whose own converter accepts more (Windows' code page 20932 reads
// unassigned and user-defined codes), so that a listing refused on one
// system is refused on every one, at the same byte.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace platform {

// The offset of the first character of `bytes` that is not EUC-JP: a byte
// that starts none, a pair whose second byte or JIS X 0208 cell is wrong,
// a kana or supplementary code of the wrong bytes. A character left
// incomplete at the end counts unless `cut` (the bytes are the head of a
// longer text). None when every character is whole and valid. Codes of the
// supplementary set (0x8F and two bytes) are checked for their bytes only.
std::optional<std::size_t> euc_jp_refused_at(std::string_view bytes, bool cut);

}  // namespace platform
