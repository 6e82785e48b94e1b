/*
 * Resolves lazy groups by calling back into the shim, and caches whole contents, prefixes and the
 * item's text. `content` and `prefix` both pass `known`, then try the caches, and on a miss go
 * through `request`, which stores the answer and decodes it with `input`. Each decoded buffer can
 * raise `sizes_`, so a group it carries can be asked for only after that. Once `failure_` is set,
 * lookups return empty results without calling the shim.
 */
#include "bridge/group_requests.hpp"

#include <string>
#include <utility>

namespace tfwrap {

namespace {

// Adds to what is already there, so an answer may arrive in several pieces.
void append(void* ctx, const std::uint8_t* data, std::size_t len) {
  if (data == nullptr || len == 0) return;
  auto& out = *static_cast<std::vector<std::uint8_t>*>(ctx);
  out.insert(out.end(), data, data + len);
}

}  // namespace

TokenStream GroupRequests::fail(std::initializer_list<std::string_view> pieces) {
  // The first failure is kept, since later ones may only follow from it.
  if (!failure_) failure_ = Error::at(kBridgeCallSite, pieces);
  return {};
}

[[gnu::cold, gnu::noinline]] void GroupRequests::fail_group(std::string_view what,
                                                            std::uint32_t origin,
                                                            std::string_view detail) {
  fail({what, std::to_string(origin), detail});
}

Result<TokenStream> GroupRequests::input(std::span<const std::uint8_t> bytes) {
  TFW_TRY(decoded, flat::decode_input(bytes, sizes_, this));
  sizes_ = decoded.sizes;
  return std::move(decoded.stream);
}

bool GroupRequests::known(const Token& head) {
  if (failure_) return false;
  if (!head.lazy || head.origin >= sizes_.group_count) {
    fail_group("content requested for group origin ", head.origin, ", which was not sent lazily");
    return false;
  }
  // `sizes_` grows with each decoded buffer, so the table catches up here, before callers index it
  // by origin.
  if (contents_.size() < sizes_.group_count) contents_.resize(sizes_.group_count);
  return true;
}

std::optional<TokenStream> GroupRequests::request(const Token& head, std::uint32_t max_trees) {
  const std::uint32_t origin = head.origin;
  if (request_ == nullptr) {
    fail_group("no content callback for group ", origin);
    return std::nullopt;
  }
  std::vector<std::uint8_t> answer;
  if (request_(ctx_, origin, max_trees, &append, &answer) != 0) {
    fail_group("the shim has no content for group ", origin);
    return std::nullopt;
  }
  // Stored before decoding because the stream's texts view these bytes. If `answers_` reallocates,
  // the inner vectors are moved and their heap bytes stay put.
  answers_.push_back(std::move(answer));
  auto decoded = input(answers_.back());
  if (!decoded) {
    fail_group("content of group ", origin, join_text({": ", decoded.error().message}));
    return std::nullopt;
  }
  return std::move(*decoded);
}

TokenStream GroupRequests::content(const Token& head) {
  if (!known(head)) return {};
  const std::uint32_t origin = head.origin;
  if (!contents_[origin]) {
    auto content = request(head, TFWRAP_ALL_TREES);
    if (!content) return {};
    contents_[origin] = std::move(*content);
  }
  return *contents_[origin];
}

std::optional<std::string_view> GroupRequests::item_text() {
  if (failure_) return std::string_view();
  if (!item_text_) {
    std::vector<std::uint8_t> answer;
    if (request_ == nullptr ||
        request_(ctx_, kNoOrigin, TFWRAP_ITEM_TEXT, &append, &answer) != 0) {
      fail({"the shim has no text of the item"});
      return std::string_view();
    }
    answers_.push_back(std::move(answer));
    const std::vector<std::uint8_t>& text = answers_.back();
    // An empty answer still sets `item_text_`, so it is not asked for again.
    item_text_ = std::string_view(reinterpret_cast<const char*>(text.data()), text.size());
  }
  return *item_text_;
}

TokenStream GroupRequests::prefix(const Token& head, std::uint32_t trees) {
  if (!known(head)) return {};
  if (contents_[head.origin]) return contents_[head.origin]->first_trees(trees);
  // Kept sorted by origin, then tree count: the first not before this one.
  std::size_t low = 0;
  // With (3,1), (3,4), (7,2) kept, a search for (3,2) ends at index 1, where it is inserted. Only
  // an exact tree count is a hit.
  std::size_t high = prefixes_.size();
  while (low < high) {
    const std::size_t mid = low + (high - low) / 2;
    const Prefix& p = prefixes_[mid];
    if (p.origin < head.origin || (p.origin == head.origin && p.trees < trees)) {
      low = mid + 1;
    } else {
      high = mid;
    }
  }
  const auto at = prefixes_.begin() + static_cast<std::ptrdiff_t>(low);
  if (at != prefixes_.end() && at->origin == head.origin && at->trees == trees) return at->stream;
  auto prefix = request(head, trees);
  if (!prefix) return {};
  // `request` added no prefix, so `at` is still where this one goes.
  return prefixes_.insert(at, Prefix{head.origin, trees, std::move(*prefix)})->stream;
}

}  // namespace tfwrap
