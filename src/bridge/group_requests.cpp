#include "bridge/group_requests.hpp"

#include <string>
#include <utility>

namespace tfwrap {

namespace {

void append(void* ctx, const std::uint8_t* data, std::size_t len) {
  if (data == nullptr || len == 0) return;
  auto& out = *static_cast<std::vector<std::uint8_t>*>(ctx);
  out.insert(out.end(), data, data + len);
}

}  // namespace

TokenStream GroupRequests::fail(std::string message) {
  if (!failure_) failure_ = Error::at(kBridgeCallSite, std::move(message));
  return {};
}

Result<TokenStream> GroupRequests::decode(std::span<const std::uint8_t> bytes,
                                          const Token* head) {
  TFW_TRY(decoded, flat::decode_input(bytes, limits_, this, head));
  limits_ = decoded.limits;
  return std::move(decoded.stream);
}

Result<TokenStream> GroupRequests::input(std::span<const std::uint8_t> bytes) {
  return decode(bytes, nullptr);
}

TokenStream GroupRequests::content(const Token& head) {
  if (failure_) return {};
  const std::uint32_t origin = head.origin;
  if (!head.lazy || origin >= limits_.group_count) {
    return fail("content requested for group origin " + std::to_string(origin) +
                ", which was not sent lazily");
  }
  if (fetched_.size() < limits_.group_count) {
    fetched_.resize(limits_.group_count, false);
    contents_.resize(limits_.group_count);
  }
  if (fetched_[origin]) return contents_[origin];
  if (request_ == nullptr) return fail("no content callback for group " + std::to_string(origin));

  std::vector<std::uint8_t> answer;
  if (request_(ctx_, origin, &append, &answer) != 0) {
    return fail("the shim has no content for group " + std::to_string(origin));
  }
  answers_.push_back(std::move(answer));
  auto decoded = decode(answers_.back(), &head);
  if (!decoded) {
    return fail("content of group " + std::to_string(origin) + ": " + decoded.error().message);
  }
  fetched_[origin] = true;
  contents_[origin] = std::move(*decoded);
  return contents_[origin];
}

}  // namespace tfwrap
