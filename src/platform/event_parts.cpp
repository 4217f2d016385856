#include "platform/event_parts.h"

#include <algorithm>

namespace nuvra::platform {

namespace {

// Part numbers are unique in the process, so a refusal that arrives after its window was closed
// and opened again under the same label never matches the new page's parts.
std::uint64_t next_part() {
  static std::uint64_t last = 0;  // main thread only
  return ++last;
}

struct Frame {
  bool array = false;
  std::size_t open = 0;
  std::size_t commas = 0;      // array: elements closed so far
  std::size_t element = 0;     // array: where the element after the last comma starts
  std::size_t key_start = 0;   // object: the current key's JSON string
  std::size_t key_end = 0;
  bool want_key = true;        // object: the next string is a key
};

}  // namespace

std::optional<SharedElements> shared_elements(std::string_view before, std::string_view after) {
  const std::size_t n = std::min(before.size(), after.size());
  const std::size_t same =
      static_cast<std::size_t>(std::mismatch(after.begin(), after.begin() + n, before.begin()).first - after.begin());
  // The structure of the shared start, read as far as the first difference. Commas, brackets and
  // quotes are ASCII, so no cut below falls inside a character.
  std::vector<Frame> stack;
  bool in_string = false, escaped = false, key = false;
  std::size_t string_start = 0;
  for (std::size_t i = 0; i < same; ++i) {
    const char c = after[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
        if (key) {
          stack.back().key_start = string_start;
          stack.back().key_end = i + 1;
        }
      }
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        string_start = i;
        key = !stack.empty() && !stack.back().array && stack.back().want_key;
        break;
      case '{':
        stack.push_back(Frame{.array = false, .open = i});
        break;
      case '[':
        stack.push_back(Frame{.array = true, .open = i, .element = i + 1});
        break;
      case '}':
      case ']':
        if (!stack.empty()) stack.pop_back();
        break;
      case ',':
        if (!stack.empty()) {
          Frame& f = stack.back();
          if (f.array) {
            ++f.commas;
            f.element = i + 1;
          } else {
            f.want_key = true;
          }
        }
        break;
      case ':':
        if (!stack.empty() && !stack.back().array) stack.back().want_key = false;
        break;
      default:
        break;
    }
  }
  auto outer = std::find_if(stack.begin(), stack.end(), [](const Frame& f) { return f.array; });
  if (outer == stack.end() || outer->commas == 0) return std::nullopt;
  SharedElements s;
  for (auto f = stack.begin(); f != outer; ++f) s.keys.push_back(after.substr(f->key_start, f->key_end - f->key_start));
  s.open = outer->open;
  s.kept = outer->commas;
  s.rest = outer->element;
  return s;
}

std::optional<SharedElements> SharedElementsMemo::find(const SharedText& before, const SharedText& after) {
  if (before != before_ || after != after_) {
    before_ = before;
    after_ = after;
    found_ = shared_elements(*before, *after);
  }
  return found_;
}

EventParts::Delivery EventParts::delivery(const std::string& event, const SharedText& payload_json,
                                          const std::string& source, SharedElementsMemo* memo) {
  const std::string& payload = *payload_json;
  if (payload.size() < kLarge) return {.event = event, .text = payload_json, .source = source};
  Last& last = last_[event];
  auto shared = !last.text ? std::nullopt
                : memo     ? memo->find(last.text, payload_json)
                           : shared_elements(*last.text, payload);
  last.text = payload_json;
  last.source = source;
  // Parts pay only when they leave most of the text out.
  if (!shared || shared->rest - shared->open < payload.size() / 2) return whole(event, last);
  std::string keys = "[";
  for (auto k : shared->keys) keys.append(keys.size() > 1 ? "," : "").append(k);
  keys += "]";
  const std::string_view text(payload);
  auto rest = std::make_shared<std::string>();
  rest->reserve(shared->open + 1 + text.size() - shared->rest);
  rest->append(text.substr(0, shared->open + 1)).append(text.substr(shared->rest));
  const std::uint64_t base = last.part;
  last.part = next_part();
  last.built_on_earlier = true;
  return {.event = event,
          .text = std::move(rest),
          .source = source,
          .part = last.part,
          .base = base,
          .keys = std::move(keys),
          .kept = shared->kept};
}

EventParts::Delivery EventParts::whole(const std::string& event, Last& last) {
  last.part = next_part();
  last.built_on_earlier = false;
  return {.event = event, .text = last.text, .source = last.source, .part = last.part};
}

std::optional<EventParts::Delivery> EventParts::refused(const std::string& event, std::uint64_t part) {
  auto it = last_.find(event);
  if (it == last_.end() || it->second.part != part || !it->second.built_on_earlier) return std::nullopt;
  return whole(event, it->second);
}

}  // namespace nuvra::platform
