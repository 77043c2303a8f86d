/*
 * Builds and recognises the BASIC statement that enters TR-DOS. CommandStart produces its
 * tokenised bytes up to the point where a command's text follows, and EntersTrdos tests already
 * parsed items for the same entry address.
 */
#include "trdos/command.h"

#include <cstdio>

#include "basic/keywords.h"
#include "basic/number.h"

namespace trdos {

std::vector<uint8_t> CommandStart() {
  namespace tk = basic::token;
  std::vector<uint8_t> out = {tk::kRandomize, tk::kUsr};
  char digits[8];
  const int n = std::snprintf(digits, sizeof digits, "%u", static_cast<unsigned>(kCommandEntry));
  // Copies the `n` digits without the terminating zero that snprintf adds.
  out.insert(out.end(), digits, digits + n);
  out.push_back(basic::kNumberMark);
  const basic::NumberForm form = basic::EncodeNumber(kCommandEntry);
  out.insert(out.end(), form.begin(), form.end());
  out.insert(out.end(), {':', tk::kRem, ':'});
  return out;
}

bool EntersTrdos(const std::vector<basic::Item>& items) {
  // The size test comes first, so the three items indexed after it exist.
  return items.size() == 3 && items[0].kind == basic::Item::kKeyword &&
         items[0].byte == basic::token::kRandomize && items[1].kind == basic::Item::kKeyword &&
         items[1].byte == basic::token::kUsr && items[2].kind == basic::Item::kNumber &&
         items[2].number == kCommandEntry;
}

}  // namespace trdos
